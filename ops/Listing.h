// Opening and listing one archive: the single-archive view.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/File.h"
#include "core/Format.h"
#include "ops/Window.h"

namespace quarvel {

// Clears the list, enables adding, opens path (read-write, else read-only), sets the
// status text and ArchivePath, tests the signature and appends one row per entry.
// Expected conditions end quietly with a status text:
// - a path that cannot be opened at all: "Unable to open archive \"P\"", and ArchivePath
//   stays as it was;
// - a wrong signature: "Error: invalid signature in file", ArchivePath set to path.
// The shared lock is held while the index is read, so an archive that another program is
// rewriting throws Error "P is in use by another program", with the list cleared and the
// status "Unable to open archive \"P\"". A read cut short or a failed seek throws IoError;
// the rows read before it are in the list when it propagates. A huge entryCount costs no
// memory beyond what the file holds. The file is closed on return. Returns what the status
// text says, for callers that are not windows.
enum class ListOutcome { Listed, CannotOpen, BadSignature, Cancelled };
ListOutcome GZPOpenMain(Window& window, Session& session, const std::string& path);

// An archive's entries without a window: what the list would show, as records.
struct ArchiveEntries {
  enum class Outcome { Listed, CannotOpen, BadSignature };
  Outcome outcome = Outcome::Listed;
  std::vector<IndexEntry> entries;  // in index order; empty unless Listed
};

// Opens path as GZPOpenMain does (read-write, else read-only, under the shared lock) and
// reads its index. A read cut short throws IoError; another program's lock throws Error.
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

// Leaves the list as GZPOpenMain does for path opened read-write, but made from entries
// the caller read. A command that has just rewritten the archive passes the index it read
// under its own lock, so that another program taking the archive at once cannot make a
// finished command look failed.
void ShowArchive(Window& window, Session& session, const std::string& path,
                 const std::vector<IndexEntry>& entries);

// The Open command after its dialog: nullopt when the user cancelled.
void GZPOpenClick(Window& window, Session& session, const std::optional<std::string>& chosen);

// Start-up: lists the first argument, if any; the others are ignored. arguments are
// those after the program's name, exactly as the platform delivers them.
void OpenFromCommandLine(Window& window, Session& session,
                         const std::vector<std::string>& arguments);

}  // namespace quarvel
