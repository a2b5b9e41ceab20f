/*
 * Reads one entry's block into memory and reports failures as values. The two ReadEntry overloads
 * differ only in how they look the entry up; ReadChecked runs the common sequence of locking,
 * reading the index, finding the entry, and reading and decoding its block. BlockContent throws on
 * bad sizes, and the handlers in ReadChecked turn that into a typed EntryContent.
 */
#include "ops/Reading.h"

#include <new>
#include <utility>

#include "core/Error.h"
#include "core/File.h"
#include "core/Lzss.h"
#include "ops/Verifying.h"

namespace quarvel {

File OpenShared(const std::string& path) {
  File file = File::Open(path, OpenMode::ReadOnly);
  file.Lock(LockKind::Shared);
  return file;
}

namespace {

EntryContent Failed(ReadFailure failure, std::string message) {
  EntryContent content;
  content.failure = failure;
  content.message = std::move(message);
  return content;
}

// find picks the entry to read from the open archive's index, with extraction's checks.
template <class Find>
EntryContent ReadChecked(const std::string& archive, const Find& find) {
  // Turns true only once CurrentIndex is built, so the same kind of exception means Unreadable
  // before that point and Damaged after it.
  bool opened = false;
  try {
    File file = OpenShared(archive);
    CurrentIndex index(file);
    opened = true;
    const IndexEntry& entry = find(index);
    const BlockHeader header = ReadBlockHeader(file, entry.startOffset);
    EntryContent content;
    content.bytes = BlockContent(header, ReadBlockPayload(file, header));
    return content;
  } catch (const ArchiveChanged& e) {
    return Failed(ReadFailure::ArchiveChanged, e.what());
  } catch (const IoError& e) {
    // Once the index has been read, a read that fails is a block cut short: damage.
    return Failed(opened ? ReadFailure::Damaged : ReadFailure::Unreadable, e.what());
  } catch (const std::bad_alloc&) {
    return Failed(ReadFailure::OutOfMemory, std::string(msg::kOutOfMemory));
  } catch (const Error& e) {
    return Failed(opened ? ReadFailure::Damaged : ReadFailure::Unreadable, e.what());
  }
}

}  // namespace

std::vector<uint8_t> BlockContent(const BlockHeader& header, std::vector<uint8_t> payload) {
  // Comes before the size checks, so a block of any other method yields no bytes even when its
  // originalSize is negative.
  if (header.method != kMethodCompressed && header.method != kMethodStored) return {};
  // Has to precede the cast: as an unsigned 64-bit number, -1 would become 18446744073709551615.
  if (header.originalSize < 0) throw Error(std::string(msg::kRangeCheck));
  const auto size = static_cast<uint64_t>(header.originalSize);
  if (header.method == kMethodStored) {
    // A payload of 12 bytes with originalSize 10 is cut to its first 10; with originalSize 13 it
    // throws, since resize would otherwise pad it with a zero.
    if (size > payload.size()) ThrowReadBeyondEnd();
    payload.resize(size);
    return payload;
  }
  if (size > static_cast<uint64_t>(MaxExpandedSize(static_cast<int64_t>(payload.size())))) {
    ThrowReadBeyondEnd();
  }
  std::vector<uint8_t> out(size);
  Decompress(payload.data(), payload.size(), out.data(), out.size());
  return out;
}

EntryContent ReadEntry(const Row& row) {
  return ReadChecked(std::string(row.FullSourcePath()),
                     [&](CurrentIndex& index) -> const IndexEntry& { return index.EntryOf(row); });
}

EntryContent ReadEntry(const std::string& archive, const ChosenEntry& entry) {
  return ReadChecked(
      archive, [&](CurrentIndex& index) -> const IndexEntry& { return index.EntryOf(entry); });
}

}  // namespace quarvel
