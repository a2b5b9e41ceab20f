// Undo of the window's last change. Before a change removes blocks, they are kept byte for
// byte in a private temporary file (ops/Restoring.h); the window's Undo puts them back as
// they were, as long as the archive is still as the change left it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Format.h"
#include "ops/Restoring.h"
#include "view/Window.h"

namespace quarvel {

// Removed blocks beyond this are not kept: the change cannot be undone.
inline constexpr int64_t kMaxUndoBytes = int64_t{1} << 30;

// The entry a rename changed: where it is in the index the rename left, and its name before.
struct RenamedEntry {
  size_t position = 0;
  std::string oldName;
};

// What one archive's part of a change needs to be undone. A command that removes blocks
// (Delete, and the old entries of a Replace) keeps them in removed; indexAfter is the index
// it left, read under its lock, against which an undo checks that no other program has
// changed the archive since. added flags, one per entry of indexAfter, the entries a Replace
// wrote, which the undo drops (empty: none). A Rename keeps no blocks, only renamed.
struct ArchiveUndo {
  std::string archive;
  std::shared_ptr<KeptBlocks> removed;
  std::vector<IndexEntry> indexAfter;
  std::vector<bool> added;
  std::optional<RenamedEntry> renamed;
};

// The last change of the window, while the window stays open. Copies share the kept files.
class UndoStore {
 public:
  // Kept files go to folder; no change keeps more than limit bytes of blocks.
  explicit UndoStore(std::string folder = DefaultFolder(), int64_t limit = kMaxUndoBytes);

  // $TMPDIR, else /tmp.
  static std::string DefaultFolder();

  // A new change begins: the one before can no longer be undone, and its kept files go.
  void Forget() { parts_.clear(); }
  bool CanUndo() const { return !parts_.empty(); }
  // Whether a change that removes this many bytes of blocks can be undone.
  bool Fits(int64_t bytes) const { return bytes <= limit_; }

  // Keeps the blocks of entries, read from archive (open, under the change's lock).
  std::shared_ptr<KeptBlocks> Keep(File& archive, const std::vector<IndexEntry>& entries) const;
  // One archive of the change, once its rewrite has succeeded.
  void Add(ArchiveUndo part) { parts_.push_back(std::move(part)); }
  const std::vector<ArchiveUndo>& Parts() const { return parts_; }

 private:
  std::string folder_;
  int64_t limit_;
  std::vector<ArchiveUndo> parts_;
};

// The window's Undo. With nothing to undo, returns. Otherwise checks first that every
// archive of the change still has the index the change left (NoLongerUndoable, nothing
// written), then undoes each archive's part, the last archive first: a delete's or a replace's
// in one RestoreBlocks that drops the entries the replace added and puts the removed blocks
// back, a rename's by RenameEntry of the old name (both check the index again under their
// lock), lists again what the list was made from and sets the status text to the listing's
// text followed by ": undone". After that the change can no longer be undone. A failure of
// one archive's rewrite leaves it as RestoreBlocks or RenameEntry says, keeps the archives put back
// before it, lists again and throws.
void UndoCommand(Window& window, Session& session, UndoStore& undo);

}  // namespace quarvel
