#include "ops/Extracting.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "core/Error.h"
#include "core/File.h"
#include "core/Format.h"
#include "core/Lzss.h"
#include "core/Row.h"
#include "core/Text.h"
#include "ops/Interrupt.h"
#include "ops/ListedRows.h"
#include "ops/Reading.h"

namespace quarvel {

namespace {

// ---------------------------------------------------------------------------------------
// Target paths
// ---------------------------------------------------------------------------------------

std::string TargetFolder(const std::string& folder) {
  if (IsPathSeparator(folder.back())) return folder;
  return folder + kPathSeparator;
}

// Archive names are bare file names. Anything that could name a file outside the target
// folder, or no file at all, is refused; "\" counts on every system because such names
// come from archives made on Windows.
bool IsSafeName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name)
    if (c == '/' || c == '\\' || c == '\0') return false;
  return true;
}

// What the entry's name already names, seen without following a link: a link is
// replaced itself, never the file it points to.
enum class AtTarget { Nothing, Replaceable, NotAFile };

AtTarget WhatIsAt(const std::string& path) {
  struct stat st {};
  // Any other failure to look (a folder gone, no search access) is left for the
  // creation of the file to report.
  if (::lstat(path.c_str(), &st) != 0) return AtTarget::Nothing;
  if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) return AtTarget::Replaceable;
  return AtTarget::NotAFile;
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
// link put in its place is never written into, and it is removed even when the target
// folder has moved. Named ".gzp-extract-PID-N" where nothing of that name exists, never
// like the file it is made for; a later entry of its name finds a folder there. Making
// the files here rather than beside their names keeps a second name per file out of the
// target folder, which matters when that folder holds many files.
class WorkFolder {
 public:
  explicit WorkFolder(std::string target) : target_(std::move(target)) {}
  ~WorkFolder() {
    if (folder_.Get() < 0) return;
    folder_ = Descriptor();
    ::unlinkat(parent_.Get(), name_.c_str(), AT_REMOVEDIR);
  }
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;

  // writing is the name of the first file to be made there; the folder never takes it.
  int Get(const std::string& writing) {
    if (folder_.Get() < 0) Make(writing);
    return folder_.Get();
  }

 private:
  void Make(const std::string& writing) {
    Descriptor parent = OpenFolder(AT_FDCWD, target_, 0);
    const std::string prefix = ".gzp-extract-" + std::to_string(::getpid()) + "-";
    std::string name = MakeFreshFolder(parent.Get(), prefix, writing);
    try {
      folder_ = OpenOwnFolder(parent.Get(), name);
    } catch (...) {
      ::unlinkat(parent.Get(), name.c_str(), AT_REMOVEDIR);
      throw;
    }
    parent_ = std::move(parent);
    name_ = std::move(name);
  }

  std::string target_;
  Descriptor parent_;
  std::string name_;
  Descriptor folder_;
};

