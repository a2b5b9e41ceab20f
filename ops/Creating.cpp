#include "ops/Creating.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "core/Error.h"
#include "core/File.h"
#include "core/Format.h"

namespace quarvel {

namespace {

// Owns a folder's descriptor.
class Folder {
 public:
  explicit Folder(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) ThrowIoError(errno, path);
  }
  ~Folder() { ::close(fd_); }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_ = -1;
};

struct SplitPath {
  std::string folder;  // "." for a bare name
  std::string name;
};

SplitPath Split(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// The file a link leads to, so that replacing through a link replaces its target as
// writing through it always did.
std::string Resolved(const std::string& path) {
  char real[PATH_MAX];
  if (::realpath(path.c_str(), real) == nullptr) ThrowIoError(errno, path);
  return real;
}

// The empty archive on its way to its name. Until Finish() has renamed or synced it, the
// name holds what it held before; destroyed unfinished, it removes the file it made, and
// only that file.
class PendingArchive {
 public:
  // nullptr when the file cannot be created; nothing is left then.
  static std::unique_ptr<PendingArchive> Start(const std::string& path, ExistingFile existing) {
    try {
      return StartFresh(path);
    } catch (const IoError& e) {
      if (e.Code() != EEXIST || existing == ExistingFile::Keep) return nullptr;
    }
    try {
      return StartReplacing(path);
    } catch (const IoError&) {
      return nullptr;
    }
  }

  ~PendingArchive() {
    if (!made_ || done_) return;
    file_.reset();
    // The name may have been given to another program's file meanwhile.
    struct stat st {};
    if (::fstatat(folder_->Get(), name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        static_cast<uint64_t>(st.st_dev) == made_->device &&
        static_cast<uint64_t>(st.st_ino) == made_->inode) {
      ::unlinkat(folder_->Get(), name_.c_str(), 0);
    }
  }
  PendingArchive(const PendingArchive&) = delete;
  PendingArchive& operator=(const PendingArchive&) = delete;

  // Writes and syncs the archive, renames it over the old file if there is one, and syncs
  // the folder.
  void Finish() {
    WriteEmptyArchive(*file_);
    file_->Sync();
    file_->Close();
    // Once renamed, the old file is gone: the new one stays even if the folder fails.
    if (replaced_) {
      MoveOverOld();
      done_ = true;
    }
    File::SyncFolder(folder_->Get(), shown_);
    done_ = true;
  }

 private:
  PendingArchive(std::string shown, const std::string& folder, std::string name)
      : shown_(std::move(shown)),
        folder_(std::make_unique<Folder>(folder)),
        name_(std::move(name)) {}

  static std::unique_ptr<PendingArchive> StartFresh(const std::string& path) {
    const SplitPath split = Split(path);
    std::unique_ptr<PendingArchive> pending(new PendingArchive(path, split.folder, split.name));
    pending->Make(split.name);
    // Another command that opens the archive meanwhile finds it in use, not empty.
    pending->file_->Lock(LockKind::Exclusive);
    return pending;
  }

  static std::unique_ptr<PendingArchive> StartReplacing(const std::string& path) {
    File old = File::Open(path, OpenMode::ReadWrite);
    // The old archive stays locked until the new one has its name.
    old.Lock(LockKind::Exclusive);
    const SplitPath split = Split(Resolved(path));
    std::unique_ptr<PendingArchive> pending(new PendingArchive(path, split.folder, split.name));
    pending->MakeBeside(split.name);
    pending->file_->SetMode(old.Mode());
    pending->replaced_.emplace(std::move(old));
    return pending;
  }

  void Make(const std::string& name) {
    file_.emplace(File::CreateNewAt(folder_->Get(), name, shown_));
    name_ = name;
    made_ = file_->Stamp();
  }

  // A fresh hidden name in the same folder, so that the rename stays on one file system.
  void MakeBeside(const std::string& oldName) {
    constexpr int kAttempts = 100;
    const std::string prefix = ".gzp-new-" + std::to_string(::getpid()) + "-";
    for (int n = 0;; ++n) {
      try {
        Make(prefix + std::to_string(n));
        target_ = oldName;
        return;
      } catch (const IoError& e) {
        if (e.Code() != EEXIST || n + 1 == kAttempts) throw;
      }
    }
  }

  void MoveOverOld() {
    const int folder = folder_->Get();
    if (::renameat(folder, name_.c_str(), folder, target_.c_str()) != 0) {
      ThrowIoError(errno, shown_);
    }
  }

  std::string shown_;  // the path as given, which every failure names
  std::unique_ptr<Folder> folder_;
  std::string name_;    // of the new file in folder_
  std::string target_;  // the old file's name in folder_, when one is replaced
  std::optional<File> file_;
  std::optional<FileStamp> made_;  // the new file, once created
  std::optional<File> replaced_;   // the old file, locked
  bool done_ = false;
};

}  // namespace

bool CreateEmptyArchive(const std::string& path, ExistingFile existing,
                        const std::function<void()>& created) {
  std::unique_ptr<PendingArchive> pending = PendingArchive::Start(path, existing);
  if (!pending) return false;
  if (created) created();
  pending->Finish();
  return true;
}

}  // namespace quarvel
