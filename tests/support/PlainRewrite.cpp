/*
 * Encodes index entries in memory before they reach the file, singly or as the whole index that
 * ends an archive. Callers write the entries' data first, since the file's position then becomes
 * the index offset.
 */
#include "tests/support/PlainRewrite.h"

#include <limits>

#include "core/Error.h"

namespace quarvel {

void WriteIndexEntry(File& file, const IndexEntry& e) {
  std::vector<uint8_t> raw;
  AppendIndexEntry(raw, e);
  file.Write(raw.data(), raw.size());
}

int32_t FinishRewrite(File& file, int32_t signature, int32_t preservedWord,
                      const std::vector<IndexEntry>& entries) {
  const int64_t indexOffset = file.Position();
  // Offsets are 32-bit: an index beyond them could not be found again.
  if (indexOffset + EncodedIndexSize(entries) > std::numeric_limits<int32_t>::max()) {
    throw Error("The archive would reach 2 GiB, more than the archive format can describe");
  }
  const std::vector<uint8_t> index = EncodeIndex(preservedWord, entries);
  file.Write(index.data(), index.size());
  file.Truncate();
  // The cast cannot overflow: the check above keeps even the index's end within 2^31 - 1.
  WriteArchiveHeader(file, ArchiveHeader{signature, static_cast<int32_t>(indexOffset)});
  return static_cast<int32_t>(indexOffset);
}

}  // namespace quarvel
