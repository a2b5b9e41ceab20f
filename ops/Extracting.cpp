#include "ops/Extracting.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

#include "core/Error.h"
#include "core/File.h"
#include "core/Format.h"
#include "core/LocaleNames.h"
#include "core/Row.h"
#include "ops/Job.h"
#include "ops/ListedRows.h"
#include "ops/Reading.h"
#include "ops/Streaming.h"
#include "ops/WorkerPool.h"

namespace quarvel {

// Archive names are bare file names. Anything that could name a file outside the target
// folder, or no file at all, is refused; "\" counts on every system because such names
// come from archives made on Windows.
bool IsSafeEntryName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name)
    if (c == '/' || c == '\\' || c == '\0') return false;
  return true;
}

namespace {

// ---------------------------------------------------------------------------------------
// Names in the folder
// ---------------------------------------------------------------------------------------

FileIdentity IdentityOf(const struct stat& st) {
  return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

// What the entry's name already names in the open folder, seen without following a link:
// a link is replaced itself, never the file it points to.
enum class AtTarget { Nothing, Replaceable, NotAFile };

struct AtName {
  AtTarget kind = AtTarget::Nothing;
  FileIdentity identity;
};

AtName WhatIsAt(int folder, const std::string& name) {
  struct stat st {};
  // Any other failure to look (no search access) is left for the rename to report.
  if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return {};
  const bool replaceable = S_ISREG(st.st_mode) || S_ISLNK(st.st_mode);
  return {replaceable ? AtTarget::Replaceable : AtTarget::NotAFile, IdentityOf(st)};
}

// ---------------------------------------------------------------------------------------
// Writing a file: made whole in a folder of the run's own, then renamed to its name
// ---------------------------------------------------------------------------------------

// A missing folder on the way is a bad name, as File::Open reports it.
[[noreturn]] void ThrowCreateError(int err) {
  ThrowIoError(err == ENOENT ? ENOTDIR : err);
}

// A name the file system cannot hold is reported as a failed create reports it.
[[noreturn]] void ThrowRenameError(int err) {
  if (err == EINVAL) throw IoError(std::string(msg::kInvalidFilename), err);
  ThrowIoError(err);
}

// Owns a file descriptor and closes it when destroyed.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  int Get() const { return fd_; }

 private:
  int fd_;
};

Descriptor OpenFolder(int at, const std::string& path, int flags) {
  const int fd = ::openat(at, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | flags);
  if (fd < 0) ThrowCreateError(errno);
  return Descriptor(fd);
}

// Opens the folder without following a link and refuses it unless this user owns it, so
// that another user's folder put in place of the one just made is never used.
Descriptor OpenOwnFolder(int parent, const std::string& name) {
  Descriptor folder = OpenFolder(parent, name, O_NOFOLLOW);
  struct stat st {};
  if (::fstat(folder.Get(), &st) != 0 || st.st_uid != ::geteuid()) ThrowIoError(EACCES);
  return folder;
}

// Makes a folder in parent named prefix and a count, where nothing of that name exists,
// never named `avoid`; returns its name.
std::string MakeFreshFolder(int parent, const std::string& prefix, const std::string& avoid) {
  constexpr int kAttempts = 100;
  for (int n = 0; n < kAttempts; ++n) {
    std::string name = prefix + std::to_string(n);
    if (name == avoid) continue;
    if (::mkdirat(parent, name.c_str(), 0700) == 0) return name;
    if (errno != EEXIST) ThrowIoError(errno);
  }
  ThrowIoError(EEXIST);
}

// The run's own folder inside the target folder, where each file is made before it is
// renamed to its name; made on first use and removed with the run. Mode 0700, so no
// other user can put anything in it, and reached through descriptors, so a folder or
// link put in its place is never written into. Named ".gzp-extract-PID-N" where nothing
// of that name exists, never like the file it is made for; a later entry of its name
// finds a folder there. Making the files here rather than beside their names keeps a
// second name per file out of the target folder, which matters when that folder holds
// many files.
class WorkFolder {
 public:
  WorkFolder() = default;
  // The target folder's descriptor must stay open until this is destroyed.
  ~WorkFolder() {
    if (folder_.Get() < 0) return;
    folder_ = Descriptor();
    ::unlinkat(parent_, name_.c_str(), AT_REMOVEDIR);
  }
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;

