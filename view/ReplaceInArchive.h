// The Replace command: files put in the place of the entries of their names in the archive of
// the single-archive view, which is then listed again.
#pragma once

#include <string>
#include <vector>

#include "ops/Job.h"
#include "view/Window.h"

namespace quarvel {

class UndoStore;

// Replaces, in ArchivePath, every entry whose name is a chosen file's name (ASCII letter case
// ignored) with that file, in one crash-safe rewrite: ReplaceFiles of ops/Replacing.h, as
// "gzp add --replace" does, the level read from window.CompressionLevel() for each file. A file
// that no entry is named as is added. The archive is then listed from the index the replace read
// under its lock, and the status text says what changed after the listing's text ("\"P\": 2 files
// replaced", counting the files). A wrong signature sets "Error: invalid signature in file". A
// Cancel, which can come only before the old entries go, leaves the archive and the list as they
// were and the status "Replace cancelled: the archive is as it was". Every other failure throws as
// ReplaceFiles's, after the archive is listed again, since a failure of its compaction leaves the
// archive changed.
// With undo, the change before can no longer be undone, and under the replace's lock, before it
// writes, the blocks of the entries it removes are kept (UndoStore::Keep); once the replace has
// succeeded it can be undone. A failure to keep them fails the command with nothing written. When
// they are more than the store keeps, nothing is kept and the status text ends with " (too large
// to undo)".
void ReplaceCommand(Window& window, Session& session, const std::vector<std::string>& files,
                    const StopRequest& stop, const ProgressFn& progress = {},
                    UndoStore* undo = nullptr);

}  // namespace quarvel
