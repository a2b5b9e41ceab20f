/*
 * Collects finished blocks with their index entries and lays them out as an archive only when
 * asked. Stored and Compressed both end in Block, which appends one item; Build and Entries then
 * work out the offsets from the block sizes, so the order of the calls is the order in the file.
 * Building changes nothing in the builder, which can be extended and built again. The rest
 * provides temporary folders and whole-file reads and writes that throw on failure.
 */
#include "tests/support/ArchiveBuilder.h"

#include <fstream>
#include <random>
#include <stdexcept>

#include "core/Lzss.h"

namespace quarvel::test {

Bytes ToBytes(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

ArchiveBuilder& ArchiveBuilder::Stored(const std::string& name, std::string_view data,
                                       uint32_t fileDate) {
  BlockHeader h{static_cast<int32_t>(data.size() + kBlockHeaderSize),
                static_cast<int32_t>(data.size()), 0, kMethodStored};
  Block(name, h, ToBytes(data), kMethodStored);
  // Block takes no date, so it is set on the item just appended.
  items_.back().entry.fileDate = fileDate;
  return *this;
}

ArchiveBuilder& ArchiveBuilder::Compressed(const std::string& name, std::string_view data,
                                           int level) {
  Bytes stream(CompressRoom(data.size()));
  const size_t m =
      Compress(reinterpret_cast<const uint8_t*>(data.data()), data.size(), level, stream.data());
  // A stream that only equals the data in length is dropped too. Empty data therefore ends up
  // stored, as no length is below 0.
  if (m >= data.size()) return Stored(name, data);
  stream.resize(m);
  BlockHeader h{static_cast<int32_t>(m + kBlockHeaderSize), static_cast<int32_t>(data.size()), 0,
                kMethodCompressed};
  return Block(name, h, stream, kMethodCompressed);
}

ArchiveBuilder& ArchiveBuilder::Block(const std::string& name, const BlockHeader& header,
                                      const Bytes& payload, uint8_t indexMethod) {
  Item item;
  // The entry's packed size comes from the real payload, while its original size is copied from
  // the header. A header with a false packed size thus disagrees with the index, which is how a
  // damaged block can be laid out.
  item.entry.packedSize = static_cast<int32_t>(payload.size() + kBlockHeaderSize);
  item.entry.originalSize = header.originalSize;
  item.entry.method = indexMethod;
  item.entry.name = name;
  AppendBlockHeader(item.block, header);
  item.block.insert(item.block.end(), payload.begin(), payload.end());
  items_.push_back(std::move(item));
  return *this;
}

ArchiveBuilder& ArchiveBuilder::PreservedWord(int32_t value) {
  preservedWord_ = value;
  return *this;
}

std::vector<IndexEntry> ArchiveBuilder::Entries() const {
  std::vector<IndexEntry> entries;
  int64_t offset = kArchiveHeaderSize;
  for (const Item& item : items_) {
    IndexEntry e = item.entry;
    // Blocks of 20 and 30 bytes start at 8 and 28, and the index follows at 58. Offsets are worked
    // out on each call and not kept in the items.
    e.startOffset = static_cast<int32_t>(offset);
    offset += static_cast<int64_t>(item.block.size());
    entries.push_back(std::move(e));
  }
  return entries;
}

Bytes ArchiveBuilder::Build() const {
  Bytes out;
  int64_t indexOffset = kArchiveHeaderSize;
  // The header comes first in the file but points behind the last block, so the sizes are summed
  // before anything is written.
  for (const Item& item : items_) indexOffset += static_cast<int64_t>(item.block.size());
  AppendArchiveHeader(out, ArchiveHeader{kSignature, static_cast<int32_t>(indexOffset)});
  for (const Item& item : items_) out.insert(out.end(), item.block.begin(), item.block.end());
  const Bytes index = EncodeIndex(preservedWord_, Entries());
  out.insert(out.end(), index.begin(), index.end());
  return out;
}

void ArchiveBuilder::WriteTo(const std::filesystem::path& path) const {
  WriteFileBytes(path, Build());
}

TempDir::TempDir() {
  std::random_device rd;
  const auto base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = base / ("quarvel-test-" + std::to_string(rd()));
    // create_directory returns false when the folder already exists, so a taken name leads to
    // another try and never to a shared folder. Other errors throw at once.
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
  std::error_code ec;
  // Read-only fixtures inside must not keep the folder alive.
  for (auto& e : std::filesystem::recursive_directory_iterator(path_, ec))
    std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
  // Errors from the removal go into ec, so a folder that cannot be removed does not fail the test.
  std::filesystem::remove_all(path_, ec);
}

Bytes ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  // The stream iterators take the bytes unformatted, so whitespace is kept, and an empty file
  // gives an empty vector.
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // This also catches a failed open, since writing to a stream that did not open leaves it in the
  // failed state.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

void WriteFileText(const std::filesystem::path& path, std::string_view text) {
  WriteFileBytes(path, ToBytes(text));
}

}  // namespace quarvel::test