  // Made in parent, the target folder, on the first call. writing is the name of the
  // first file to be made there; the folder never takes it.
  int Get(int parent, const std::string& writing) {
    if (folder_.Get() < 0) Make(parent, writing);
    return folder_.Get();
  }

 private:
  void Make(int parent, const std::string& writing) {
    const std::string prefix = ".gzp-extract-" + std::to_string(::getpid()) + "-";
    std::string name = MakeFreshFolder(parent, prefix, writing);
    try {
      folder_ = OpenOwnFolder(parent, name);
    } catch (...) {
      ::unlinkat(parent, name.c_str(), AT_REMOVEDIR);
      throw;
    }
    parent_ = parent;
    name_ = std::move(name);
  }

  int parent_ = -1;
  std::string name_;
  Descriptor folder_;
};

// One new file in the work folder, created where nothing of its name exists and never
// through a link. Removed again unless it was moved to its name, so a failure or a stop
// Gives the open file the modification time of a kept date, before it takes its name.
void SetModifiedTime(File& file, int64_t seconds, const std::string& name) {
  const struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(seconds), 0}};
  if (::futimens(file.Descriptor(), times) != 0) ThrowIoError(errno, name);
}

// at any point leaves no partial file.
class NewFile {
 public:
  NewFile(int folder, std::string name)
      : folder_(folder), name_(std::move(name)), file_(File::CreateNewAt(folder_, name_, name_)) {}
  ~NewFile() {
    file_.reset();
    if (!moved_) ::unlinkat(folder_, name_.c_str(), 0);
  }
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  void Write(const uint8_t* bytes, size_t size) {
    if (size != 0) file_->Write(bytes, size);
  }
  void Sync() { file_->Sync(); }
  void SetModified(int64_t seconds) { SetModifiedTime(*file_, seconds, name_); }
  // A failed close may be the first report of a failed write.
  void Close() { file_->Close(); }
  // To `name` in the open folder `to`. A link of that name is replaced itself, never the
  // file it leads to.
  void MoveTo(int to, const std::string& name) {
    if (::renameat(folder_, name_.c_str(), to, name.c_str()) != 0) ThrowRenameError(errno);
    moved_ = true;
  }
  // As MoveTo where nothing has that name; false, and nothing moved, when something got
  // there since it was looked at: another program's file is not replaced unasked.
  bool MoveToNew(int to, const std::string& name) {
    if (::renameat2(folder_, name_.c_str(), to, name.c_str(), RENAME_NOREPLACE) == 0) {
      moved_ = true;
      return true;
    }
    if (errno == EEXIST) return false;
    // On file systems without RENAME_NOREPLACE, the earlier look is the only check.
    if (errno != EINVAL && errno != ENOSYS) ThrowRenameError(errno);
    MoveTo(to, name);
    return true;
  }

 private:
  int folder_;
  std::string name_;
  std::optional<File> file_;  // closed before the name is removed
  bool moved_ = false;
};

// A failure of writing names the entry: the folder holds many files.
template <class Step>
void NamingTheEntry(const std::string& name, const Step& step) {
  try {
    step();
  } catch (const IoError& e) {
    throw IoError(name + ": " + e.what(), e.Code(), name);
  }
}

using SinkFn = std::function<void(const uint8_t*, size_t)>;
using ContentFn = std::function<void(const SinkFn&)>;

// Writes each file whole in the work folder, then renames it over the entry's name. Only a
// file that replaces another is synced first, so that a crash never leaves the name with
// neither the old contents nor the new; a new name has nothing to lose.
// The target folder is opened once, on first use, following a link there as the user chose
// it; from then on everything is reached through its descriptor, never through its path,
// so moving or replacing the folder or anything on its path cannot lead a file elsewhere.
class FileWriter {
 public:
  explicit FileWriter(std::string target) : path_(std::move(target)) {}

  // The target folder's descriptor; a failure to open it throws the system's message.
  int Folder() {
    if (folder_.Get() < 0) folder_ = OpenFolder(AT_FDCWD, path_, 0);
    return folder_.Get();
  }

  // The run's own folder, made on first use; writing is the name of the first file to be
  // made there.
  int Workspace(const std::string& writing) { return work_.Get(Folder(), writing); }

  // A name for a new file in the work folder, never given before in the run.
  std::string NextName() { return std::to_string(count_++); }

