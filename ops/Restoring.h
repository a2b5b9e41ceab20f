// Putting removed blocks back into an archive. Before a change removes blocks, their bytes
// are kept, byte for byte, in a private temporary file; putting them back appends them to
// the archive as they were, never compressed again, in one crash-safe rewrite.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/Error.h"
#include "core/File.h"
#include "core/Format.h"

namespace quarvel {

// The blocks of some entries of an archive, copied byte for byte into a temporary file that
// only this process can reach: it is created with mode 0600 and its name is removed at once,
// so it disappears with the last copy of this object or with the process, a crash included.
class KeptBlocks {
 public:
  // Copies the block of each entry, [startOffset, startOffset + packedSize), from archive
  // into a new file in folder. Entries that share bytes are each kept whole. A block that
  // does not lie inside archive, or a failing read or write, throws; nothing is kept then.
  static KeptBlocks Keep(File& archive, const std::vector<IndexEntry>& entries,
                         const std::string& folder);

  // The entries as the archive held them, their startOffset the old one.
  const std::vector<IndexEntry>& Entries() const { return entries_; }
  // Where the block of Entries()[i] begins in the kept file.
  int64_t KeptAt(size_t i) const { return keptAt_[i]; }
  int64_t Bytes() const;
  File& Store() { return store_; }

 private:
  KeptBlocks(File store, std::vector<IndexEntry> entries, std::vector<int64_t> keptAt);
  File store_;
  std::vector<IndexEntry> entries_;
  std::vector<int64_t> keptAt_;
};

// The archive is no longer as the change to be undone left it: another program has changed it.
class NoLongerUndoable : public Error {
 public:
  explicit NoLongerUndoable(const std::string& archive);
};

struct RestoreResult {
  bool badSignature = false;      // the archive's signature is wrong; nothing was done
  size_t restored = 0;            // entries put back
  size_t dropped = 0;             // entries left out
  std::vector<IndexEntry> index;  // the archive's index after, read under its lock
};

// Appends the kept blocks to the archive at path, byte for byte, after the end of the file,
// then an index of the archive's entries followed by the kept ones (at their new places), and
// switches the header to it; no old byte moves. dropped, empty or one flag per entry of
// expected, leaves entries out of that index (the new entries of a replace): their blocks stay
// in the file as unused bytes, so the switch alone drops them and puts the kept ones back. Under
// the exclusive lock, like an appending add, and as crash-safe: at every instant the file is the
// old archive or the new one. Fails with nothing written:
// - another program's lock ("P is in use by another program");
// - an index other than expected, every field compared (NoLongerUndoable);
// - a result that would reach 2 GiB.
// A read or write failure before the header switch puts the header back and cuts the file to
// its old size: the archive is byte for byte as it was (if the disk fails that too, the header
// still names a whole index). A wrong signature returns badSignature with nothing written.
RestoreResult RestoreBlocks(const std::string& path, const std::vector<IndexEntry>& expected,
                            KeptBlocks& kept, const std::vector<bool>& dropped = {});

}  // namespace quarvel
