/*
 * Walks an archive's index entry by entry under the shared lock, handing each record to a
 * callback. ListEntries is that walk with a callback that copies every record into a vector.
 * ReadWholeIndex serves callers that already hold an open file: it takes no lock and does not call
 * HasValidSignature itself.
 */
#include "ops/Listing.h"

#include <algorithm>
#include <utility>

#include "core/Error.h"
#include "core/File.h"
#include "core/Format.h"

namespace quarvel {

namespace {

// Opens for reading and writing, falling back to reading only; nullopt when neither works.
std::optional<File> OpenForListing(const std::string& path, bool& readOnly) {
  readOnly = false;
  try {
    return File::Open(path, OpenMode::ReadWrite);
  } catch (const Error&) {
  }
  // Set before the second attempt, so readOnly is also true when nullopt comes back.
  readOnly = true;
  try {
    return File::Open(path, OpenMode::ReadOnly);
  } catch (const Error&) {
  }
  return std::nullopt;
}

}  // namespace

ArchiveEntries::Outcome ReadEntries(const std::string& path, const ListingEvents& events) {
  bool readOnly = false;
  std::optional<File> file = OpenForListing(path, readOnly);
  if (!file) return ArchiveEntries::Outcome::CannotOpen;
  file->Lock(LockKind::Shared);
  if (events.opened) events.opened(readOnly);
  const ArchiveHeader header = ReadArchiveHeader(*file);
  if (!HasValidSignature(header)) return ArchiveEntries::Outcome::BadSignature;
  const IndexHeader index = ReadIndexHeader(*file, header.indexOffset);
  IndexEntry entry;  // its name keeps its storage from entry to entry
  for (int32_t i = 0; i < index.entryCount; ++i) {
    // The one IndexEntry is refilled on each round, so a callback that wants to keep a record has
    // to copy it, as ListEntries does.
    ReadIndexEntry(*file, entry);
    if (events.entry) events.entry(entry);
  }
  file->Close();
  return ArchiveEntries::Outcome::Listed;
}

ArchiveEntries ListEntries(const std::string& path) {
  ArchiveEntries listed;
  listed.outcome =
      ReadEntries(path, {{}, [&listed](const IndexEntry& e) { listed.entries.push_back(e); }});
  return listed;
}

std::vector<IndexEntry> ReadWholeIndex(File& file) {
  const ArchiveHeader header = ReadArchiveHeader(file);
  return ReadIndex(file, ReadIndexHeader(file, header.indexOffset));
}

}  // namespace quarvel