  // content hands the file's bytes in parts to the sink it is given. False when the name
  // was free when looked at but is taken by now: nothing written.
  // modified, when given, is the file's modification time.
  bool Write(const std::string& name, const ContentFn& content, bool replacing,
             std::optional<int64_t> modified, const StopRequest& stop) {
    const int folder = Workspace(name);
    std::optional<NewFile> file;
    NamingTheEntry(name, [&] { file.emplace(folder, NextName()); });
    // A failure to read the archive is told as it is; one to write names the entry.
    content([&](const uint8_t* bytes, size_t size) {
      NamingTheEntry(name, [&] { file->Write(bytes, size); });
    });
    if (modified) NamingTheEntry(name, [&] { file->SetModified(*modified); });
    return MoveToName(name, *file, replacing, stop);
  }

  // Links a file made whole without a name to `name` if nothing has that name: what the
  // look at the name would have found free. False, and nothing done, when something has it.
  bool LinkToFreeName(const std::string& name, File& file, const StopRequest& stop) {
    stop.AtSafePoint();
    bool linked = false;
    NamingTheEntry(name, [&] {
      linked = file.LinkAt(Folder(), name);
      if (linked) file.Close();
    });
    return linked;
  }

  // Gives a file made whole without a name its name: linked where nothing has it, so that
  // another program's file that got there is kept; linked in the work folder and renamed
  // over what it replaces, synced first. The file is closed after it is linked: where
  // unnamed files can be made, closing reports no write.
  bool NameUnnamed(const std::string& name, File& file, bool replacing, const StopRequest& stop) {
    NamingTheEntry(name, [&] {
      if (replacing) file.Sync();
    });
    stop.AtSafePoint();
    if (!replacing) {
      bool linked = false;
      NamingTheEntry(name, [&] {
        linked = file.LinkAt(Folder(), name);
        file.Close();
      });
      return linked;
    }
    const int work = Workspace(name);
    NamingTheEntry(name, [&] {
      const std::string temporary = NextName();
      if (!file.LinkAt(work, temporary)) ThrowIoError(EEXIST);
      file.Close();
      if (::renameat(work, temporary.c_str(), Folder(), name.c_str()) != 0) {
        const int err = errno;
        ::unlinkat(work, temporary.c_str(), 0);
        ThrowRenameError(err);
      }
    });
    return true;
  }

  // Gives a file made whole in the work folder its name, as Write does.
  bool MoveToName(const std::string& name, NewFile& file, bool replacing, const StopRequest& stop) {
    NamingTheEntry(name, [&] {
      if (replacing) file.Sync();
      file.Close();
    });
    stop.AtSafePoint();
    bool moved = true;
    NamingTheEntry(name, [&] {
      if (replacing) {
        file.MoveTo(Folder(), name);
      } else {
        moved = file.MoveToNew(Folder(), name);
      }
    });
    return moved;
  }

 private:
  std::string path_;
  Descriptor folder_;
  WorkFolder work_;                      // removed before folder_ is closed
  std::atomic<unsigned long> count_{0};  // files are made on several threads
};

// ---------------------------------------------------------------------------------------
// The archives
// ---------------------------------------------------------------------------------------

// An archive open for reading, under the shared lock so that no rewrite runs while its
// blocks are read, with its index as it is now to check the rows against.
struct OpenArchive {
  explicit OpenArchive(const std::string& path)
      : file(OpenShared(path)), identity(file.Identity()), index(file) {}
  File file;
  FileIdentity identity;
  CurrentIndex index;
};

// Each archive opened once for the run, by its path byte for byte: the rows of a merged
// list alternate between archives, and opening one again would read its index again.
// A merged list is made from the few archives a user chose.
class ArchiveReader {
 public:
  OpenArchive& For(const std::string& path) {
    if (last_ != nullptr && path == lastPath_) return *last_;
    auto found = open_.find(path);
    if (found == open_.end()) found = open_.try_emplace(path, path).first;
    lastPath_ = path;
    last_ = &found->second;
    return *last_;
  }
  // True when identity is that of an archive opened so far.
  bool Holds(const FileIdentity& identity) const {
    return std::any_of(open_.begin(), open_.end(),
                       [&](const auto& open) { return open.second.identity == identity; });
  }

