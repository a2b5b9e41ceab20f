// Exact-size file access. Every failure is thrown as IoError with the user-facing
// message; a read that delivers fewer bytes than asked for is a failure.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace quarvel {

enum class OpenMode { ReadOnly, ReadWrite };

// Advisory locks (flock): readers share one, a rewrite holds the only one.
enum class LockKind { Shared, Exclusive };

// One state of a file as fstat reports it: which file it is, its size, its names and when
// its contents and its attributes last changed. A writer that keeps the size still moves
// the times, as far as the file system's clock can tell two moments apart; a file renamed
// over one of its names, or a name removed, lowers its count of names at once.
struct FileStamp {
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t links = 0;
  int64_t size = 0;
  int64_t modifiedSeconds = 0;
  long modifiedNanoseconds = 0;
  int64_t changedSeconds = 0;
  long changedNanoseconds = 0;

  bool operator==(const FileStamp&) const = default;
};

// Which file an open file or a name is, whatever path led to it.
// The state of the file that path leads to (links followed), or nullopt when nothing is there
// or it cannot be looked at.
std::optional<FileStamp> StampOfPath(const std::string& path);

// True when path leads to a folder (links followed).
bool IsFolder(const std::string& path);

struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// One open file (RAII). Opening takes no lock, so other programs keep read and write
// access; Lock() takes an advisory one. Positions are byte offsets from the start.
class File {
 public:
  // Opens an existing regular file. Opening never waits on a FIFO or a device: a
  // folder is refused with "File access denied", any other file that is not regular
  // with "P is not a regular file".
  static File Open(const std::string& path, OpenMode mode);
  // As Open for reading, and gives the file's stamp from the one fstat that checks it.
  static File OpenStamped(const std::string& path, FileStamp& stamp);
  // Creates the file, or empties an existing one; open for reading and writing.
  static File Create(const std::string& path);
  // As Create, but takes the exclusive lock before an existing file is emptied, and
  // refuses what Open refuses, so that neither a file in use nor a FIFO is touched.
  static File CreateLocked(const std::string& path);
  // Creates the file `name` in the open folder folderFd, for writing only. It fails when
  // anything of that name exists and never follows a link (O_EXCL, O_NOFOLLOW); EEXIST and
  // every other failure throw IoError. Path() of the result gives shownPath.
  static File CreateNewAt(int folderFd, const std::string& name, std::string shownPath);
  // Creates a file without a name in the open folder folderFd, for writing only (O_TMPFILE):
  // nothing of it is seen, nor left after a crash, until LinkAt names it. Nothing when the
  // file system cannot make one, or /proc is missing to name it; other failures throw.
  static std::optional<File> TryCreateUnnamedAt(int folderFd, std::string shownPath);
  // Gives a file made by TryCreateUnnamedAt the name `name` in the open folder folderFd,
  // where nothing has that name: false, and nothing named, when something has. Other
  // failures throw IoError.
  bool LinkAt(int folderFd, const std::string& name) const;
  // Flushes the entries of the open folder folderFd to the device (fsync), so that a file
  // created or renamed in it keeps its name after a crash; a failure names shownPath.
  // Counts as a sync of the fault seam. A no-op where the file system cannot sync a folder.
  static void SyncFolder(int folderFd, const std::string& shownPath);

  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  // A negative position fails (the system's EINVAL).
  void Seek(int64_t position);
  int64_t Position() const { return position_; }
  int64_t Size() const;
  FileStamp Stamp() const;
  // The permission bits; SetMode changes them (fchmod).
  uint32_t Mode() const;
  void SetMode(uint32_t mode);

  // Reads exactly n bytes or throws "Read beyond end of file".
  void Read(void* dst, size_t n);
  // Reads exactly n bytes at offset or throws as Read does, leaving the position alone:
  // threads may read one open file at once this way. Counts as a read of the fault seam.
  void ReadAt(int64_t offset, void* dst, size_t n) const;
  // Reads up to n bytes; fewer only at the end of the file. Returns how many.
  size_t ReadUpTo(void* dst, size_t n);
  // Writes exactly n bytes or throws ("Disk full" when the device is full).
  void Write(const void* src, size_t n);
  // Cuts the file off at the current position.
  void Truncate();
  // Flushes written data to the device (fsync). Counts as a sync of the fault seam.
  void Sync();
  // Makes the device hold room for the bytes [offset, offset + length), so that later
  // writes there cannot run out of space; the file grows to offset + length when it is
  // shorter. Counts as a write of the fault seam. A no-op where the file system cannot
  // reserve room.
  void Reserve(int64_t offset, int64_t length);
  // Takes the lock for as long as the file stays open, without waiting: a conflicting
  // lock of another open file (of any program) throws Error "P is in use by another
  // program", P being the path as given.
  void Lock(LockKind kind);
  void Close();

  bool IsOpen() const { return fd_ >= 0; }
  // The descriptor, for system calls this class does not wrap; it stays the File's.
  int Descriptor() const { return fd_; }
  FileIdentity Identity() const;
  const std::string& Path() const { return path_; }

 private:
  File(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  bool ReadFromReadAhead(void* dst, size_t n);
  // Up to n bytes at the position, fewer only at the end of the file.
  size_t ReadUntilEnd(void* dst, size_t n);
  void DropReadAhead() { aheadLength_ = 0; }

  int fd_ = -1;
  int64_t position_ = 0;
  std::string path_;
  // Small sequential reads (index entries) are served from one larger read, since listing
  // 100,000 entries would otherwise cost 200,000 system calls. Every write discards it.
  std::unique_ptr<uint8_t[]> ahead_;
  int64_t aheadStart_ = 0;
  size_t aheadLength_ = 0;
};

// Test seam: injects faults into every File of the process; a failure it injects names
// the file as a real one does. Read() and ReadUpTo() calls
// count as reads; Write() and Truncate() calls count as writes; Sync() and SyncFolder()
// calls count as syncs. The counts run even without a plan, and Set() restarts them, so
// the first read, write or sync after it is number 1. Clear() ends the plan. Counting is
// thread-safe; Set() and Clear() must be called from one thread.
//
// The planned action decides what happens at the planned read or write:
// - Fail throws IoError(IoMessageForErrno(errnoValue), errnoValue) before the file is
//   touched. Only that one read or write fails.
// - Stop acts as if the machine had stopped there: that write and every later write and
//   truncation of every file are silently dropped, and Sync() does nothing. Positions
//   still advance as if the bytes had been written.
// - Call runs `call` right before the planned write, which then goes ahead. Tests use it
//   for something that happens while a file is being written.
// failSyncAt makes that sync throw IoError(errnoValue) without syncing. callAtRead runs
// `call` right before that read, which then goes ahead, on the thread that reads: tests
// use it for a file that changes while it is being read.
struct FaultPlan {
  enum class Action {
    Fail,  // the operation throws IoError(errnoValue)
    Stop,  // this and every later write or truncation is silently dropped (a crash)
    Call,  // call() runs, then the write goes ahead
  };
  long failReadAt = 0;  // 0: never
  long writeAt = 0;     // 0: never
  Action writeAction = Action::Fail;
  int errnoValue = ENOSPC;  // what Fail throws; "Disk full"
  void (*call)() = nullptr;
  long failSyncAt = 0;  // 0: never
  long callAtRead = 0;  // 0: never
};

namespace faults {
void Set(const FaultPlan& plan);
void Clear();
long ReadsSoFar();
long WritesSoFar();
long SyncsSoFar();
}  // namespace faults

}  // namespace quarvel
