// Deleting entries from an archive, which is compacted in place. Crash-safe: at every
// moment the file on disk is its old archive or its new one. doc/rewrite.md says how.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ops/Job.h"
#include "ops/ListedRows.h"
#include "ops/Rewrite.h"

namespace quarvel {

struct DeleteResult {
  bool badSignature = false;      // the archive's signature is wrong; nothing was done
  size_t removed = 0;             // entries
  std::vector<IndexEntry> index;  // the archive's index after the delete, as written under its lock
};

// Removes exactly the chosen entries from the archive at path, in one crash-safe rewrite
// under its exclusive lock; every other entry stays, same-named ones included. Throws
// ArchiveChanged, with nothing written, when a chosen position is not in the index or
// its entry differs from what was seen (name, startOffset, packedSize, originalSize).
// A wrong signature returns badSignature with nothing written. changedOnFailure, if given,
// is set when a failure leaves the archive other than byte for byte as it was (entries
// already removed).
//
// The rewrite moves the kept blocks together from offset 8 in ascending order of their old
// positions, writes the index after them and cuts the file there. Entries that share or
// overlap bytes get a whole copy each. These fail before anything is written:
// - another program's lock on the archive ("P is in use by another program");
// - a chosen entry that the index does not hold (ArchiveChanged);
// - stop, asked (Interrupted). It is not looked at again once blocks move, so a delete that
//   has begun finishes;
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
//   for byte as it was, and the failure's message unchanged.
// - After that the chosen entries stay removed and the file is cut behind what the index
//   in use names. The message is the failure's, then what is left: "The chosen entries
//   were removed; the archive is whole but not yet compacted and N bytes longer than
//   needed", or "... whole and compacted" when only the last steps failed.
// - If putting the old archive back fails in turn, the message says what is known.
// An IoError stays an IoError of the same code.
// Memory: the index and one chunk of a block (RewriteTuning::chunkBytes).
DeleteResult DeleteEntries(const std::string& path, const std::vector<ChosenEntry>& chosen,
                           const StopRequest& stop, const ProgressFn& progress = {},
                           bool* changedOnFailure = nullptr);

// Picks the entries to delete from the index as read under the rewrite's lock.
using ChooseEntries = std::function<std::vector<ChosenEntry>(const CurrentIndex& index)>;

// DeleteEntries of the entries that choose picks, once the archive is held under its
// exclusive lock and its index read, before anything is written; whatever choose throws ends
// the delete with nothing written.
DeleteResult DeleteEntriesChosenBy(const std::string& path, const ChooseEntries& choose,
                                   const StopRequest& stop, const ProgressFn& progress = {},
                                   bool* changedOnFailure = nullptr);

// Compacts the archive opened for its rewrite as DeleteEntries compacts, with the same crash
// safety, failures and limits; the archive stays open. A caller that changed the archive
// must read it again first (RereadArchive). Every entry stays, in index order. The blocks
// move together from offset 8 in ascending order of their positions, the index after them.
void CompactArchive(OpenedArchive& archive, const ProgressFn& progress = {});

}  // namespace quarvel
