// An independent, bounds-checked reading of an archive held in memory, written from the
// format alone: what the fuzz targets compare the real operations against.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quarvel::fuzz {

using Bytes = std::vector<uint8_t>;

struct OracleEntry {
  int32_t packedSize = 0;
  int32_t originalSize = 0;
  uint32_t fileDate = 0;
  int32_t startOffset = 0;
  uint8_t method = 0;
  std::string name;  // the first nameLength - 1 stored bytes
};

struct OracleIndex {
  enum class Outcome {
    kReadFails,     // shorter than 8 bytes, index header or an entry cut short, bad offset
    kBadSignature,  // first four bytes are not 01 F1 08 66
    kListed,        // every entry read
  };
  Outcome outcome = Outcome::kReadFails;
  int32_t indexOffset = 0;
  int32_t preservedWord = 0;
  int32_t entryCount = 0;            // as stored; 0 or below means no entries
  std::vector<OracleEntry> entries;  // those read in full, in index order
};

// What a listing of these bytes must give.
OracleIndex ParseArchive(const Bytes& archive);

// The entry's whole block (packedSize bytes at startOffset), or nullopt when any part of
// it lies outside the file or a size is negative.
std::optional<Bytes> RawBlock(const Bytes& archive, const OracleEntry& entry);

// The bytes that extracting the block at offset must give, from its own block header:
// nullopt where extraction must fail (block outside the file, packedSize below 16, a
// negative originalSize, a stream that runs out, a stored block longer than its payload);
// empty for a method other than 1 and 2.
std::optional<Bytes> ExtractedContent(const Bytes& archive, int64_t offset);

}  // namespace quarvel::fuzz
