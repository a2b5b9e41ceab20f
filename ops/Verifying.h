// The archive check behind "gzp verify": reads an archive without changing it and
// reports every way in which it is not what the readers and rewriters expect.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/File.h"

namespace quarvel {

// One thing wrong with an archive. entry is the index position (from 0) of the entry it
// concerns, or kWholeArchive for the archive header and the index.
struct VerifyProblem {
  static constexpr int64_t kWholeArchive = -1;
  int64_t entry = kWholeArchive;
  std::string name;  // the entry's name, byte for byte; empty for kWholeArchive
  std::string text;  // one line, without the entry and without a full stop
};

// Receives each problem as soon as it is found.
using ProblemSink = std::function<void(const VerifyProblem&)>;

struct VerifyCounts {
  size_t entries = 0;   // index entries that could be read
  size_t problems = 0;  // problems found
};

struct VerifyReport {
  // A damaged index can bring about several problems per 18 bytes of file; only the
  // first ones are kept, the rest only counted.
  static constexpr size_t kHeldProblems = 1000;
  size_t entries = 0;                   // index entries that could be read
  size_t problemCount = 0;              // all problems found, held or not
  std::vector<VerifyProblem> problems;  // the first kHeldProblems of them
};

// Checks the open archive: the signature, and that the index header and every entry lie
// inside the file. For each entry it checks that the block lies inside the file, clear of
// the archive header and the index; that the block header agrees with the entry
// (packedSize, originalSize, method); that the method is known; that a stored block's
// packedSize is originalSize + 16; and that a compressed block decodes to exactly
// originalSize bytes. Last, it checks that no two blocks share bytes. Problems go to sink
// as they are found, in index order, overlaps last.
// Never writes. Holds the entries read (at most 24 bytes each plus the name, whatever
// entryCount says) and, of one block at a time, 1 MiB of payload and about 1 MiB of decoded
// bytes, whatever the block's size; never the problems. Read failures of an archive that
// changes while it is checked are thrown as IoError, after the problems found before them.
VerifyCounts VerifyArchive(File& file, const ProblemSink& sink);

// The same, holding the first problems in the report.
VerifyReport VerifyArchive(File& file);

// Opens path for reading only and checks it; an archive that cannot be opened throws
// IoError.
VerifyReport VerifyArchive(const std::string& path);

}  // namespace quarvel
