/*
 * Follows copies of archive entries, and the archives they came from, by comparing file stamps.
 * Make records the stamps, ToOffer and Answered settle which copies to ask about, and PutBack
 * writes one back and renews its stamps. BeforeOwnChange must run before the window changes an
 * archive and AfterOwnChange after it: the first marks what another program changed, the second
 * overwrites the stamps that show it.
 */
#include "view/OpenCopies.h"

#include <filesystem>
#include <system_error>

#include "core/LocaleNames.h"
#include "ops/Extracting.h"
#include "ops/Replacing.h"
#include "view/Opening.h"
#include "view/StatusTexts.h"

namespace quarvel {

ChangedSinceCopied::ChangedSinceCopied(const std::string& archive, const std::string& name)
    : Error(archive + " has been changed by another program since " + name +
            " was opened; nothing was put back") {}

OpenCopies::OpenCopies(std::string folder) : folder_(std::move(folder)) {}

const OpenCopy* OpenCopies::Make(const Window& window, size_t row) {
  const Row& entry = window.RowAt(row);
  const std::string archive(entry.FullSourcePath());
  // Taken before the entry is read, so a change made during the extraction still shows as a
  // difference later.
  const std::optional<FileStamp> archiveState = StampOfPath(archive);
  // The number goes up even when the copy fails, so entries of the same name never share a folder.
  const std::string folder = folder_ + '/' + std::to_string(++made_);
  std::filesystem::create_directory(folder);
  TakenRows taken;
  taken.rows = {&entry};
  taken.numbers = {row};
  for (size_t i = 0; i < window.RowCount(); ++i)
    taken.listedArchives.emplace(window.RowAt(i).FullSourcePath());
  ExtractOptions options;
  options.folder = folder;
  ExtractReport report;
  try {
    ExtractRows(taken, options, report, NoStop());
  } catch (...) {
    // A failed removal must not replace the failure being reported.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    throw;
  }
  // Only one entry was taken, so nothing written means it was passed over.
  if (report.written == 0) {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return nullptr;
  }
  OpenCopy copy;
  // Extraction writes the name in the locale's character set.
  copy.file = folder + '/' + LocaleOrBytes(entry.Name());
  copy.archive = archive;
  copy.name = std::string(entry.Name());
  copy.settled = StampOfPath(copy.file);
  copy.answered = copy.settled;
  // A copy of an archive the window already watches keeps what it knows of it.
  if (!known_.count(archive)) known_[archive] = archiveState;
  copies_.push_back(std::move(copy));
  // A list keeps its elements in place, so this pointer holds while more copies are added, until
  // RemoveSettled clears them.
  return &copies_.back();
}

std::vector<const OpenCopy*> OpenCopies::ToOffer() const {
  std::vector<const OpenCopy*> offers;
  for (const OpenCopy& copy : copies_) {
    const std::optional<FileStamp> now = StampOfPath(copy.file);
    // Compared with answered, not settled: a change the user declined is not offered again, yet
    // RemoveSettled still keeps that copy.
    if (now && now != copy.answered) offers.push_back(&copy);
  }
  return offers;
}

void OpenCopies::Answered(const std::string& file) {
  if (OpenCopy* copy = Find(file)) copy->answered = StampOfPath(file);
}

void OpenCopies::BeforeOwnChange() {
  for (const auto& [archive, state] : known_) {
    // Marks are only ever set, so recording the new state afterwards cannot hide the change.
    if (StampOfPath(archive) != state) changedElsewhere_[archive] = true;
  }
}

void OpenCopies::AfterOwnChange() {
  for (auto& [archive, state] : known_) state = StampOfPath(archive);
}

bool OpenCopies::ChangedElsewhere(const OpenCopy& copy) const {
  const auto marked = changedElsewhere_.find(copy.archive);
  if (marked != changedElsewhere_.end() && marked->second) return true;
  const auto state = known_.find(copy.archive);
  return state == known_.end() || StampOfPath(copy.archive) != state->second;
}

void OpenCopies::PutBack(Window& window, Session& session, const std::string& file,
                         const StopRequest& stop, const ProgressFn& progress) {
  OpenCopy* copy = Find(file);
  if (!copy) return;
  if (ChangedElsewhere(*copy)) throw ChangedSinceCopied(copy->archive, copy->name);
  // Taken before the replace: if the user saves again while it runs, the stamp differs from this
  // one and the copy is offered again.
  const std::optional<FileStamp> putting = StampOfPath(file);
  const LevelFn level = [&window] { return window.CompressionLevel(); };
  ReplaceResult result;
  try {
    result = ReplaceFiles(copy->archive, {file}, level, stop, progress);
  } catch (...) {
    // Under the lock only this window wrote: whatever the failure left is its own change.
    known_[copy->archive] = StampOfPath(copy->archive);
    throw;
  }
  if (result.badSignature) {
    window.SetStatusText(std::string(status::kInvalidSignature));
    return;
  }
  copy->settled = putting;
  copy->answered = putting;
  // Recorded before listing again, so that a listing that throws does not make the window's own
  // write look like another program's.
  known_[copy->archive] = StampOfPath(copy->archive);
  ListAfterRewrite(window, session, copy->archive, result.index);
  window.SetStatusText(
      status::WithChange(window.ShownStatusText(), status::FilesReplaced(result.added)));
}

std::vector<std::string> OpenCopies::RemoveSettled() {
  std::vector<std::string> kept;
  for (const OpenCopy& copy : copies_) {
    const std::optional<FileStamp> now = StampOfPath(copy.file);
    // A copy that is gone has nothing to keep, so its folder is removed too.
    if (now && now != copy.settled) {
      kept.push_back(copy.file);
      continue;
    }
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(copy.file).parent_path(), ignored);
  }
  copies_.clear();
  return kept;
}

OpenCopy* OpenCopies::Find(const std::string& file) {
  for (OpenCopy& copy : copies_) {
    if (copy.file == file) return &copy;
  }
  return nullptr;
}

}  // namespace quarvel