 private:
  std::map<std::string, OpenArchive> open_;
  std::string lastPath_;
  OpenArchive* last_ = nullptr;
};

// The archives the rows are read from, as the files they are (a hard link is the same
// file) and as the names the list reaches them by (a path that is a link), seen when the
// run starts; the archives opened are checked by their descriptors besides. A name in the
// folder that is one of them must not be replaced: it would destroy the archive, or leave
// the list's path naming something else. Another link that leads to an archive is
// replaced itself, as every link is, and the archive keeps its contents.
class ListedArchives {
 public:
  explicit ListedArchives(const std::set<std::string>& paths) {
    for (const std::string& path : paths) {
      struct stat st {};
      if (::lstat(path.c_str(), &st) == 0) identities_.push_back(IdentityOf(st));
      if (::stat(path.c_str(), &st) == 0) identities_.push_back(IdentityOf(st));
    }
  }
  bool Contains(const FileIdentity& identity, const ArchiveReader& opened) const {
    return opened.Holds(identity) ||
           std::find(identities_.begin(), identities_.end(), identity) != identities_.end();
  }

 private:
  std::vector<FileIdentity> identities_;
};

// ---------------------------------------------------------------------------------------
// The run
// ---------------------------------------------------------------------------------------

// Why the file of a safe name is not written, or nothing when it is.
std::optional<PassedOver::Reason> ReasonToPassOver(const AtName& at, const ExtractOptions& options,
                                                   const ListedArchives& listed,
                                                   const ArchiveReader& opened) {
  if (at.kind == AtTarget::NotAFile) return PassedOver::Reason::NotAFile;
  if (at.kind == AtTarget::Nothing) return std::nullopt;
  if (!options.overwrite) return PassedOver::Reason::FileExists;
  if (listed.Contains(at.identity, opened)) return PassedOver::Reason::IsAnArchive;
  return std::nullopt;
}

// A file made whole ahead of its turn: without a name in the folder where the file system
// can make one, otherwise in the run's own folder. Dropped unnamed, it leaves nothing.
struct MadeFile {
  std::optional<File> unnamed;
  std::unique_ptr<NewFile> inWork;

  void Write(const uint8_t* bytes, size_t size) {
    if (!unnamed) {
      inWork->Write(bytes, size);
    } else if (size != 0) {
      unnamed->Write(bytes, size);
    }
  }
};

// An entry's work done ahead of its turn on a worker: its block header read and, unless its
// name is passed over as things stand, its file made whole in the work folder, neither
// synced nor closed nor given its name. Only the run's own thread decides what of it is
// used, in list order; what it does not use is removed with it.
struct Ahead {
  OpenArchive* archive = nullptr;
  const IndexEntry* entry = nullptr;
  std::exception_ptr failure;  // opening, finding or reading the block header: the row fails
  BlockHeader header;
  std::unique_ptr<MadeFile> file;
  std::exception_ptr contentFailure;  // making the file: told only if the row is written
  std::atomic<bool> taken{false};     // by the worker, or by the run when its turn comes first
  bool done = false;
};

// Thrown into a worker's block when the run no longer wants its file.
struct Abandoned {};

// One extraction: the archives it reads, the folder it writes, and what it reports.
class ExtractRun {
 public:
  // archives holds those opened already, with their indexes, under their locks.
  ExtractRun(const ExtractOptions& options, const std::set<std::string>& archivePaths,
             ArchiveReader archives, ExtractReport& report)
      : options_(options),
        archives_(std::move(archives)),
        listed_(archivePaths),
        writer_(options.folder),
        report_(report) {}

  OpenArchive& Archive(const std::string& path) { return archives_.For(path); }

  // Writes the entry's file, or reports it passed over as item `item`. The entry has
  // been checked against the archive's index as it is now.
  void One(size_t item, OpenArchive& archive, const IndexEntry& entry, const StopRequest& stop) {
    const BlockHeader header = ReadBlockHeader(archive.file, entry.startOffset);
    CheckPayloadInsideFile(archive.file, header);
    const ContentFn content = [&](const SinkFn& sink) {
      archive.file.Seek(int64_t{entry.startOffset} + kBlockHeaderSize);
      StreamBlockContent(archive.file, header, sink);
    };
    Place(item, entry, content, nullptr, stop);
  }

