// Machinery shared by the two commands that rewrite an archive in place, Add and
// Delete. Both keep one promise: at every instant the archive header points at an
// index whose entries each name an intact copy of their block, so the file on disk is
// the old archive or the new one in content, whether a write fails, the process is
// killed or the power goes. The 8-byte header write is the atomic switch between two
// indexes; Sync() orders the writes around it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/File.h"
#include "core/Format.h"

namespace quarvel {

// What the last rewrite of this process did to its archive. Reset when a rewrite
// opens its archive; the benchmark and the tests read it.
struct RewriteStats {
  uint64_t writes = 0;        // writes, reservations and truncations
  uint64_t bytesWritten = 0;  // bytes handed to the writes
  uint64_t syncs = 0;
  uint64_t indexSwitches = 0;  // header writes
};
const RewriteStats& LastRewriteStats();

// One change an ArchiveWriter made to its file. position is where it wrote or reserved
// from, or the size it cut the file to; data is the bytes written (Write only); size is
// the number of bytes written or reserved.
struct RewriteStep {
  enum class Kind { Write, Truncate, Sync, Reserve };
  Kind kind = Kind::Write;
  int64_t position = 0;
  const uint8_t* data = nullptr;
  size_t size = 0;
};
// Test seam: when set, sees every step an ArchiveWriter completes, right after it, so a
// test can replay what the disk may hold after a power loss (unsynced steps lost or not).
std::function<void(const RewriteStep&)>& RewriteObserver();

// Sizes that trade memory and syncs against each other. Process-wide so that tests can
// make them small enough for a few kilobytes of fixture to take many steps.
struct RewriteTuning {
  int64_t batchBytes = int64_t{64} << 20;  // block bytes moved between two index switches
  int64_t chunkBytes = int64_t{1} << 20;   // bytes held in memory while a block is copied
};
RewriteTuning& Tuning();

// An archive opened for reading and writing with its header and index read.
struct OpenedArchive {
  File file;
  ArchiveHeader header;
  IndexHeader indexHeader;
  std::vector<IndexEntry> entries;
  int64_t size = 0;  // of the file when it was opened
};

// Opens path for reading and writing (an open failure throws IoError), takes the exclusive
// lock (another program's lock throws Error "P is in use by another program") and reads the
// archive header and the whole index. A wrong signature closes the file and gives nullopt.
// A negative entryCount throws "Range check error". Nothing is written.
std::optional<OpenedArchive> OpenForRewrite(const std::string& path);

// Reads the header, the index and the size of archive.file again, after a rewrite of it
// under the same lock.
void RereadArchive(OpenedArchive& archive);

// The offset as the archive stores it; throws Error when it is 2 GiB or more.
int32_t ArchiveOffset(int64_t position);

// Writes to one archive, counting into LastRewriteStats(). Every write names its
// position, so the file position never matters between two of them.
class ArchiveWriter {
 public:
  explicit ArchiveWriter(File& file) : file_(file) {}

  void WriteAt(int64_t position, const uint8_t* data, size_t n);
  void WriteAt(int64_t position, const std::vector<uint8_t>& bytes) {
    WriteAt(position, bytes.data(), bytes.size());
  }
  // The atomic switch: writes the 8-byte archive header pointing at the index at indexOffset.
  void PointHeaderAt(int32_t signature, int64_t indexOffset);
  // The switch between two whole indexes: everything written before reaches the device,
  // then the header pointing at indexOffset does.
  void SyncAndPointHeaderAt(int32_t signature, int64_t indexOffset);
  void TruncateAt(int64_t size);
  // Reserves room on the device for [position, position + n), so that writes there cannot
  // find the disk full; the file grows to the end of the range. Does nothing where the file
  // system cannot reserve.
  void Reserve(int64_t position, int64_t n);
  void Sync();
  // Copies n bytes from one place of the archive to another, at most
  // Tuning().chunkBytes at a time. The two ranges must not overlap.
  void Copy(int64_t from, int64_t to, int64_t n);

  File& ArchiveFile() { return file_; }

 private:
  File& file_;
  std::vector<uint8_t> buffer_;
};

// The header back to the old index and the file back to its old length, each step only after
// the one before it succeeded, so that a failing disk stops on a whole archive; a failure is
// swallowed, the header then naming the old index or the new one, both whole.
void PutBackOldArchive(ArchiveWriter& writer, const OpenedArchive& archive) noexcept;

// True when an old block ends beyond the start of the index, so that writing over the index
// could damage it. A block is never shorter than its 16-byte header.
bool HasBlocksBeyondIndex(const OpenedArchive& archive);

}  // namespace quarvel