// One new file in the work folder, created where nothing of its name exists and never
// through a link. Removed again unless it was moved to its name, so a failure or a stop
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
  // A failed close may be the first report of a failed write.
  void Close() { file_->Close(); }
  // A link of that name is replaced itself, never the file it leads to.
  void MoveTo(const std::string& path) {
    if (::renameat(folder_, name_.c_str(), AT_FDCWD, path.c_str()) != 0) ThrowRenameError(errno);
    moved_ = true;
  }
  // As MoveTo where nothing has that name; false, and nothing moved, when something got
  // there since it was looked at: another program's file is not replaced unasked.
  bool MoveToNew(const std::string& path) {
    if (::renameat2(folder_, name_.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) {
      moved_ = true;
      return true;
    }
    if (errno == EEXIST) return false;
    // On file systems without RENAME_NOREPLACE, the earlier look is the only check.
    if (errno != EINVAL && errno != ENOSYS) ThrowRenameError(errno);
    MoveTo(path);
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

// The payload of a block, after its header, in parts of at most this many bytes.
constexpr int64_t kPayloadPart = int64_t{1} << 20;

// What ReadBlockPayload refuses before it reads: a block shorter than its header or reaching
// past the end of the file. The file position is right after the block header.
void CheckPayloadInsideFile(File& file, const BlockHeader& header) {
  if (header.packedSize < kBlockHeaderSize) throw Error(std::string(msg::kRangeCheck));
  if (header.packedSize - kBlockHeaderSize > file.Size() - file.Position()) ThrowReadBeyondEnd();
}

// Hands the block's contents, as BlockContent gives them, to sink in parts while the payload
// is read and decoded in parts, so that no buffer is sized by the block.
void StreamBlockContent(File& file, const BlockHeader& header, const SinkFn& sink) {
  if (header.method != kMethodCompressed && header.method != kMethodStored) return;
  if (header.originalSize < 0) throw Error(std::string(msg::kRangeCheck));
  const int64_t length = int64_t{header.packedSize} - kBlockHeaderSize;
  const int64_t size = header.originalSize;
  const bool stored = header.method == kMethodStored;
  if (stored ? size > length : size > MaxExpandedSize(length)) ThrowReadBeyondEnd();
  const int64_t toRead = stored ? size : length;
  std::vector<uint8_t> part(static_cast<size_t>(std::min(toRead, kPayloadPart)));
  std::optional<LzssDecoder> decoder;
  if (!stored) decoder.emplace(static_cast<size_t>(size));
  std::vector<uint8_t> decoded;
  for (int64_t done = 0; done < toRead;) {
    const size_t step = static_cast<size_t>(std::min(toRead - done, kPayloadPart));
    file.Read(part.data(), step);
    done += static_cast<int64_t>(step);
    if (stored) {
      sink(part.data(), step);
      continue;
    }
    decoder->Feed(part.data(), step, decoded);
    if (!decoded.empty()) sink(decoded.data(), decoded.size());
    decoded.clear();
  }
  if (stored) return;
  decoder->Finish(decoded);
  if (!decoded.empty()) sink(decoded.data(), decoded.size());
}

// Writes each file whole in the work folder, then renames it over the entry's name. Only a
// file that replaces another is synced first, so that a crash never leaves the name with
// neither the old contents nor the new; a new name has nothing to lose.
class FileWriter {
 public:
  explicit FileWriter(std::string target) : work_(std::move(target)) {}

  // content hands the file's bytes in parts to the sink it is given. False when the name
  // was free when looked at but is taken by now: nothing written.
  bool Write(const std::string& path, const std::string& name, const ContentFn& content,
             bool replacing) {
    const int folder = work_.Get(name);
    std::optional<NewFile> file;
    NamingTheEntry(name, [&] { file.emplace(folder, std::to_string(count_++)); });
    // A failure to read the archive is told as it is; one to write names the entry.
    content([&](const uint8_t* bytes, size_t size) {
      NamingTheEntry(name, [&] { file->Write(bytes, size); });
    });
    NamingTheEntry(name, [&] {
      if (replacing) file->Sync();
      file->Close();
    });
    StopIfInterrupted();
    bool moved = true;
    NamingTheEntry(name, [&] {
      if (replacing) {
        file->MoveTo(path);
      } else {
        moved = file->MoveToNew(path);
      }
    });
    return moved;
  }

 private:
  WorkFolder work_;
  unsigned long count_ = 0;
};

// ---------------------------------------------------------------------------------------
// The archives
// ---------------------------------------------------------------------------------------

File OpenShared(const std::string& path) {
  File file = File::Open(path, OpenMode::ReadOnly);
  file.Lock(LockKind::Shared);
  return file;
}

// An archive open for reading, under the shared lock so that no rewrite runs while its
// blocks are read, with its index as it is now to check the rows against.
struct OpenArchive {
  explicit OpenArchive(const std::string& path) : file(OpenShared(path)), index(file) {}
  File file;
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

 private:
  std::map<std::string, OpenArchive> open_;
  std::string lastPath_;
  OpenArchive* last_ = nullptr;
};

// The archives the rows are read from. A target that is one of them (by any path or link)
// must not be replaced.
class ListedArchives {
 public:
  explicit ListedArchives(std::set<std::string> paths) : paths_(std::move(paths)) {}
  bool Contains(const std::string& target) const {
    for (const std::string& archive : paths_) {
      std::error_code ec;
      if (std::filesystem::equivalent(target, archive, ec)) return true;
    }
    return false;
  }

 private:
  std::set<std::string> paths_;
};

// ---------------------------------------------------------------------------------------
// The run
// ---------------------------------------------------------------------------------------

// Why the row's file is not written, or nothing when it is.
std::optional<PassedOver::Reason> ReasonToPassOver(const std::string& name, AtTarget at,
                                                   const std::string& path,
                                                   const ExtractOptions& options,
                                                   const ListedArchives& listed) {
  if (!IsSafeName(name)) return PassedOver::Reason::UnsafeName;
  if (at == AtTarget::NotAFile) return PassedOver::Reason::NotAFile;
  if (at == AtTarget::Nothing) return std::nullopt;
  if (!options.overwrite) return PassedOver::Reason::FileExists;
  if (listed.Contains(path)) return PassedOver::Reason::IsAnArchive;
  return std::nullopt;
}

// One extraction: the archives it reads, the folder it writes, and what it reports.
class ExtractRun {
 public:
  // archives holds those opened already, with their indexes, under their locks.
  ExtractRun(const ExtractOptions& options, std::set<std::string> archivePaths,
             ArchiveReader archives, ExtractReport& report)
      : options_(options),
        target_(TargetFolder(options.folder)),
        archives_(std::move(archives)),
        listed_(std::move(archivePaths)),
        writer_(target_),
        report_(report) {}

  OpenArchive& Archive(const std::string& path) { return archives_.For(path); }

  // Writes the entry's file, or reports it passed over as item `item`. The entry has
  // been checked against the archive's index as it is now.
  void One(size_t item, OpenArchive& archive, const IndexEntry& entry) {
    const BlockHeader header = ReadBlockHeader(archive.file, entry.startOffset);
    CheckPayloadInsideFile(archive.file, header);
    const std::string& name = entry.name;
    const std::string path = target_ + name;
    const AtTarget at = WhatIsAt(path);
    const ContentFn content = [&](const SinkFn& sink) {
      archive.file.Seek(int64_t{entry.startOffset} + kBlockHeaderSize);
      StreamBlockContent(archive.file, header, sink);
    };
    if (const auto reason = ReasonToPassOver(name, at, path, options_, listed_)) {
      report_.passedOver.push_back({item, name, *reason});
    } else if (writer_.Write(path, name, content, at == AtTarget::Replaceable)) {
      ++report_.written;
    } else {
      report_.passedOver.push_back({item, name, PassedOver::Reason::FileExists});
    }
  }

 private:
  const ExtractOptions& options_;
  std::string target_;
  ArchiveReader archives_;
  ListedArchives listed_;
  FileWriter writer_;
  ExtractReport& report_;
};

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
                std::set<std::string> listed, ArchiveReader archives, ExtractReport& report,
                const ProgressFn& progress) {
  uint64_t total = 0;
  for (const EntryToExtract& e : entries) total += SizeOf(e.entry);
  uint64_t done = 0;
  ExtractRun run(options, std::move(listed), std::move(archives), report);
  for (size_t k = 0; k < entries.size(); ++k) {
    StopIfInterrupted();
    OpenArchive& archive = run.Archive(entries[k].archive);
    run.One(k, archive, archive.index.EntryOf(entries[k].entry));
    done += SizeOf(entries[k].entry);
    if (progress) progress(done, total);
  }
}

}  // namespace

void ExtractRows(const TakenRows& taken, const ExtractOptions& options, ExtractReport& report,
                 const ProgressFn& progress) {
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
    RunEntries(entries, options, taken.listedArchives, std::move(archives), report, progress);
  } catch (...) {
    byRow();
    throw;
  }
  byRow();
}

void ExtractEntries(const std::vector<EntryToExtract>& entries, const ExtractOptions& options,
                    ExtractReport& report, const ProgressFn& progress) {
  if (options.folder.empty()) throw Error("No folder to extract to");
  std::set<std::string> archives;
  for (const EntryToExtract& e : entries) archives.insert(e.archive);
  RunEntries(entries, options, std::move(archives), ArchiveReader(), report, progress);
}

}  // namespace quarvel
