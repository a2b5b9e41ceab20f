// Renaming one entry: only the index changes, in a crash-safe rewrite of it; every block stays
// where it is, byte for byte.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/Format.h"
#include "ops/ListedRows.h"

namespace quarvel {

// Why name cannot be an entry's name, as add refuses a file name: empty, holding "\\" or "/",
// or longer than 254 bytes; nullopt when it can. name is in the archive's code page.
std::optional<std::string> NameRefusal(const std::string& name);

struct RenameResult {
  bool badSignature = false;      // the archive's signature is wrong; nothing was done
  std::vector<IndexEntry> index;  // the archive's index after the rename, read under its lock
};

// Gives the chosen entry of the archive at path the name newName, every other field and every
// other entry as it was. A name NameRefusal refuses throws Error "Cannot rename "OLD": REASON"
// before the archive is opened. Under the exclusive lock (another program's lock fails
// with nothing written) the chosen entry must still be at its position (ArchiveChanged, nothing
// written). The new name equal to the old one writes nothing. Otherwise, in order:
//   1. the new index is written behind the end of the file, Sync, the header switches to it, Sync;
//   2. where no block lies beyond the old index, the new index is written again where the old
//      one began, Sync, the header switches to it, Sync, and the file is cut after it, Sync; so
//      the archive keeps its size but for the difference of the two names.
// A failure in step 1 puts the old header back and cuts the file to its old size: the archive is
// byte for byte as it was. A failure in step 2 leaves the renamed archive, perhaps with an unused
// copy of its index behind its end, and throws Error saying so with the cause. A crash at any
// instant leaves the old archive or the renamed one. With expected (an undo's rename back), the
// index found under the lock must be it, every field compared, or NoLongerUndoable of
// ops/Restoring.h is thrown with nothing written; newName, a name the entry had, is then not
// refused (an archive made elsewhere may hold names that add refuses).
RenameResult RenameEntry(const std::string& path, const ChosenEntry& chosen,
                         const std::string& newName,
                         const std::vector<IndexEntry>* expected = nullptr);

}  // namespace quarvel
