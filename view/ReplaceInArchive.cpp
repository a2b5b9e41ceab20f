/*
 * Replaces entries of the session's current archive with files and reports the outcome in the
 * status bar. ReplaceFiles does the rewrite and calls back for the compression level and, with an
 * undo store, for the removed blocks to be kept. Those blocks and the index it returns then form
 * the undo record, and the same index feeds the new listing.
 */
#include "view/ReplaceInArchive.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "ops/Replacing.h"
#include "view/Opening.h"
#include "view/StatusTexts.h"
#include "view/UndoStore.h"

namespace quarvel {

namespace {

// The failure that ended the command is what the user is told of, not one of this listing.
void OpenAgainAfterFailure(Window& window, Session& session, const std::string& path) {
  try {
    GZPOpenMain(window, session, path);
  } catch (...) {
  }
}

int64_t BlockBytes(const std::vector<IndexEntry>& entries) {
  int64_t bytes = 0;
  for (const IndexEntry& e : entries) bytes += e.packedSize;
  return bytes;
}

// The entries a replace wrote: the last added of its index.
std::vector<bool> AddedEntries(size_t entries, size_t added) {
  // With 5 entries and 2 added, i starts at 3 and flags 3 and 4. The min keeps the subtraction
  // from wrapping below zero.
  std::vector<bool> flags(entries, false);
  for (size_t i = entries - std::min(entries, added); i < entries; ++i) flags[i] = true;
  return flags;
}

}  // namespace

void ReplaceCommand(Window& window, Session& session, const std::vector<std::string>& files,
                    const StopRequest& stop, const ProgressFn& progress, UndoStore* undo) {
  if (files.empty()) return;
  if (undo) undo->Forget();
  const std::string path = session.ArchivePath;
  const LevelFn level = [&window] { return window.CompressionLevel(); };
  std::shared_ptr<KeptBlocks> kept;
  bool tooLarge = false;
  KeepRemovedFn keep;
  if (undo) {
    // Reports through tooLarge and kept, which the code after ReplaceFiles reads.
    keep = [&](File& archive, const std::vector<IndexEntry>& removed) {
      tooLarge = !undo->Fits(BlockBytes(removed));
      if (!tooLarge) kept = undo->Keep(archive, removed);
    };
  }
  ReplaceResult result;
  try {
    result = ReplaceFiles(path, files, level, stop, progress, 0, FileDates::Zero, keep);
  } catch (const Interrupted& stopped) {
    // Only a Cancel ends quietly; another signal goes on to the caller without a new listing.
    if (stopped.Signal() != kCancelRequest) throw;
    window.SetStatusText(std::string(status::kReplaceCancelled));
    return;
  } catch (const SameNameFiles&) {
    throw;  // refused before the archive was opened
  } catch (...) {
    OpenAgainAfterFailure(window, session, path);
    throw;
  }
  if (result.badSignature) {
    window.SetStatusText(std::string(status::kInvalidSignature));
    return;
  }
  // Null without undo or when the blocks were too large.
  if (kept) {
    undo->Add(ArchiveUndo{path, kept, result.index, AddedEntries(result.index.size(), result.added),
                          std::nullopt});
  }
  ShowArchive(window, session, path, result.index);
  std::string text =
      status::WithChange(window.ShownStatusText(), status::FilesReplaced(result.added));
  if (tooLarge) text += status::kTooLargeToUndo;
  window.SetStatusText(text);
}

}  // namespace quarvel
