// The Rename command: one row's entry gets a new name in its archive, which is listed again.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "view/Window.h"

namespace quarvel {

class UndoStore;

// The row Rename acts on: the first selected one, or nullopt when none is.
std::optional<size_t> RowToRename(const Window& window);

// Renames the entry of the row at index to newName (bytes in the archive's code page) as
// RenameEntry of ops/Renaming.h does, in the row's archive (FullSourcePath), and lists again what
// the list was made from: in the single-archive view from the index the rename read under its
// lock. The status text then says what changed after the listing's text ("\"P\": renamed to
// NAME", NAME decoded from Windows-1252). A wrong signature sets "Error: invalid signature in
// file". Every failure throws as RenameEntry's, after the list is read again, so that no row keeps
// an entry the archive no longer holds. With undo, the change before can no longer be undone,
// and once the rename has succeeded it can be, by renaming the entry back.
void RenameCommand(Window& window, Session& session, size_t index, const std::string& newName,
                   UndoStore* undo = nullptr);

}  // namespace quarvel
