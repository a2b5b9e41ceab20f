// The Delete command: removes the entries of the selected rows from their archives, which
// are compacted in place and listed again.
#pragma once

#include "ops/Job.h"
#include "view/Window.h"

namespace quarvel {

class UndoStore;

// With no row selected, returns without opening anything. Otherwise removes from each
// archive that selected rows come from (FullSourcePath) exactly the entries those rows were
// listed from: each row's entry must still be at its position in the index as it is now,
// with every field as listed. Each archive gets one crash-safe rewrite, in the order the archives
// first appear in the list; same-named entries that were not selected stay. Then lists again what
// the list was made from (Session::ListedSources): the same single archive, or the same
// archives merged anew; a list made otherwise gives the single-archive listing of the last
// archive.
//
// A failure ends the command at that archive; the archives rewritten before it keep their
// change, and the list is read again. A wrong signature ends it quietly: it sets the status
// "Error: invalid signature in file" and returns. These fail before anything is written:
// - the failures of DeleteEntries (ops/Deleting.h) before anything is written;
// - a selected row whose entry the index no longer holds at the row's position
//   (ArchiveChanged, after which the archive is listed again).
// Any other failure throws as DeleteEntries says; the archive is listed again once it may
// have changed, so that no row keeps the position of a block that has moved.
// Returns false when nothing was listed again: no row selected, or a wrong signature.
// With undo, the blocks of each archive's chosen entries are kept (UndoStore::Keep) under
// the delete's lock before it writes, and each archive deleted from is added to undo; a
// failure to keep them ends the delete of that archive with nothing written.
bool Delete1Click(Window& window, Session& session, const StopRequest& stop,
                  const ProgressFn& progress = {}, UndoStore* undo = nullptr);

// The window's Delete: Delete1Click, and then the status text says what changed after the
// listing's text ("\"P\": 3 files deleted", followed by " (too far along to cancel)" when a
// Cancel came once blocks were moving). A Cancel before that leaves every archive not yet
// compacted as it was, and the status "Delete cancelled: every archive not yet compacted is
// as it was"; every other failure throws as Delete1Click's.
// With undo, the change before can no longer be undone, and this one can (UndoCommand),
// unless the selected rows' blocks are more than the store keeps: then nothing is kept and
// the status text ends with " (too large to undo)".
void DeleteCommand(Window& window, Session& session, const StopRequest& stop,
                   const ProgressFn& progress = {}, UndoStore* undo = nullptr);

}  // namespace quarvel
