/*
 * Finds the first selected row and renames its archive entry, then shows the result. The command
 * drops the earlier undo, rewrites the archive through RenameEntry, records how to reverse that,
 * and lists again before it composes the status text.
 */
#include "view/RenameEntry.h"

#include "core/Text.h"
#include "ops/Renaming.h"
#include "view/Opening.h"
#include "view/StatusTexts.h"
#include "view/UndoStore.h"

namespace quarvel {

std::optional<size_t> RowToRename(const Window& window) {
  for (size_t i = 0; i < window.RowCount(); ++i)
    if (window.IsSelected(i)) return i;
  return std::nullopt;
}

void RenameCommand(Window& window, Session& session, size_t index, const std::string& newName,
                   UndoStore* undo) {
  if (undo) undo->Forget();
  const Row& row = window.RowAt(index);
  // Copied, because listing again can replace the rows that row refers to.
  const std::string path(row.FullSourcePath());
  const ChosenEntry chosen = ChosenOf(row);
  RenameResult result;
  try {
    result = RenameEntry(path, chosen, newName);
  } catch (...) {
    ListAgainAfterFailure(window, session, path);
    throw;
  }
  if (result.badSignature) {
    window.SetStatusText(std::string(status::kInvalidSignature));
    return;
  }
  // Renaming to the same name records nothing, so after Forget there is then nothing to undo.
  if (undo && chosen.name != newName) {
    undo->Add(
        ArchiveUndo{path, nullptr, result.index, {}, RenamedEntry{chosen.position, chosen.name}});
  }
  if (session.ListedMerged) {
    ListViewAgain(window, session, path);
  } else {
    ShowArchive(window, session, path, result.index);
  }
  window.SetStatusText(status::WithChange(window.ShownStatusText(),
                                          status::RenamedTo(Utf8FromWindows1252(newName))));
}

}  // namespace quarvel
