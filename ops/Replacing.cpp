/*
 * Swaps archive entries for files whose names match once ASCII case is folded. ReplaceFiles flags
 * the matching entries and offers them to keep; with no match it hands the work to AddFiles.
 * Otherwise it appends the files with an index that leaves out the flagged entries, and only then
 * compacts. Failures of that last phase are reworded, because the files are already in by then.
 */
#include "ops/Replacing.h"

#include <exception>
#include <map>
#include <new>
#include <optional>

#include "core/Error.h"
#include "core/LocaleNames.h"
#include "core/Text.h"
#include "ops/Deleting.h"
#include "ops/Listing.h"
#include "ops/Rewrite.h"

namespace quarvel {

namespace {

// One flag per index entry: whether a file of its name replaces it.
std::vector<bool> Replaced(const std::vector<IndexEntry>& entries,
                           const std::vector<std::string>& files, size_t& count) {
  std::vector<std::string> names;
  for (const std::string& f : files) names.push_back(UpperAscii(EntryNameOfFile(f)));
  std::vector<bool> replaced(entries.size(), false);
  count = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    // Both sides are folded, so an entry map.dat is flagged by a file stored as MAP.DAT. Entries
    // that share a folded name are all flagged: one file against a.txt and A.TXT gives a count of
    // 2, more than the number of files.
    const std::string name = UpperAscii(entries[i].name);
    for (const std::string& n : names) replaced[i] = replaced[i] || n == name;
    count += replaced[i] ? 1 : 0;
  }
  return replaced;
}

std::vector<IndexEntry> EntriesFlagged(const std::vector<IndexEntry>& entries,
                                       const std::vector<bool>& flags) {
  std::vector<IndexEntry> flagged;
  for (size_t i = 0; i < entries.size(); ++i)
    if (flags[i]) flagged.push_back(entries[i]);
  return flagged;
}

// Throws SameNameFiles for the first file whose name an earlier one has.
void RefuseSameNames(const std::vector<std::string>& files) {
  std::map<std::string, size_t> firstOfName;
  for (size_t i = 0; i < files.size(); ++i) {
    // emplace leaves an existing key alone and returns its position. For names a.txt, b.txt, A.TXT
    // the third finds index 0, so the exception carries files 0 and 2.
    const auto [at, isNew] = firstOfName.emplace(UpperAscii(EntryNameOfFile(files[i])), i);
    if (!isNew) throw SameNameFiles(files[at->second], files[i]);
  }
}

}  // namespace

// The base class is initialised first, so the message is built while both strings are still whole;
// the members take them over afterwards.
SameNameFiles::SameNameFiles(std::string first, std::string second)
    : Error('"' + first + "\" and \"" + second +
            "\" have the same name; one of them only can replace the entries of that name"),
      first_(std::move(first)),
      second_(std::move(second)) {}

ReplaceResult ReplaceFiles(const std::string& path, const std::vector<std::string>& files,
                           const LevelFn& level, const StopRequest& stop,
                           const ProgressFn& progress, size_t jobs, FileDates dates,
                           const KeepRemovedFn& keep) {
  RefuseSameNames(files);
  std::optional<OpenedArchive> archive = OpenForRewrite(path);
  if (!archive) return ReplaceResult{true, 0, 0, {}};
  ReplaceResult result;
  const std::vector<bool> replaced = Replaced(archive->entries, files, result.replaced);
  if (keep) keep(archive->file, EntriesFlagged(archive->entries, replaced));
  if (result.replaced == 0) {
    // AddFiles works from the path, so this handle is given up before it starts.
    archive->file.Close();
    archive.reset();
    const AddResult added = AddFiles(path, files, level, stop, progress, jobs, dates);
    return ReplaceResult{added.badSignature, 0, added.added, added.index};
  }
  AppendFilesDropping(*archive, files, replaced, level, stop, progress, jobs, dates);
  const auto compactionFailed = [](std::string_view cause) {
    return "The files replaced the entries of their names, but compacting the archive failed: " +
           WithFullStop(std::string(cause));
  };
  try {
    // The append has written a new index, so what archive holds in memory must be brought up to
    // date before compaction relies on it.
    RereadArchive(*archive);
    CompactArchive(*archive, progress);
  } catch (const IoError& failure) {
    // Still a failure of the disk, of the same code, so that it is told as one.
    throw IoError(compactionFailed(failure.what()), failure.Code(), failure.Path());
  } catch (const std::bad_alloc&) {
    // The text of bad_alloc's what() is up to the standard library, so the program's own message
    // stands in for it.
    throw Error(compactionFailed(msg::kOutOfMemory));
  } catch (const std::exception& failure) {
    throw Error(compactionFailed(failure.what()));
  }
  result.added = files.size();
  result.index = ReadWholeIndex(archive->file);
  archive->file.Close();
  return result;
}

}  // namespace quarvel
