/*
 * Puts back the window's last change, one archive at a time. UndoCommand first compares the index
 * of each archive with the one recorded, then works from the last part to the first, either
 * renaming an entry back or restoring kept blocks. Parts that fail or were not reached return to
 * the store.
 */
#include "view/UndoStore.h"

#include <cstdlib>
#include <optional>
#include <utility>

#include "ops/ListedRows.h"
#include "ops/Renaming.h"
#include "ops/Rewrite.h"
#include "view/Opening.h"
#include "view/StatusTexts.h"

namespace quarvel {

namespace {

// Nothing is written unless every archive of the change is still as the change left it.
void CheckStillUndoable(const std::vector<ArchiveUndo>& parts) {
  for (const ArchiveUndo& part : parts) {
    // Each archive is let go before the next is opened, so UndoPart passes indexAfter along for
    // another check.
    std::optional<OpenedArchive> archive = OpenForRewrite(part.archive);
    if (!archive || archive->entries != part.indexAfter) throw NoLongerUndoable(part.archive);
  }
}

// Undoes one archive's part of the change and returns the archive's index after.
std::vector<IndexEntry> UndoPart(ArchiveUndo& part) {
  if (part.renamed) {
    const RenamedEntry& renamed = *part.renamed;
    const ChosenEntry chosen = ChosenOf(part.indexAfter.at(renamed.position), renamed.position);
    RenameResult result = RenameEntry(part.archive, chosen, renamed.oldName, &part.indexAfter);
    if (result.badSignature) throw NoLongerUndoable(part.archive);
    return std::move(result.index);
  }
  RestoreResult result = RestoreBlocks(part.archive, part.indexAfter, *part.removed, part.added);
  if (result.badSignature) throw NoLongerUndoable(part.archive);
  return std::move(result.index);
}

}  // namespace

UndoStore::UndoStore(std::string folder, int64_t limit)
    : folder_(std::move(folder)), limit_(limit) {}

std::string UndoStore::DefaultFolder() {
  const char* tmp = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset.
  return tmp && *tmp ? tmp : "/tmp";
}

std::shared_ptr<KeptBlocks> UndoStore::Keep(File& archive,
                                            const std::vector<IndexEntry>& entries) const {
  return std::make_shared<KeptBlocks>(KeptBlocks::Keep(archive, entries, folder_));
}

void UndoCommand(Window& window, Session& session, UndoStore& undo) {
  if (!undo.CanUndo()) return;
  // A copy, so that the Forget below leaves these parts intact; their shared pointers keep the
  // kept blocks alive.
  std::vector<ArchiveUndo> left = undo.Parts();
  CheckStillUndoable(left);
  std::string path;
  std::vector<IndexEntry> index;
  while (!left.empty()) {
    try {
      index = UndoPart(left.back());
      path = left.back().archive;
      // Removed only after success, so a part that throws is still in left.
      left.pop_back();
    } catch (...) {
      // What is not yet put back can still be, once the cause is mended.
      undo.Forget();
      // Added in their old order, so a later Undo starts with the part that failed.
      for (ArchiveUndo& part : left) undo.Add(std::move(part));
      try {
        ListAgain(window, session);
      } catch (...) {
      }
      throw;
    }
  }
  undo.Forget();
  ListAfterRewrite(window, session, path, index);
  window.SetStatusText(status::WithChange(window.ShownStatusText(), std::string(status::kUndone)));
}

}  // namespace quarvel
