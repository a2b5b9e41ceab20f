// GZP archive records and the reading and writing steps that every archive
// operation shares. All numbers on disk are 32-bit signed little-endian.
// doc/format.md describes the layout.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/File.h"

namespace quarvel {

inline constexpr int32_t kSignature = 0x6608F101;  // bytes 01 F1 08 66
inline constexpr int64_t kArchiveHeaderSize = 8;
inline constexpr int64_t kIndexHeaderSize = 8;
inline constexpr int64_t kEntryFixedSize = 18;
inline constexpr int64_t kBlockHeaderSize = 16;
inline constexpr size_t kMaxNameLength = 254;  // nameLength is one byte and counts the zero

enum Method : uint8_t { kMethodCompressed = 1, kMethodStored = 2 };

struct ArchiveHeader {
  int32_t signature = kSignature;
  int32_t indexOffset = 8;
};

struct IndexHeader {
  int32_t preservedWord = 0;
  int32_t entryCount = 0;
};

// One index entry as read; name is the first nameLength - 1 stored bytes, byte for byte.
struct IndexEntry {
  int32_t packedSize = 0;  // the whole block, its 16-byte header included
  int32_t originalSize = 0;
  uint32_t fileDate = 0;  // MS-DOS date and time
  int32_t startOffset = 0;
  uint8_t method = kMethodStored;
  std::string name;
  friend bool operator==(const IndexEntry&, const IndexEntry&) = default;
};

struct BlockHeader {
  int32_t packedSize = 0;
  int32_t originalSize = 0;
  int32_t fileDate = 0;
  int32_t method = kMethodStored;
};

// Reads 8 bytes at offset 0. Does not test the signature: see HasValidSignature.
ArchiveHeader ReadArchiveHeader(File& file);
inline bool HasValidSignature(const ArchiveHeader& h) {
  return h.signature == kSignature;
}

// Seeks to indexOffset and reads the index header. A count of 0 or below means no entries.
IndexHeader ReadIndexHeader(File& file, int32_t indexOffset);
// Reads one entry at the current position: 18 fixed bytes, then nameLength name bytes.
IndexEntry ReadIndexEntry(File& file);
// The same, into entry. Its name keeps its storage between calls, so reading many entries
// does not allocate for each name. After a throw, entry's fields are unspecified.
void ReadIndexEntry(File& file, IndexEntry& entry);
// The whole index. Never allocates for more entries than the file can hold, so a
// huge entryCount in a small file fails with "Read beyond end of file".
std::vector<IndexEntry> ReadIndex(File& file, const IndexHeader& header);
// How many entries to reserve room for before reading entryCount of them from the
// current position: none for a count of 0 or below, never more than the rest of the file
// can hold at 18 bytes each, and at most one first batch (65,536), since an entry in
// memory takes many times its 18 bytes on disk. Beyond that, room grows as entries
// are actually read, so a damaged count costs memory only for what is there.
size_t EntriesToReserve(const File& file, int32_t entryCount);

// Seeks to offset and reads the 16-byte block header.
BlockHeader ReadBlockHeader(File& file, int64_t offset);
// Reads the packedSize - 16 payload bytes after a block header just read. A packedSize
// below 16 fails with Error "Range check error" (not an IoError: the file is readable,
// the number is impossible); a payload longer than the rest of the file fails with
// "Read beyond end of file" before anything is allocated; memory running out is
// Error "Out of memory".
std::vector<uint8_t> ReadBlockPayload(File& file, const BlockHeader& header);

// Encodings of the records, for writers that gather several into one write.
void AppendArchiveHeader(std::vector<uint8_t>& out, const ArchiveHeader& h);
void AppendIndexHeader(std::vector<uint8_t>& out, const IndexHeader& h);
void AppendBlockHeader(std::vector<uint8_t>& out, const BlockHeader& h);
// Writes the fixed fields, a nameLength byte of the name's length plus one, the name and a
// zero byte. A name longer than kMaxNameLength throws Error, since the one-byte length
// cannot describe it.
void AppendIndexEntry(std::vector<uint8_t>& out, const IndexEntry& e);
// The index header followed by every entry.
std::vector<uint8_t> EncodeIndex(int32_t preservedWord, const std::vector<IndexEntry>& entries);
// Gives the entries of index, as EncodeIndex made it, the startOffsets (one per entry, in
// order) in place: for a rewrite that moves blocks and writes its index again and again.
void SetStartOffsets(std::vector<uint8_t>& index, const std::vector<int32_t>& startOffsets);
// Bytes the encoded index takes on disk.
int64_t EncodedIndexSize(const std::vector<IndexEntry>& entries);

void WriteArchiveHeader(File& file, const ArchiveHeader& h);  // at offset 0
// The 16-byte empty archive: archive header, then index header, two writes of 8 bytes.
void WriteEmptyArchive(File& file);
// Reads and appends one 32-bit little-endian number.
int32_t LoadI32(const uint8_t* p);
void AppendI32(std::vector<uint8_t>& out, int32_t v);

}  // namespace quarvel
