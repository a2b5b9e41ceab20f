// Listing archives in the window: one archive (the single-archive view) or several merged
// (the multi-source view, adding switched off), and listing again what the list was made from.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/Format.h"
#include "view/Window.h"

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

// After the multiple-file dialog: nullopt when the user cancelled ("No multiple sources
// selected", nothing else changes). Otherwise disables adding, clears the list and reads
// the archives in the order of window.ComparePaths (ties keep the chosen order), one row
// per name with names equal up to the case of a to z merged: the first archive's entry
// wins and every later holder's file name is appended to its Source text. A wrong
// signature ends the merge quietly with its status text; a file that cannot be opened or
// read throws IoError. Either way the rows merged so far are in the list and the update
// bracket is closed when it returns or throws. The merge itself is MergeArchives.
// Returns Listed, Cancelled or BadSignature (ops/Listing.h), as the status text says.
ListOutcome GZPMultiSourceExecute(Window& window, Session& session,
                                  const std::optional<std::vector<std::string>>& chosen);

// Lists again what the list was last made from (Session::ListedSources), as it is on disk
// now; used after another program changed an archive under the list. Does nothing when
// nothing has been listed yet.
void ListAgain(Window& window, Session& session);

// After a command rewrote the archive at path: a list of that one archive is made from
// index, read under the command's lock (ShowArchive); any other list is listed again.
void ListAfterRewrite(Window& window, Session& session, const std::string& path,
                      const std::vector<IndexEntry>& index);

// Lists again what the list was made from as it now is; a list made otherwise gives the
// single-archive listing of path.
void ListViewAgain(Window& window, Session& session, const std::string& path);

// ListViewAgain after a failure that may have changed an archive: rows listed before may hold
// positions no longer right, and extracting through them would write wrong bytes. A failure
// of this listing is swallowed: the failure that ended the command is the one to tell.
void ListAgainAfterFailure(Window& window, Session& session, const std::string& path);

}  // namespace quarvel
