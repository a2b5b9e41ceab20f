// Extraction: entries written to loose files in a folder.
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "core/Row.h"
#include "ops/Job.h"
#include "ops/ListedRows.h"

namespace quarvel {

struct ExtractOptions {
  std::string folder;     // used as typed
  bool allFiles = false;  // the window's choice: all rows, otherwise the selected ones
  bool overwrite = false;
  // Each file written gets the entry's fileDate as its modification time where that is a
  // valid MS-DOS date and time (taken as local time); otherwise, and without this, the time
  // of extraction.
  bool keepDates = false;
};

struct PassedOver {
  enum class Reason { FileExists, UnsafeName, IsAnArchive, NotAFile, NoLocaleForm };
  size_t row = 0;
  std::string name;
  Reason reason = Reason::FileExists;
};

struct ExtractReport {
  size_t written = 0;
  std::vector<PassedOver> passedOver;
};

// The rows taken from a list, in list order, with their positions in the list, and the
// archives that the list's rows come from, taken or not.
struct TakenRows {
  std::vector<const Row*> rows;
  std::vector<size_t> numbers;
  std::set<std::string> listedArchives;
};

// Whether extraction writes an entry of this name: not empty, ".", "..", nor holding "/", "\"
// or a zero byte.
bool IsSafeEntryName(const std::string& name);

// Writes each taken row's file into the folder, in list order, reading its block from the
// row's archive at its entry's startOffset; each archive is opened once and stays open, with its
// index, until the run ends. options.allFiles is not consulted; PassedOver::row is the
// row's number in the list.
// Guarantees:
// - Reads an archive only under its shared lock: one that another program holds
//   exclusively (a rewrite) throws Error "P is in use by another program" at once.
// - Reads a block only through a row that the archive still holds: each archive's index
//   is read when it is opened; a row it no longer matches (rewritten since it was listed)
//   throws ArchiveChanged before anything is written for that row. The index entry
//   locates the block; where the block header found there disagrees with it, the block
//   header's packedSize, originalSize and method are followed (verify reports the
//   disagreement).
// - Writes only files directly inside the folder: a Name that is empty, "." or "..", or
//   holds "/", "\" or a zero byte is passed over (Reason::UnsafeName). This check comes
//   after the block header has been read and the block found inside the file, so even a
//   passed-over row needs such a block.
// - Writes each file under its entry's name converted from Windows-1252 to the locale's
//   character set (core/LocaleNames.h), so a round trip through add gives the same bytes; a
//   name with a character the locale cannot write is passed over (Reason::NoLocaleForm).
// - Writes nowhere but the folder: it is opened once, when the first row with a safe
//   Name comes (a link there is followed then, as the user chose it), and from then on
//   everything, the run's own folder included, is reached through that descriptor and
//   never through the folder's path again. Moving the folder, or putting a link or another
//   folder in its place or on its path, cannot lead a file elsewhere: the files go on
//   landing in the folder as it was opened.
// - Never writes through a link, nor into a file that exists. Each file is made whole in
//   a folder of the run's own inside the folder (".gzp-extract-PID-N", mode 0700, removed
//   at the end), then renamed to the entry's name; in a long run (below) a file is made
//   whole without a name in the folder where its file system can (O_TMPFILE) and then
//   linked to a free name, or linked in the run's own folder and renamed over what it
//   replaces. What that name already names is looked at without following links. A
//   folder, FIFO, socket or device is passed over (Reason::NotAFile). A regular file or a
//   symbolic link, dangling or not, is passed over without overwrite (Reason::FileExists);
//   with overwrite it is replaced itself, so a link's target and a hard link's other names
//   keep their contents. A name that another program takes between the look and the
//   rename is passed over (Reason::FileExists) and keeps what it got, where the file
//   system can tell (RENAME_NOREPLACE; a link to a name never replaces).
// - Never leaves a partial file: on any failure or stop the new file is removed and the
//   file of the entry's name is as it was. A file that replaces another is synced before
//   the rename, so after a crash the name holds the old contents or the new; a new name
//   is not synced.
// - Never replaces an archive of the list (listedArchives), whatever the overwrite
//   flag (Reason::IsAnArchive): an entry named like its own archive would otherwise
//   destroy it. A name is such an archive when it is the same file (a hard link too), or
//   the very link by which the list's path reaches the archive; any other link leading to
//   an archive is replaced itself, and the archive keeps its contents.
// - Never invents bytes and never allocates more than the archive can justify: a stored
//   block whose originalSize exceeds its payload, or a compressed one whose originalSize
//   exceeds what its stream can expand to, throws "Read beyond end of file"; a negative
//   originalSize or a packedSize below 16 throws "Range check error".
// stop is honoured before each row and before each file takes its name: Interrupted is thrown. A
// failure to make, write, sync or rename a file throws IoError "NAME: message", NAME being the
// entry's; one of the folder itself (missing, not writable) throws the system's message alone. An
// empty folder text throws Error "No folder to extract to" before anything is read. A failure
// throws and ends the run at that row; files written before it stay. A crash or a kill leaves at
// most a file in the run's own folder, never a partial file under an entry's name. A replaced file
// has the permissions of a new one.
// Runs of 16 rows or more make the files ahead on one thread per core, at most eight per
// thread past the row whose turn it is, each made whole as above; the rows still take
// their names one by one in list order, with every check above made at that turn, so all
// of the above holds as it does on one thread; a row whose turn comes before a worker
// began it is made on the run's own thread. A row that fails or a stop discards what was
// made ahead of it, and so does a row passed over (its block's failures included). Such a
// run opens the folder when it starts rather than at the first row with a safe name, and
// makes its own one then only where unnamed files cannot be made.
// Memory: the indexes, and per thread (the run's own and each worker) 1 MiB of payload and
// the decoder's two buffers of about 1 MiB: a block is read, decoded and written in parts.
// With 15 cores that is at most about 50 MiB.
// progress, if given, is called after each taken row with the originalSize of the taken
// rows handled so far and of all taken rows, and the next row's entry name.
// Adds to report as the run goes, so that when a failure ends the run the caller still knows
// which rows were written and which were passed over before it.
void ExtractRows(const TakenRows& taken, const ExtractOptions& options, ExtractReport& report,
                 const StopRequest& stop, const ProgressFn& progress = {});

// One entry to extract: the archive (its path as given) and the entry chosen in it.
struct EntryToExtract {
  std::string archive;
  ChosenEntry entry;
};

// The same run without a window: the entries in the order given, each checked against
// its archive's index as it is now (ArchiveChanged unless the index holds the entry at
// its position), with every guarantee above, the archives of entries being the list;
// options.allFiles is not consulted, and PassedOver::row is the position in entries. Adds to
// report as the run goes; progress counts originalSize.
void ExtractEntries(const std::vector<EntryToExtract>& entries, const ExtractOptions& options,
                    ExtractReport& report, const StopRequest& stop,
                    const ProgressFn& progress = {});

}  // namespace quarvel
