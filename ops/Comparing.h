// Comparing the contents of entries of two archives, as they decode, without holding an entry
// whole: for gzp diff.
#pragma once

#include <cstddef>
#include <vector>

#include "ops/Extracting.h"
#include "ops/Streaming.h"

namespace quarvel {

// Two entries whose decoded contents are to be compared: one of each archive.
struct EntryPair {
  EntryToExtract a;
  EntryToExtract b;
};

struct ContentComparison {
  std::vector<bool> differ;  // per pair, in the order given; whole only when failure is Ok
  StreamFailure failure;     // the first entry that could not be read; its place is the pair's
  bool failureInB = false;   // whether that entry is the pair's b
};

// Compares each pair's decoded bytes. Pairs whose index entries give other original sizes
// differ without being read. The others are read as StreamEntries reads them, with its checks
// and locks: the a entries in order on this thread and the b entries on a thread of their
// own, each archive opened once, and their bytes compared as they come. Memory: the indexes,
// one part of each stream, and at most four parts of b waiting, whatever the entries' sizes.
// The first entry that cannot be read ends the run and is returned. stop, asked, throws
// Interrupted once both streams have ended.
ContentComparison CompareContents(const std::vector<EntryPair>& pairs, const StopRequest& stop);

}  // namespace quarvel