  // As One, with the work a worker did ahead: its failure is the row's, and its file, if
  // made, is the row's content.
  void OneMadeAhead(size_t item, Ahead& ahead, const StopRequest& stop) {
    if (ahead.failure) std::rethrow_exception(ahead.failure);
    const ContentFn content = [&](const SinkFn& sink) {
      if (ahead.contentFailure) std::rethrow_exception(ahead.contentFailure);
      StreamBlockAt(ahead.archive->file, ahead.entry->startOffset, ahead.header, sink);
    };
    Place(item, *ahead.entry, content, ahead.file.get(), stop);
  }

  // Where a worker makes files ahead: the work folder's descriptor, or -1 when it cannot be
  // had now (the row that needs it then fails as it would have). first is the first safe
  // name of the run.
  int WorkspaceAhead(const std::string& first) {
    try {
      return writer_.Workspace(first);
    } catch (...) {
      return -1;
    }
  }
  int Target() { return writer_.Folder(); }
  std::string NextName() { return writer_.NextName(); }
  bool Overwrite() const { return options_.overwrite; }

 private:
  // Gives the entry's name its content (made ahead in `made` if not null), or reports it
  // passed over.
  void Place(size_t item, const IndexEntry& entry, const ContentFn& content, MadeFile* made,
             const StopRequest& stop) {
    const std::string& name = entry.name;
    if (!IsSafeEntryName(name)) {
      report_.passedOver.push_back({item, name, PassedOver::Reason::UnsafeName});
      return;
    }
    // The file takes the entry's name in the locale's character set.
    const std::optional<std::string> fileName = LocaleFromWindows1252(name);
    if (!fileName) {
      report_.passedOver.push_back({item, name, PassedOver::Reason::NoLocaleForm});
      return;
    }
    const std::optional<int64_t> modified = ModifiedTime(entry);
    if (made != nullptr && modified) GiveModifiedTime(*made, *modified, *fileName);
    if (made != nullptr && made->unnamed &&
        writer_.LinkToFreeName(*fileName, *made->unnamed, stop)) {
      ++report_.written;
      return;
    }
    const AtName at = WhatIsAt(writer_.Folder(), *fileName);
    const bool replacing = at.kind == AtTarget::Replaceable;
    if (const auto reason = ReasonToPassOver(at, options_, listed_, archives_)) {
      report_.passedOver.push_back({item, name, *reason});
    } else if (Give(*fileName, content, made, replacing, modified, stop)) {
      ++report_.written;
    } else {
      report_.passedOver.push_back({item, name, PassedOver::Reason::FileExists});
    }
  }

  bool Give(const std::string& name, const ContentFn& content, MadeFile* made, bool replacing,
            std::optional<int64_t> modified, const StopRequest& stop) {
    if (made == nullptr) return writer_.Write(name, content, replacing, modified, stop);
    if (made->unnamed) return writer_.NameUnnamed(name, *made->unnamed, replacing, stop);
    return writer_.MoveToName(name, *made->inWork, replacing, stop);
  }

  std::optional<int64_t> ModifiedTime(const IndexEntry& entry) const {
    if (!options_.keepDates || !IsValidDosDate(entry.fileDate)) return std::nullopt;
    return TimeOfDosDate(entry.fileDate);
  }

  static void GiveModifiedTime(MadeFile& made, int64_t seconds, const std::string& name) {
    NamingTheEntry(name, [&] {
      if (made.unnamed) {
        SetModifiedTime(*made.unnamed, seconds, name);
      } else {
        made.inWork->SetModified(seconds);
      }
    });
  }

  const ExtractOptions& options_;
  ArchiveReader archives_;
  ListedArchives listed_;
  FileWriter writer_;
  ExtractReport& report_;
};

// Makes the entries' files ahead on a pool, a bounded window of entries past the one whose
// turn it is, and hands each over in list order. Dropping it abandons the work not handed
// over: the workers stop, and the files they made are removed.
class WorkAhead {
 public:
  WorkAhead(const std::vector<EntryToExtract>& entries, ExtractRun& run, size_t threads)
      : entries_(entries), run_(run), slots_(entries.size()), window_(2 * kBatchEntries * threads) {
    const auto first = std::find_if(entries.begin(), entries.end(), [](const EntryToExtract& e) {
      return IsSafeEntryName(e.entry.name);
    });
    if (first != entries.end()) Prepare(LocaleOrBytes(first->entry.name));
    pool_ = std::make_unique<WorkerPool>(threads);
  }
  ~WorkAhead() {
    abandon_.store(true);
    pool_.reset();  // drops the tasks not begun and waits for those running
  }
  WorkAhead(const WorkAhead&) = delete;
  WorkAhead& operator=(const WorkAhead&) = delete;

