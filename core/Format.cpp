/*
 * Turns the archive's little-endian records into structs and back, over a File whose current
 * position carries state from one call to the next. The header readers seek first; ReadIndexEntry,
 * ReadIndex and ReadBlockPayload go on from where the file stands, so each has to follow the read
 * that left it there. The encoders build bytes in a vector, by appending fields or by storing them
 * in room sized beforehand, and the two writers put the result at offset 0.
 */
#include "core/Format.h"

#include <algorithm>
#include <limits>
#include <new>

#include "core/Error.h"

namespace quarvel {

// ---------------------------------------------------------------------------
// Little-endian fields
// ---------------------------------------------------------------------------

int32_t LoadI32(const uint8_t* p) {
  // Each byte is widened to unsigned before its shift: as an int, a top byte of 0x80 or more would
  // be shifted into the sign bit. Bytes FE FF FF FF give 0xFFFFFFFE, which is returned as -2.
  const uint32_t u =
      uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
  return static_cast<int32_t>(u);
}

void AppendI32(std::vector<uint8_t>& out, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  out.push_back(static_cast<uint8_t>(u));
  out.push_back(static_cast<uint8_t>(u >> 8));
  out.push_back(static_cast<uint8_t>(u >> 16));
  out.push_back(static_cast<uint8_t>(u >> 24));
}

// ---------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------

ArchiveHeader ReadArchiveHeader(File& file) {
  uint8_t raw[kArchiveHeaderSize];
  file.Seek(0);
  file.Read(raw, sizeof raw);
  return ArchiveHeader{LoadI32(raw), LoadI32(raw + 4)};
}

IndexHeader ReadIndexHeader(File& file, int32_t indexOffset) {
  uint8_t raw[kIndexHeaderSize];
  file.Seek(indexOffset);
  file.Read(raw, sizeof raw);
  // The position is now at the first entry, where EntriesToReserve measures from and ReadIndex
  // starts.
  return IndexHeader{LoadI32(raw), LoadI32(raw + 4)};
}

IndexEntry ReadIndexEntry(File& file) {
  IndexEntry e;
  ReadIndexEntry(file, e);
  return e;
}

void ReadIndexEntry(File& file, IndexEntry& e) {
  uint8_t raw[kEntryFixedSize];
  file.Read(raw, sizeof raw);
  e.packedSize = LoadI32(raw);
  e.originalSize = LoadI32(raw + 4);
  e.fileDate = static_cast<uint32_t>(LoadI32(raw + 8));
  e.startOffset = LoadI32(raw + 12);
  e.method = raw[16];
  // The count includes the terminator: "abc" is stored with 4, a length of 1 is an empty name that
  // still takes one byte, and 0 takes none. The test for 0 also keeps nameLength - 1u from
  // wrapping round to a huge size.
  const uint8_t nameLength = raw[17];
  e.name.clear();
  if (nameLength > 0) {
    // The last stored byte is taken as the terminator without being looked at.
    uint8_t name[255];
    file.Read(name, nameLength);
    e.name.assign(reinterpret_cast<const char*>(name), nameLength - 1u);
  }
}

size_t EntriesToReserve(const File& file, int32_t entryCount) {
  constexpr int64_t kFirstBatch = 65536;
  // With 180 bytes left there is room for 10 entries, so a count of 1,000,000 reserves 10. A
  // position past the end counts as no room.
  const int64_t room = std::max<int64_t>(0, file.Size() - file.Position()) / kEntryFixedSize;
  return static_cast<size_t>(
      std::clamp<int64_t>(std::min<int64_t>(entryCount, room), 0, kFirstBatch));
}

std::vector<IndexEntry> ReadIndex(File& file, const IndexHeader& header) {
  std::vector<IndexEntry> entries;
  if (header.entryCount <= 0) return entries;
  entries.reserve(EntriesToReserve(file, header.entryCount));
  for (int32_t i = 0; i < header.entryCount; ++i) entries.push_back(ReadIndexEntry(file));
  return entries;
}

BlockHeader ReadBlockHeader(File& file, int64_t offset) {
  uint8_t raw[kBlockHeaderSize];
  file.Seek(offset);
  file.Read(raw, sizeof raw);
  return BlockHeader{LoadI32(raw), LoadI32(raw + 4), LoadI32(raw + 8), LoadI32(raw + 12)};
}

std::vector<uint8_t> ReadBlockPayload(File& file, const BlockHeader& header) {
  // Tested before the subtraction, so length cannot be negative; a packedSize of exactly 16 gives
  // an empty payload.
  if (header.packedSize < kBlockHeaderSize) throw Error(std::string(msg::kRangeCheck));
  const int64_t length = int64_t{header.packedSize} - kBlockHeaderSize;
  // Has to come before the resize, or a damaged size could ask for almost 2 GB that the file does
  // not hold.
  if (length > file.Size() - file.Position()) ThrowReadBeyondEnd();
  std::vector<uint8_t> payload;
  try {
    payload.resize(static_cast<size_t>(length));
  } catch (const std::bad_alloc&) {
    throw Error(std::string(msg::kOutOfMemory));
  }
  file.Read(payload.data(), payload.size());
  return payload;
}

// ---------------------------------------------------------------------------
// Encoding
// ---------------------------------------------------------------------------

void AppendArchiveHeader(std::vector<uint8_t>& out, const ArchiveHeader& h) {
  AppendI32(out, h.signature);
  AppendI32(out, h.indexOffset);
}

void AppendIndexHeader(std::vector<uint8_t>& out, const IndexHeader& h) {
  AppendI32(out, h.preservedWord);
  AppendI32(out, h.entryCount);
}

// The method takes four bytes here but a single byte in an index entry, so the two records cannot
// share an encoder.
void AppendBlockHeader(std::vector<uint8_t>& out, const BlockHeader& h) {
  AppendI32(out, h.packedSize);
  AppendI32(out, h.originalSize);
  AppendI32(out, h.fileDate);
  AppendI32(out, h.method);
}

namespace {

void StoreI32(uint8_t* p, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  p[0] = static_cast<uint8_t>(u);
  p[1] = static_cast<uint8_t>(u >> 8);
  p[2] = static_cast<uint8_t>(u >> 16);
  p[3] = static_cast<uint8_t>(u >> 24);
}

// A name of 254 bytes is stored with length 255. One of 255 would need 256, which the cast in
// StoreIndexEntry cuts to 0, and a reader would then take the name's bytes for the next entry.
void CheckNameLength(const IndexEntry& e) {
  if (e.name.size() > kMaxNameLength) {
    throw Error("The name " + e.name + " is longer than " + std::to_string(kMaxNameLength) +
                " characters and cannot be stored in an archive");
  }
}

// Stores the entry at p, whose room the caller sized; gives the byte after it.
uint8_t* StoreIndexEntry(uint8_t* p, const IndexEntry& e, int32_t startOffset) {
  StoreI32(p, e.packedSize);
  StoreI32(p + 4, e.originalSize);
  StoreI32(p + 8, static_cast<int32_t>(e.fileDate));
  StoreI32(p + 12, startOffset);
  p[16] = e.method;
  p[17] = static_cast<uint8_t>(e.name.size() + 1);
  // The copy returns the address just past the name, which is where the terminator goes.
  p = std::copy(e.name.begin(), e.name.end(), p + kEntryFixedSize);
  *p = 0;
  return p + 1;
}

}  // namespace

void AppendIndexEntry(std::vector<uint8_t>& out, const IndexEntry& e) {
  CheckNameLength(e);
  // The old size is kept as an index, not a pointer, because the resize may move the buffer. The
  // name is checked first, so a name that is too long leaves out unchanged.
  const size_t at = out.size();
  out.resize(at + kEntryFixedSize + e.name.size() + 1);
  StoreIndexEntry(out.data() + at, e, e.startOffset);
}

// Has to agree with what StoreIndexEntry writes, since EncodeIndex sizes its buffer by it and
// stores without further bounds checks. One entry named "a.txt" takes 8 + 18 + 5 + 1 = 32 bytes.
int64_t EncodedIndexSize(const std::vector<IndexEntry>& entries) {
  int64_t size = kIndexHeaderSize;
  for (const IndexEntry& e : entries) size += kEntryFixedSize + int64_t(e.name.size()) + 1;
  return size;
}

// The whole index in one buffer sized once: the names are checked first, then each entry is
// stored in place.
std::vector<uint8_t> EncodeIndex(int32_t preservedWord, const std::vector<IndexEntry>& entries) {
  if (entries.size() > size_t{std::numeric_limits<int32_t>::max()}) {
    throw Error("Too many files for one archive");
  }
  for (const IndexEntry& e : entries) CheckNameLength(e);
  std::vector<uint8_t> out(static_cast<size_t>(EncodedIndexSize(entries)));
  StoreI32(out.data(), preservedWord);
  StoreI32(out.data() + 4, static_cast<int32_t>(entries.size()));
  uint8_t* p = out.data() + kIndexHeaderSize;
  for (const IndexEntry& e : entries) p = StoreIndexEntry(p, e, e.startOffset);
  return out;
}

void SetStartOffsets(std::vector<uint8_t>& index, const std::vector<int32_t>& startOffsets) {
  // The count comes from the index's own header; a buffer too short for one counts as having no
  // entries and so accepts only an empty list of offsets.
  const auto count = index.size() < kIndexHeaderSize
                         ? size_t{0}
                         : static_cast<size_t>(std::max(0, LoadI32(index.data() + 4)));
  if (count != startOffsets.size()) throw Error("Internal error: one offset per entry");
  size_t at = kIndexHeaderSize;
  for (const int32_t start : startOffsets) {
    StoreI32(index.data() + at + 12, start);
    // Offset 17 holds the name length with its terminator, so "a.txt" (6) moves on by 18 + 6 = 24
    // bytes. No entry changes size, which is why patching in place is enough.
    at += kEntryFixedSize + index[at + 17];
  }
}

// ---------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------

void WriteArchiveHeader(File& file, const ArchiveHeader& h) {
  std::vector<uint8_t> raw;
  AppendArchiveHeader(raw, h);
  file.Seek(0);
  file.Write(raw.data(), raw.size());
}

void WriteEmptyArchive(File& file) {
  std::vector<uint8_t> raw;
  AppendArchiveHeader(raw, ArchiveHeader{kSignature, int32_t(kArchiveHeaderSize)});
  file.Seek(0);
  file.Write(raw.data(), raw.size());
  // Without this the second write would repeat the archive header. That write does not seek: it
  // follows on at offset 8, the indexOffset just stored.
  raw.clear();
  AppendIndexHeader(raw, IndexHeader{0, 0});
  file.Write(raw.data(), raw.size());
}

}  // namespace quarvel
