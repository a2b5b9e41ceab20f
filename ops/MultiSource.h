// Several archives merged into one listing: a name held by more than one is listed once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Format.h"
#include "core/Row.h"

namespace quarvel {

// Several archives merged without a window: one entry per name, names equal up to the
// case of a to z counting as one, the first archive's entry winning.
struct MergedEntry {
  size_t archive = 0;          // in MergedListing::archives: the first that holds the name
  size_t position = 0;         // of the entry in that archive's index
  IndexEntry entry;            // that archive's entry
  std::vector<size_t> alsoIn;  // every later holder, in merge order, once per entry
};

struct MergedListing {
  // Every archive the merge came to, in merge order; the last is the one it ended at.
  std::vector<std::string> archives;
  size_t opened = 0;                 // of those, the ones opened under their shared lock
  bool badSignature = false;         // the merge ended at archives.back(): it is not an archive
  std::vector<MergedEntry> entries;  // in order of first appearance
};

// Merges the archives in the order given into `into`, which starts empty. Entries are added
// as they are read, so when a failure ends the merge, `into` holds what was merged before
// it. A file that cannot be opened or read throws IoError; another program's lock throws
// Error "P is in use by another program". A wrong signature ends the merge quietly
// (badSignature). Each archive is read under its shared lock; opened, if given, is called
// with its path once it is open under the lock, before anything of it is read. Cost: one
// hash lookup per entry.
void MergeArchives(const std::vector<std::string>& ordered, MergedListing& into,
                   const std::function<void(const std::string&)>& opened = {});

// The rows of a merge as the multi-source view shows them: each entry's row from its
// first holder, its Source text naming every holder after one blank each.
std::vector<Row> RowsOfMerge(const MergedListing& merged);

// A hash of name in which a to z count as A to Z and every other byte as itself: names
// that UpperAscii makes equal hash equal.
uint32_t FoldedNameHash(std::string_view name);

}  // namespace quarvel