  // Entry k's work, done; the entries before it have been handed over. Work that no worker
  // has begun is done here rather than waited for.
  Ahead& Turn(size_t k) {
    if (k > 0) slots_[k - 1].reset();
    while (submitted_ < entries_.size() && submitted_ <= k + window_) SubmitBatch();
    Ahead& ahead = *slots_[k];
    if (!ahead.taken.exchange(true)) {
      Make(ahead);
      return ahead;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return ahead.done; });
    return ahead;
  }

 private:
  // Small entries go to a worker a few at a time, so that handing them over costs less than
  // making them; a large one goes alone.
  static constexpr size_t kBatchEntries = 4;
  static constexpr uint64_t kBatchBytes = uint64_t{256} << 10;

  // Where the workers make files: unnamed in the folder where its file system can, else in
  // the run's own folder; neither when the folder cannot be had now (the row that needs it
  // then fails as it would have). first is the run's first safe name.
  void Prepare(const std::string& first) {
    try {
      target_ = run_.Target();
      unnamed_ = File::TryCreateUnnamedAt(target_, first).has_value();
    } catch (...) {
      target_ = -1;
      return;
    }
    if (!unnamed_) workspace_ = run_.WorkspaceAhead(first);
  }

  // Opens and finds the next entries here, in list order, and leaves the rest to a worker.
  void SubmitBatch() {
    std::vector<std::shared_ptr<Ahead>> batch;
    uint64_t bytes = 0;
    while (submitted_ < entries_.size() && batch.size() < kBatchEntries && bytes < kBatchBytes) {
      const size_t k = submitted_++;
      bytes += static_cast<uint64_t>(std::max(entries_[k].entry.originalSize, int32_t{0}));
      slots_[k] = std::make_shared<Ahead>();
      Ahead& ahead = *slots_[k];
      try {
        ahead.archive = &run_.Archive(entries_[k].archive);
        ahead.entry = &ahead.archive->index.EntryOf(entries_[k].entry);
        batch.push_back(slots_[k]);
      } catch (...) {
        ahead.failure = std::current_exception();
        ahead.taken = true;
        ahead.done = true;
      }
    }
    // The batch shares its entries with the run, which may hand one over, taken by itself,
    // before the worker comes to it.
    pool_->Submit([this, batch = std::move(batch)] {
      for (const std::shared_ptr<Ahead>& ahead : batch) {
        if (ahead->taken.exchange(true)) continue;
        Make(*ahead);
        const std::lock_guard<std::mutex> lock(mutex_);
        ahead->done = true;
        done_.notify_all();
      }
    });
  }

  void Make(Ahead& ahead) {
    try {
      ahead.header = ReadBlockHeaderAt(ahead.archive->file, ahead.entry->startOffset);
    } catch (...) {
      ahead.failure = std::current_exception();
      return;
    }
    if ((!unnamed_ && workspace_ < 0) || abandon_.load() || !IsSafeEntryName(ahead.entry->name))
      return;
    const std::optional<std::string> fileName = LocaleFromWindows1252(ahead.entry->name);
    if (!fileName) return;  // passed over at its turn
    const std::string& name = *fileName;
    // As things stand; the run looks again when the entry's turn comes.
    const AtName at = WhatIsAt(target_, name);
    if (at.kind == AtTarget::NotAFile || (at.kind == AtTarget::Replaceable && !run_.Overwrite()))
      return;
    try {
      NamingTheEntry(name, [&] { ahead.file = Made(name); });
      if (!ahead.file) return;
      StreamBlockAt(ahead.archive->file, ahead.entry->startOffset, ahead.header,
                    [&](const uint8_t* bytes, size_t n) {
                      if (abandon_.load()) throw Abandoned{};
                      NamingTheEntry(name, [&] { ahead.file->Write(bytes, n); });
                    });
    } catch (...) {
      ahead.file.reset();
      ahead.contentFailure = std::current_exception();
    }
  }

  std::unique_ptr<MadeFile> Made(const std::string& name) {
    auto made = std::make_unique<MadeFile>();
    if (unnamed_) made->unnamed = File::TryCreateUnnamedAt(target_, name);
    if (made->unnamed) return made;
    if (workspace_ < 0) return nullptr;  // the row's turn makes its file
    made->inWork = std::make_unique<NewFile>(workspace_, run_.NextName());
    return made;
  }

  const std::vector<EntryToExtract>& entries_;
  ExtractRun& run_;
  std::vector<std::shared_ptr<Ahead>> slots_;
  size_t window_;
  size_t submitted_ = 0;
  int workspace_ = -1;
  int target_ = -1;
  bool unnamed_ = false;
  std::atomic<bool> abandon_{false};
  std::mutex mutex_;
  std::condition_variable done_;
  std::unique_ptr<WorkerPool> pool_;
};

