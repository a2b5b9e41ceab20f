// Reading an archive's index: what a listing shows, as records.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/File.h"
#include "core/Format.h"

namespace quarvel {

// An archive's entries without a window: what the list would show, as records.
struct ArchiveEntries {
  enum class Outcome { Listed, CannotOpen, BadSignature };
  Outcome outcome = Outcome::Listed;
  std::vector<IndexEntry> entries;  // in index order; empty unless Listed
};

// Opens path read-write, else read-only, under the shared lock, and reads its index; the
// file is closed on return. A read cut short throws IoError; another program's lock throws Error.
ArchiveEntries ListEntries(const std::string& path);

// What ReadEntries reports as it goes, for callers that keep no more than they show.
struct ListingEvents {
  std::function<void(bool readOnly)> opened;     // under the lock, before any read
  std::function<void(const IndexEntry&)> entry;  // each entry, in index order
};

// ListEntries handing each entry over as it is read instead of keeping them: the entries
// before a failure have been handed over when it propagates. The file is closed on return.
ArchiveEntries::Outcome ReadEntries(const std::string& path, const ListingEvents& events);

// The whole index of an open archive with a valid signature, read from its start.
std::vector<IndexEntry> ReadWholeIndex(File& file);

}  // namespace quarvel
