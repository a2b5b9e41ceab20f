// Adding files to an archive. It is rewritten in place, crash-safely: at every moment the
// file on disk is the old archive or the new one.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "ops/Job.h"
#include "ops/Rewrite.h"

namespace quarvel {

// The compression level for the next file: 0 to 2 compress, 3 stores.
using LevelFn = std::function<int()>;

// The fileDate of the added entries: 0, as the window writes them, or each file's modification
// time in local time as MS-DOS stores it (DosDateOfTime, core/Row.h).
enum class FileDates { Zero, FromFiles };

struct AddResult {
  bool badSignature = false;      // the archive's signature is wrong; nothing was done
  size_t added = 0;               // files
  std::vector<IndexEntry> index;  // the archive's index after the add, as written under its lock
};

// Appends the files to the archive at path: one block per file where the old index began
// and the new index after them; when an old block reaches past the start of the index, the
// new blocks and index go after the end of the file instead and no old byte moves. level is
// asked for each file, in order, right before the file is handed on to be read: 0 to 2
// compress, and the file is stored when the stream is not shorter; 3 stores without
// compressing. A wrong signature returns badSignature with nothing written. Failures:
// - The archive is held under the exclusive lock: another program's lock fails with
//   nothing written.
// - Every chosen file is named, opened and sized before the first write. A missing or
//   unreadable file, one that is not a regular file (a FIFO, a device:
//   "P is not a regular file"), or a file name of more than 254 bytes or holding "\\"
//   (named in the message) fails with nothing written. A file is stored under its file name
//   converted from the locale's character set to Windows-1252 (core/LocaleNames.h); a name
//   with a character the code page lacks fails, naming that character, with nothing written.
// - A file is read to its end, whatever size it reports. One that changes between its
//   sizing and the end of its last read fails ("P changed while it was being added", P the
//   path as given): its size, modification or change time (fstat) differs, or another
//   file has its name by then, also when it keeps its size.
// - stop is honoured before each file written at its turn, before each batch of smaller
//   files and before the index: the old archive is put back and Interrupted is thrown.
// - A later read or write failure, up to the switch to the new index, puts the old bytes
//   back, so the archive is byte for byte as before. Should the disk fail the undo too, the
//   archive is still the old one or the new one.
// - A failure of the final cut leaves the new archive with the copy of the old index
//   after it.
// - A crash at any instant leaves the old archive or the new one.
// The archive itself, chosen under any of its names, is added as it was before the
// command.
//
// The files are sized, read and compressed on jobs threads (0 means one per core) while
// this thread writes their blocks in the chosen order, so the archive is byte for byte the
// one a single thread makes. The files are sized on a few of the threads while the others
// read the files sized so far. Each file is opened once, when it is sized, and read through
// that descriptor; only beyond the process's limit of open files is a file opened again at
// its read, and it must then still be the file sized. Files of 4 MiB or more are streamed
// at their turn: read in chunks of 1 MiB, coded on all jobs threads and written as the
// stream comes. When compressing such a file does not pay, it is read again and stored over
// the stream. Smaller files are read whole on threads ahead of the writer, in batches of
// consecutive files (up to 128 files, 256 KiB beyond the first) written in one piece; beyond
// the batch being written at most 16 MiB of file bytes and streams are in flight.
// The files' dates are taken as they are sized.
AddResult AddFiles(const std::string& path, const std::vector<std::string>& files,
                   const LevelFn& level, const StopRequest& stop, const ProgressFn& progress = {},
                   size_t jobs = 0, FileDates dates = FileDates::Zero);

// For a replace: appends the files after the end of the archive opened for its rewrite,
// followed by a new index that holds the entries not dropped (one flag per index entry) and
// then the files. Only the header switch makes them count, so a failure or a crash leaves
// the old archive or the new one, and a failure puts the old bytes back. The archive stays
// open and locked; archive is not read again.
void AppendFilesDropping(OpenedArchive& archive, const std::vector<std::string>& files,
                         const std::vector<bool>& dropped, const LevelFn& level,
                         const StopRequest& stop, const ProgressFn& progress = {}, size_t jobs = 0,
                         FileDates dates = FileDates::Zero);

}  // namespace quarvel