// Runs of fewer entries go on the run's own thread alone: a pool would not pay.
constexpr size_t kAheadFrom = 16;

// The entries of the taken rows, in list order, each found in its archive's index as it
// is now, the archives staying open in `archives`.
std::vector<EntryToExtract> EntriesOfTakenRows(const std::vector<const Row*>& rows,
                                               ArchiveReader& archives) {
  std::vector<EntryToExtract> entries;
  for (const Row* row : rows) {
    std::string path(row->FullSourcePath());
    const CurrentIndex& index = archives.For(path).index;
    const size_t position = index.PositionOf(*row);
    entries.push_back({std::move(path), ChosenOf(index.Entries()[position], position)});
  }
  return entries;
}

uint64_t SizeOf(const ChosenEntry& entry) {
  return entry.originalSize > 0 ? static_cast<uint64_t>(entry.originalSize) : 0;
}

// Extracts the entries in order, reading through the archives open in `archives` and
// opening the others; none of `listed` is replaced.
void RunEntries(const std::vector<EntryToExtract>& entries, const ExtractOptions& options,
                const std::set<std::string>& listed, ArchiveReader archives, ExtractReport& report,
                const StopRequest& stop, const ProgressFn& progress) {
  uint64_t total = 0;
  for (const EntryToExtract& e : entries) total += SizeOf(e.entry);
  uint64_t done = 0;
  ExtractRun run(options, listed, std::move(archives), report);
  std::optional<WorkAhead> ahead;
  if (entries.size() >= kAheadFrom) ahead.emplace(entries, run, AllCores());
  for (size_t k = 0; k < entries.size(); ++k) {
    stop.AtSafePoint();
    if (ahead) {
      run.OneMadeAhead(k, ahead->Turn(k), stop);
    } else {
      OpenArchive& archive = run.Archive(entries[k].archive);
      run.One(k, archive, archive.index.EntryOf(entries[k].entry), stop);
    }
    done += SizeOf(entries[k].entry);
    const std::string_view next =
        k + 1 < entries.size() ? std::string_view(entries[k + 1].entry.name) : std::string_view();
    if (progress) progress({done, total, next, true});
  }
}

}  // namespace

void ExtractRows(const TakenRows& taken, const ExtractOptions& options, ExtractReport& report,
                 const StopRequest& stop, const ProgressFn& progress) {
  if (options.folder.empty()) throw Error("No folder to extract to");
  ArchiveReader archives;
  const std::vector<EntryToExtract> entries = EntriesOfTakenRows(taken.rows, archives);
  const size_t before = report.passedOver.size();
  // The run reports entries by their place among the taken ones; the caller knows rows.
  const auto byRow = [&] {
    for (size_t k = before; k < report.passedOver.size(); ++k)
      report.passedOver[k].row = taken.numbers[report.passedOver[k].row];
  };
  try {
    RunEntries(entries, options, taken.listedArchives, std::move(archives), report, stop, progress);
  } catch (...) {
    byRow();
    throw;
  }
  byRow();
}

void ExtractEntries(const std::vector<EntryToExtract>& entries, const ExtractOptions& options,
                    ExtractReport& report, const StopRequest& stop, const ProgressFn& progress) {
  if (options.folder.empty()) throw Error("No folder to extract to");
  std::set<std::string> archives;
  for (const EntryToExtract& e : entries) archives.insert(e.archive);
  RunEntries(entries, options, archives, ArchiveReader(), report, stop, progress);
}

}  // namespace quarvel
