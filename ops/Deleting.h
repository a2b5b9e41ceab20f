// The Delete command: removes the entries of the selected rows from their archives, which
// are compacted in place and listed again. Crash-safe: at every moment each file on disk is
// its old archive or its new one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ops/ListedRows.h"
#include "ops/Progress.h"
#include "ops/Rewrite.h"
#include "ops/Window.h"

namespace quarvel {

struct DeleteResult {
  bool badSignature = false;      // the archive's signature is wrong; nothing was done
  size_t removed = 0;             // entries
  std::vector<IndexEntry> index;  // the archive's index after the delete, read under its lock
};

// Removes exactly the chosen entries from the archive at path, in one crash-safe rewrite
// under its exclusive lock; every other entry stays, same-named ones included. Throws
// ArchiveChanged, with nothing written, when a chosen position is not in the index or
// its entry differs from what was seen (name, startOffset, packedSize, originalSize).
// The rewrite, its failures and its limits are those described for Delete1Click below.
// changedOnFailure, if given, is set when a failure leaves the archive other than byte
// for byte as it was (entries already removed). Touches no window.
DeleteResult DeleteEntries(const std::string& path, const std::vector<ChosenEntry>& chosen,
                           const ProgressFn& progress = {}, bool* changedOnFailure = nullptr);

// Compacts the archive opened for its rewrite as Delete1Click compacts, with the same crash
// safety, failures and limits; the archive stays open. A caller that changed the archive
// must read it again first (RereadArchive). Every entry stays, in index order. The blocks
// move together from offset 8 in ascending order of their positions, the index after them.
void CompactArchive(OpenedArchive& archive, const ProgressFn& progress = {});

// With no row selected, returns without opening anything. Otherwise removes from each
// archive that selected rows come from (FullSourcePath) exactly the entries those rows were
// listed from, found by Startpos, Name, Size, Packed Size and Compression in the index as
// it is now. Each archive gets one crash-safe rewrite, in the order the archives first
// appear in the list; same-named entries that were not selected stay. Then lists again what
// the list was made from (Session::ListedSources): the same single archive, or the same
// archives merged anew; a list made otherwise gives the single-archive listing of the last
// archive. Each rewrite moves the kept blocks together from offset 8 in ascending order of
// their old positions, writes the index after them and cuts the file there. Entries that
// share or overlap bytes get a whole copy each.
//
// A failure ends the command at that archive; the archives rewritten before it keep their
// change, and the list is read again. A wrong signature ends it quietly: it sets the status
// "Error: invalid signature in file" and returns. These fail before anything is written:
// - another program's lock on the archive ("P is in use by another program");
// - a selected row of this archive that its index does not hold at the row's Startpos with
//   the row's sizes (ArchiveChanged, after which the archive is listed again);
// - a stop request (Interrupted, ops/Interrupt.h). It is not looked at again once blocks
//   move, so a delete that has begun finishes;
// - a kept entry whose block does not lie wholly inside the file (naming the entry);
// - an archive that would remain 2 GiB or larger;
// - an archive too close to 2 GiB for the two copies of its index written behind its end;
// - a kept block (naming it) that can only move by way of a copy behind the end and does
//   not fit below 2 GiB there. Otherwise scratch copies come in batches that fit below
//   2 GiB.
// The run first reserves room for all it writes behind the old end, so that a full disk
// fails there where the file system can reserve. Any other failure throws, and the archive
// is the old one or the new one in content, as after a crash at any instant (which may
// leave unused bytes after the index):
// - Until a byte of the old file past its 8-byte header has been overwritten, the header
//   goes back to the old index and the file back to its old length: the archive is byte
//   for byte as it was, the list as it was, and the failure's message unchanged.
// - After that the chosen entries stay removed, the file is cut behind what the index
//   in use names, and the archive is listed again, so that no row keeps the position of
//   a block that has moved. The message is the failure's, then what is left: "The chosen
//   entries were removed; the archive is whole but not yet compacted and N bytes longer
//   than needed", or "... whole and compacted" when only the last steps failed.
// - If putting the old archive back fails in turn, the message says what is known.
// An IoError stays an IoError of the same code.
// Memory: the index and one chunk of a block (RewriteTuning::chunkBytes).
void Delete1Click(Window& window, Session& session, const ProgressFn& progress = {});

}  // namespace quarvel
