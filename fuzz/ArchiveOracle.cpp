#include "fuzz/ArchiveOracle.h"

#include "tests/support/ReferenceLzss.h"

namespace quarvel::fuzz {

namespace {

constexpr uint32_t kSignatureValue = 0x6608F101;

// Little-endian 32-bit value at offset; false when the 4 bytes are not all inside.
bool Load32(const Bytes& b, int64_t offset, uint32_t& value) {
  if (offset < 0 || offset + 4 > static_cast<int64_t>(b.size())) return false;
  value = 0;
  for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(b[offset + i]) << (8 * i);
  return true;
}

bool LoadSigned(const Bytes& b, int64_t offset, int32_t& value) {
  uint32_t raw = 0;
  if (!Load32(b, offset, raw)) return false;
  value = static_cast<int32_t>(raw);
  return true;
}

// One entry at pos; advances pos. False when it is cut short.
bool ParseEntry(const Bytes& b, int64_t& pos, OracleEntry& e) {
  const int64_t size = static_cast<int64_t>(b.size());
  if (pos + 18 > size) return false;
  LoadSigned(b, pos, e.packedSize);
  LoadSigned(b, pos + 4, e.originalSize);
  Load32(b, pos + 8, e.fileDate);
  LoadSigned(b, pos + 12, e.startOffset);
  e.method = b[pos + 16];
  const int nameLength = b[pos + 17];
  pos += 18;
  if (pos + nameLength > size) return false;
  if (nameLength > 1) e.name.assign(b.begin() + pos, b.begin() + pos + nameLength - 1);
  pos += nameLength;
  return true;
}

}  // namespace

OracleIndex ParseArchive(const Bytes& b) {
  OracleIndex index;
  uint32_t signature = 0;
  if (b.size() < 8) return index;
  Load32(b, 0, signature);
  if (signature != kSignatureValue) {
    index.outcome = OracleIndex::Outcome::kBadSignature;
    return index;
  }
  LoadSigned(b, 4, index.indexOffset);
  if (!LoadSigned(b, index.indexOffset, index.preservedWord) ||
      !LoadSigned(b, int64_t{index.indexOffset} + 4, index.entryCount))
    return index;
  int64_t pos = int64_t{index.indexOffset} + 8;
  for (int32_t i = 0; i < index.entryCount; ++i) {
    OracleEntry e;
    if (!ParseEntry(b, pos, e)) return index;
    index.entries.push_back(std::move(e));
  }
  index.outcome = OracleIndex::Outcome::kListed;
  return index;
}

std::optional<Bytes> RawBlock(const Bytes& archive, const OracleEntry& e) {
  const int64_t start = e.startOffset;
  const int64_t end = start + e.packedSize;
  if (start < 0 || e.packedSize < 0 || end > static_cast<int64_t>(archive.size())) return {};
  return Bytes(archive.begin() + start, archive.begin() + end);
}

std::optional<Bytes> ExtractedContent(const Bytes& archive, int64_t offset) {
  int32_t packedSize = 0, originalSize = 0, method = 0;
  if (!LoadSigned(archive, offset, packedSize) || !LoadSigned(archive, offset + 4, originalSize) ||
      !LoadSigned(archive, offset + 12, method))
    return {};
  if (packedSize < 16) return {};
  const int64_t payloadStart = offset + 16;
  const int64_t payloadSize = int64_t{packedSize} - 16;
  if (payloadStart + payloadSize > static_cast<int64_t>(archive.size())) return {};
  if (method != 1 && method != 2) return Bytes{};  // an unknown method gives an empty file
  if (originalSize < 0) return {};
  const uint8_t* payload = archive.data() + payloadStart;
  if (method == 2) {
    if (originalSize > payloadSize) return {};
    return Bytes(payload, payload + originalSize);
  }
  // No token yields more than 9 output bytes per payload byte (a 2-byte match gives at
  // most 18), so a larger size must run out of payload: no need to allocate for it.
  if (originalSize > 9 * payloadSize) return {};
  Bytes out(static_cast<size_t>(originalSize));
  if (!test::ReferenceDecompress(payload, static_cast<size_t>(payloadSize), out.data(), out.size()))
    return {};
  return out;
}

}  // namespace quarvel::fuzz
