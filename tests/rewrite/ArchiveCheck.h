// What an archive holds as its readers see it, and the test that a rewrite left either
// the old archive or the new one. Parsed here byte by byte, apart from the code under
// test, so a fault in the shared readers cannot hide a fault in a rewrite.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quarvel::test {

// One entry and what it extracts to.
struct StoredFile {
  std::string name;
  int32_t packedSize = 0;
  int32_t originalSize = 0;
  uint32_t fileDate = 0;
  uint8_t method = 0;
  std::vector<uint8_t> data;  // decoded

  bool operator==(const StoredFile&) const = default;
};

struct ArchiveContent {
  int32_t preservedWord = 0;
  std::vector<StoredFile> files;  // in index order

  bool operator==(const ArchiveContent&) const = default;
};

// Follows indexOffset, reads every entry and decodes every block; the block header must
// agree with its entry. Throws std::runtime_error describing the first damage found.
ArchiveContent ReadContent(const std::string& path);

// One past the last byte that the header, the index or a block the index names takes;
// bytes from there on are named by nothing. Throws std::runtime_error like ReadContent.
int64_t EndOfNamedBytes(const std::string& path);

// Succeeds when the archive at path reads as oldContent or as newContent, and also lists
// through GZPOpenMain with one row per entry. which is set to "old" or "new".
::testing::AssertionResult IsOldOrNew(const std::string& path, const ArchiveContent& oldContent,
                                      const ArchiveContent& newContent,
                                      std::string* which = nullptr);

}  // namespace quarvel::test
