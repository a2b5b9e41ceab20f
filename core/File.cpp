#include "core/File.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <limits>
#include <utility>

#include "core/Error.h"

namespace quarvel {

// ---------------------------------------------------------------------------
// Fault seam
// ---------------------------------------------------------------------------

namespace {

// The counts are atomic because an add reads its chosen files on several threads.
struct FaultState {
  std::atomic<bool> planned{false};  // without a plan, testing this flag is all it costs
  FaultPlan plan;                    // read only once planned is seen set
  std::atomic<long> reads{0};
  std::atomic<long> writes{0};
  std::atomic<long> syncs{0};
  std::atomic<bool> stopped{false};  // set by a Stop fault; from then on the disk stays as it is
};

// Constant-initialised, so no start-up order or guard variable is involved.
constinit FaultState gFaultState;

FaultState& Faults() {
  return gFaultState;
}

// Counts one read; throws when the plan fails this one.
void CountRead(const std::string& path) {
  FaultState& s = Faults();
  const long read = s.reads.fetch_add(1) + 1;
  if (!s.planned.load(std::memory_order_acquire)) return;
  if (read == s.plan.callAtRead && s.plan.call != nullptr) s.plan.call();
  if (read == s.plan.failReadAt) ThrowIoError(s.plan.errnoValue, path);
}

// Counts one sync; throws when the plan fails this one.
void CountSync(const std::string& path) {
  FaultState& s = Faults();
  const long sync = s.syncs.fetch_add(1) + 1;
  if (s.planned.load(std::memory_order_acquire) && sync == s.plan.failSyncAt) {
    ThrowIoError(s.plan.errnoValue, path);
  }
}

// Counts one write or truncation. Returns false when it must be dropped silently.
bool CountWrite(const std::string& path) {
  FaultState& s = Faults();
  const long write = s.writes.fetch_add(1) + 1;
  if (!s.planned.load(std::memory_order_acquire)) return true;
  if (write == s.plan.writeAt) {
    switch (s.plan.writeAction) {
      case FaultPlan::Action::Fail:
        ThrowIoError(s.plan.errnoValue, path);
      case FaultPlan::Action::Stop:
        s.stopped = true;
        break;
      case FaultPlan::Action::Call:
        if (s.plan.call != nullptr) s.plan.call();
        break;
    }
  }
  return !s.stopped;
}

bool WritesStopped() {
  const FaultState& s = Faults();
  return s.planned.load(std::memory_order_acquire) && s.stopped;
}

}  // namespace

namespace faults {

void Set(const FaultPlan& plan) {
  FaultState& s = Faults();
  s.planned = false;
  s.plan = plan;
  s.reads = 0;
  s.writes = 0;
  s.syncs = 0;
  s.stopped = false;
  s.planned.store(true, std::memory_order_release);
}

void Clear() {
  FaultState& s = Faults();
  s.planned = false;
  s.stopped = false;
}

long ReadsSoFar() {
  return Faults().reads;
}
long WritesSoFar() {
  return Faults().writes;
}
long SyncsSoFar() {
  return Faults().syncs;
}

}  // namespace faults

// ---------------------------------------------------------------------------
// Opening
// ---------------------------------------------------------------------------

namespace {

// The folder part of path, or "" when the path names no folder.
std::string ParentOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return {};
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The message of a failed open: a missing folder on the way is a bad name, not a
// missing file.
[[noreturn]] void ThrowOpenError(const std::string& path, int err) {
  if (err == ENOENT) {
    const std::string parent = ParentOf(path);
    if (!parent.empty() && !IsFolder(parent)) err = ENOTDIR;
  }
  if (err == EINVAL) throw IoError(std::string(msg::kInvalidFilename), err, path);
  ThrowIoError(err, path);
}

int OpenDescriptor(const std::string& path, int flags) {
  for (;;) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    if (errno != EINTR) ThrowOpenError(path, errno);
  }
}

// open() may succeed on a folder, so the descriptor is checked and a folder refused.
void RefuseFolder(int fd, const std::string& path) {
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    ThrowIoError(EISDIR, path);
  }
}

// A FIFO, socket or device could block a read for ever or deliver endless bytes, so only
// regular files are accepted. Callers open with O_NONBLOCK because opening a FIFO would
// otherwise wait for a writer; the flag does not affect a regular file's reads and writes.
struct stat RefuseNonRegular(int fd, const std::string& path) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    ThrowIoError(err, path);
  }
  if (S_ISREG(st.st_mode)) return st;
  ::close(fd);
  if (S_ISDIR(st.st_mode)) ThrowIoError(EISDIR, path);
  throw IoError(path + " is not a regular file", 0, path);
}

FileStamp StampOf(const struct stat& st) {
  return FileStamp{static_cast<uint64_t>(st.st_dev),
                   static_cast<uint64_t>(st.st_ino),
                   static_cast<uint64_t>(st.st_nlink),
                   st.st_size,
                   st.st_mtim.tv_sec,
                   st.st_mtim.tv_nsec,
                   st.st_ctim.tv_sec,
                   st.st_ctim.tv_nsec};
}

}  // namespace

bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<FileStamp> StampOfPath(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return StampOf(st);
}

File File::Open(const std::string& path, OpenMode mode) {
  const int access = mode == OpenMode::ReadOnly ? O_RDONLY : O_RDWR;
  const int fd = OpenDescriptor(path, access | O_NONBLOCK);
  RefuseNonRegular(fd, path);
  return File(fd, path);
}

File File::OpenStamped(const std::string& path, FileStamp& stamp) {
  const int fd = OpenDescriptor(path, O_RDONLY | O_NONBLOCK);
  stamp = StampOf(RefuseNonRegular(fd, path));
  return File(fd, path);
}

File File::Create(const std::string& path) {
  const int fd = OpenDescriptor(path, O_RDWR | O_CREAT | O_TRUNC);
  RefuseFolder(fd, path);
  return File(fd, path);
}

File File::CreateLocked(const std::string& path) {
  const int fd = OpenDescriptor(path, O_RDWR | O_CREAT | O_NONBLOCK);
  RefuseNonRegular(fd, path);
  File file(fd, path);
  file.Lock(LockKind::Exclusive);
  file.Truncate();
  return file;
}

File File::CreateNewAt(int folderFd, const std::string& name, std::string shownPath) {
  constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  for (;;) {
    const int fd = ::openat(folderFd, name.c_str(), kFlags, 0666);
    if (fd >= 0) return File(fd, std::move(shownPath));
    if (errno != EINTR) ThrowIoError(errno, shownPath);
  }
}

std::optional<File> File::TryCreateUnnamedAt(int folderFd, std::string shownPath) {
  // LinkAt names such a file through /proc: without it, one could not be named.
  static const bool canLink = ::access("/proc/self/fd", F_OK) == 0;
  if (!canLink) return std::nullopt;
  for (;;) {
    const int fd = ::openat(folderFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd >= 0) return File(fd, std::move(shownPath));
    if (errno == EOPNOTSUPP || errno == EISDIR) return std::nullopt;
    if (errno != EINTR) ThrowIoError(errno, shownPath);
  }
}

bool File::LinkAt(int folderFd, const std::string& name) const {
  // Through the descriptor's name in /proc, which any user may link (AT_EMPTY_PATH needs a
  // privilege).
  const std::string self = "/proc/self/fd/" + std::to_string(fd_);
  if (::linkat(AT_FDCWD, self.c_str(), folderFd, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
    return true;
  }
  if (errno == EEXIST) return false;
  ThrowIoError(errno, path_);
}

void File::SyncFolder(int folderFd, const std::string& shownPath) {
  CountSync(shownPath);
  if (WritesStopped()) return;
  while (::fsync(folderFd) != 0) {
    // Some file systems cannot sync a folder; their names reach the device as they do.
    if (errno == EINVAL || errno == EROFS) return;
    if (errno != EINTR) ThrowIoError(errno, shownPath);
  }
}

File::File(File&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      position_(std::exchange(other.position_, 0)),
      path_(std::move(other.path_)),
      ahead_(std::move(other.ahead_)),
      aheadStart_(other.aheadStart_),
      aheadLength_(std::exchange(other.aheadLength_, 0)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    position_ = std::exchange(other.position_, 0);
    path_ = std::move(other.path_);
    ahead_ = std::move(other.ahead_);
    aheadStart_ = other.aheadStart_;
    aheadLength_ = std::exchange(other.aheadLength_, 0);
  }
  return *this;
}

File::~File() {
  if (fd_ >= 0) ::close(fd_);
}

void File::Close() {
  if (fd_ < 0) return;
  const int fd = std::exchange(fd_, -1);
  // After close() fails the descriptor is gone all the same; retrying could close
  // a descriptor that another open has reused.
  if (::close(fd) != 0 && errno != EINTR) ThrowIoError(errno, path_);
}

// ---------------------------------------------------------------------------
// Positions and sizes
// ---------------------------------------------------------------------------

void File::Seek(int64_t position) {
  if (position < 0) ThrowIoError(EINVAL, path_);
  position_ = position;
}

FileIdentity File::Identity() const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) ThrowIoError(errno, path_);
  return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

int64_t File::Size() const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) ThrowIoError(errno, path_);
  return st.st_size;
}

FileStamp File::Stamp() const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) ThrowIoError(errno, path_);
  return StampOf(st);
}

uint32_t File::Mode() const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) ThrowIoError(errno, path_);
  return static_cast<uint32_t>(st.st_mode & 07777);
}

void File::SetMode(uint32_t mode) {
  while (::fchmod(fd_, static_cast<mode_t>(mode)) != 0) {
    if (errno != EINTR) ThrowIoError(errno, path_);
  }
}

