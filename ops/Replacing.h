// Replacing entries with files of the same names. The result is byte for byte what deleting
// those entries and then adding the files gives, but in one command under one lock, so at
// no moment are the old entries gone and the new ones missing.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "core/Error.h"
#include "core/File.h"
#include "core/Format.h"
#include "ops/Adding.h"
#include "ops/Job.h"

namespace quarvel {

struct ReplaceResult {
  bool badSignature = false;      // the archive's signature is wrong; nothing was done
  size_t replaced = 0;            // entries removed
  size_t added = 0;               // files
  std::vector<IndexEntry> index;  // the archive's index after the replace, read under its lock
};

// Two of the files to replace with would be stored under the same name, so nothing says which of
// them is to stay. First() and Second() are their paths as given, in the order given.
class SameNameFiles : public Error {
 public:
  SameNameFiles(std::string first, std::string second);
  const std::string& First() const noexcept { return first_; }
  const std::string& Second() const noexcept { return second_; }

 private:
  std::string first_;
  std::string second_;
};

// Given, under the replace's lock and before its first write, the archive and the entries the
// replace is to remove (none when no entry has a file's name), so that their blocks can be kept.
using KeepRemovedFn = std::function<void(File& archive, const std::vector<IndexEntry>& removed)>;

// Adds the files to the archive at path as AddFiles does, and removes every entry whose
// name is, ASCII letter case ignored, the name under which one of the files is stored. The
// result is the archive that DeleteEntries of those entries and then AddFiles of the files
// would give. With no such entry this is AddFiles. Otherwise it takes two steps under the
// exclusive lock. First the files' blocks and an index of the kept entries and the files
// go after the end of the file, and the header switches to them; this is crash-safe as an
// add (the old archive or the new one). Then the archive is compacted as a delete compacts
// it; this is crash-safe as a delete, and the content stays the new one. A failure of the
// first step leaves the archive byte for byte as it was. A failure of the second leaves the
// new archive, not compacted, and throws Error saying so with the cause. Two files of the same
// name (ASCII letter case ignored) throw SameNameFiles before the archive is opened. Touches no
// window. In the index after, the files' entries are the last ones, in the order given. keep, when
// given, is called once the archive is open and checked; a throw from it ends the replace with
// nothing written.
ReplaceResult ReplaceFiles(const std::string& path, const std::vector<std::string>& files,
                           const LevelFn& level, const StopRequest& stop,
                           const ProgressFn& progress = {}, size_t jobs = 0,
                           FileDates dates = FileDates::Zero, const KeepRemovedFn& keep = {});

}  // namespace quarvel
