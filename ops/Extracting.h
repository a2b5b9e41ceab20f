// Extraction: the rows of the list written to loose files in a folder.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "ops/Progress.h"
#include "ops/Window.h"

namespace quarvel {

struct ExtractOptions {
  std::string folder;     // used as typed
  bool allFiles = false;  // otherwise the selected rows only
  bool overwrite = false;
};

struct PassedOver {
  enum class Reason { FileExists, UnsafeName, IsAnArchive };
  size_t row = 0;
  std::string name;
  Reason reason = Reason::FileExists;
};

struct ExtractReport {
  size_t written = 0;
  std::vector<PassedOver> passedOver;
};

// Visits the rows in list order and writes each taken one into the folder, reading its
// block from the row's FullSourcePath at its Startpos; one archive is open at a time.
// Guarantees:
// - Reads an archive only under its shared lock: one that another program holds
//   exclusively (a rewrite) throws Error "P is in use by another program" at once.
// - Reads a block only through a row that the archive still holds: each archive's index
//   is read when it is opened; a row it no longer matches (rewritten since it was listed)
//   throws ArchiveChanged, and a block header that disagrees with its index entry throws
//   Error naming the archive, before anything is written for that row.
// - Writes only files directly inside the folder: a Name that is empty, "." or "..", or
//   holds "/", "\" or a zero byte is passed over (Reason::UnsafeName), as is an
//   existing file when overwrite is off (Reason::FileExists); all after the block has
//   been read, so a passed-over row still needs a readable block.
// - Never replaces an archive that a row of the list is read from, whatever the overwrite
//   flag (Reason::IsAnArchive): an entry named like its own archive would otherwise
//   destroy it.
// - Never invents bytes and never allocates more than the archive can justify: a stored
//   block whose originalSize exceeds its payload, or a compressed one whose originalSize
//   exceeds what its stream can expand to, throws "Read beyond end of file"; a negative
//   originalSize or a packedSize below 16 throws "Range check error".
// - A file's contents are made before it is created, so a damaged block leaves an
//   existing file of that name untouched.
// An empty folder text throws Error "No folder to extract to" before anything is read.
// A failure throws and ends the run at that row; files written before it stay.
// progress, if given, is called after each taken row with the Size texts of the taken
// rows handled so far and of all taken rows.
ExtractReport ExtractRows(const Window& window, const ExtractOptions& options,
                          const ProgressFn& progress = {});

// As above, but adds to report as the run goes, so that when a failure ends the run the
// caller still knows which rows were written and which were passed over before it.
void ExtractRows(const Window& window, const ExtractOptions& options, ExtractReport& report,
                 const ProgressFn& progress = {});

}  // namespace quarvel