// ---------------------------------------------------------------------------
// Transfers. pread and pwrite at position_ keep the position exact even when the
// fault seam drops a write.
// ---------------------------------------------------------------------------

namespace {
constexpr size_t kSmallRead = 512;
constexpr size_t kReadAheadSize = 64 * 1024;
}  // namespace

// Copies n bytes at the position from the read-ahead buffer, refilling it once if needed,
// and returns true. Returns false when the buffer cannot hold them, as near the end of the
// file; the exact read then decides.
bool File::ReadFromReadAhead(void* dst, size_t n) {
  const auto inAhead = [&] {
    return position_ >= aheadStart_ &&
           position_ + static_cast<int64_t>(n) <= aheadStart_ + static_cast<int64_t>(aheadLength_);
  };
  if (!inAhead()) {
    if (!ahead_) ahead_ = std::make_unique<uint8_t[]>(kReadAheadSize);
    ssize_t got;
    do got = ::pread(fd_, ahead_.get(), kReadAheadSize, position_);
    while (got < 0 && errno == EINTR);
    aheadStart_ = position_;
    aheadLength_ = got > 0 ? static_cast<size_t>(got) : 0;
    if (!inAhead()) return false;
  }
  std::memcpy(dst, ahead_.get() + (position_ - aheadStart_), n);
  position_ += static_cast<int64_t>(n);
  return true;
}

void File::Read(void* dst, size_t n) {
  CountRead(path_);
  if (n == 0) return;
  if (n <= kSmallRead && ReadFromReadAhead(dst, n)) return;
  if (ReadUntilEnd(dst, n) != n) ThrowReadBeyondEnd(path_);
}

void File::ReadAt(int64_t offset, void* dst, size_t n) const {
  CountRead(path_);
  if (offset < 0) ThrowIoError(EINVAL, path_);
  auto* out = static_cast<unsigned char*>(dst);
  size_t done = 0;
  while (done < n) {
    const ssize_t got = ::pread(fd_, out + done, n - done, offset + static_cast<int64_t>(done));
    if (got < 0) {
      if (errno == EINTR) continue;
      ThrowIoError(errno, path_);
    }
    if (got == 0) ThrowReadBeyondEnd(path_);
    done += static_cast<size_t>(got);
  }
}

size_t File::ReadUpTo(void* dst, size_t n) {
  CountRead(path_);
  DropReadAhead();
  return ReadUntilEnd(dst, n);
}

size_t File::ReadUntilEnd(void* dst, size_t n) {
  auto* out = static_cast<unsigned char*>(dst);
  size_t done = 0;
  while (done < n) {
    const ssize_t got = ::pread(fd_, out + done, n - done, position_);
    if (got < 0) {
      if (errno == EINTR) continue;
      ThrowIoError(errno, path_);
    }
    if (got == 0) break;
    done += static_cast<size_t>(got);
    position_ += got;
  }
  return done;
}

void File::Write(const void* src, size_t n) {
  DropReadAhead();
  if (!CountWrite(path_)) {
    position_ += static_cast<int64_t>(n);
    return;
  }
  const auto* in = static_cast<const unsigned char*>(src);
  size_t done = 0;
  while (done < n) {
    const ssize_t put = ::pwrite(fd_, in + done, n - done, position_);
    if (put < 0) {
      if (errno == EINTR) continue;
      ThrowIoError(errno, path_);
    }
    if (put == 0) ThrowIoError(ENOSPC, path_);
    done += static_cast<size_t>(put);
    position_ += put;
  }
}

void File::Truncate() {
  DropReadAhead();
  if (!CountWrite(path_)) return;
  while (::ftruncate(fd_, position_) != 0) {
    if (errno != EINTR) ThrowIoError(errno, path_);
  }
}

void File::Sync() {
  CountSync(path_);
  if (WritesStopped()) return;
  while (::fsync(fd_) != 0) {
    if (errno != EINTR) ThrowIoError(errno, path_);
  }
}

void File::Reserve(int64_t offset, int64_t length) {
  DropReadAhead();
  if (offset < 0 || length < 0) ThrowIoError(EINVAL, path_);
  if (!CountWrite(path_) || length == 0) return;
  int err;
  do err = ::posix_fallocate(fd_, offset, length);
  while (err == EINTR);
  // Some file systems cannot reserve; their writes then find out about space as usual.
  if (err == 0 || err == EOPNOTSUPP || err == EINVAL) return;
  ThrowIoError(err, path_);
}

void File::Lock(LockKind kind) {
  const int operation = (kind == LockKind::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB;
  while (::flock(fd_, operation) != 0) {
    if (errno == EWOULDBLOCK) throw Error(path_ + " is in use by another program");
    // Refusing a file system without locks would not make sharing it safe, so the file is
    // used unlocked.
    if (errno == ENOLCK || errno == EOPNOTSUPP) return;
    if (errno != EINTR) ThrowIoError(errno, path_);
  }
}

}  // namespace quarvel
