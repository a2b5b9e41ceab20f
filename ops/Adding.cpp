#include "ops/Adding.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <future>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "core/Error.h"
#include "core/LocaleNames.h"
#include "core/Lzss.h"
#include "core/Row.h"
#include "core/Text.h"
#include "ops/Job.h"
#include "ops/Messages.h"
#include "ops/Rewrite.h"
#include "ops/WorkerPool.h"

namespace quarvel {

namespace {

// ---------------------------------------------------------------------------
// The chosen files
// ---------------------------------------------------------------------------

struct ChosenFile {
  std::string path;
  std::string name;  // as the index will store it
  int64_t size = 0;
  // The file as it was sized; it must be so until it has been read for the last time.
  FileStamp stamp;
  bool isArchive = false;  // the archive being written, under this or another name
  // The bytes of a file that reports no size (those under /proc do), read when sized:
  // its size is known only once it has been read, and it may differ at a second read.
  std::optional<std::vector<uint8_t>> contents;
  uint32_t date = 0;  // its fileDate
  // The file as it was opened to be sized, kept for its read while descriptors last.
  std::optional<File> opened;
};

// Files from this size on stream into the archive at their turn, their source read in
// chunks and coded on all the add's threads; smaller ones are read whole, ahead, on one.
constexpr int64_t kStreamFrom = int64_t{4} << 20;
constexpr size_t kReadChunk = size_t{1} << 20;

// True for the files whose block the writer makes itself, at their turn: the archive it is
// writing, and the files that stream.
bool MadeAtItsTurn(const ChosenFile& f) {
  return f.isArchive || (!f.contents && f.size >= kStreamFrom);
}

constexpr int64_t kMaxChosenSize = std::numeric_limits<int32_t>::max() - kBlockHeaderSize;

[[noreturn]] void FailTooLarge(const std::string& path) {
  throw Error("Cannot add \"" + path +
              "\": it is 2 GiB or larger, more than an archive "
              "can store");
}

[[noreturn]] void FailChanged(const std::string& path) {
  throw Error(path + " changed while it was being added");
}

// The layout was planned with the sizes taken before the first write, and a file rewritten
// at its size while it is read would give a mixture of old and new bytes: a file that is not
// as it was sized, or is another file by now, fails.
void CheckUnchanged(const File& file, const ChosenFile& chosen) {
  if (file.Stamp() != chosen.stamp) FailChanged(chosen.path);
}

// Reads the file from the current position to its end into a buffer that starts with room
// for the block header.
std::vector<uint8_t> ReadToEnd(File& file, const std::string& path) {
  std::vector<uint8_t> block(kBlockHeaderSize);
  constexpr size_t kStep = size_t{1} << 16;
  for (;;) {
    const size_t had = block.size();
    block.resize(had + kStep);
    const size_t got = file.ReadUpTo(block.data() + had, kStep);
    block.resize(had + got);
    if (got == 0) return block;
    if (static_cast<int64_t>(block.size() - kBlockHeaderSize) > kMaxChosenSize) FailTooLarge(path);
  }
}

// A name the code page cannot hold would show as other characters in the game, so it fails
// before anything is written; after the file is opened, so that a missing file is told so.
void RefuseWithoutWindows1252Form(const std::string& path) {
  const Windows1252Name name = Windows1252FromLocale(FileNameOfPath(path));
  if (name.Converted()) return;
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(name.withoutCode));
  throw Error("Cannot add \"" + path + "\": \"" + name.without + "\" (" + code +
              ") has no Windows-1252 form, the code page of the game's names");
}

// The descriptors the sizing may keep open for the reads, so that most files are opened
// once; the process keeps a margin of its limit for everything else.
class DescriptorBudget {
 public:
  // Room for wanted descriptors: the process's table of descriptors is grown to hold them
  // at once, through one spare descriptor duplicated from anyOpen high up. Grown one
  // doubling at a time while threads share it, the table would wait for the kernel to
  // retire the old one at each doubling (an RCU grace period, milliseconds each).
  DescriptorBudget(size_t wanted, int anyOpen) {
    constexpr long kMargin = 256;
    long left = 1L << 16;
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
      left = std::max(0L, static_cast<long>(limit.rlim_cur) - kMargin);
    }
    // The descriptors in use: the lowest free one counts them, holes aside.
    const int lowestFree = ::fcntl(anyOpen, F_DUPFD_CLOEXEC, 0);
    if (lowestFree >= 0) {
      ::close(lowestFree);
      left = std::max(0L, left - lowestFree);
    }
    left = std::min(left, static_cast<long>(std::min<size_t>(wanted, 1L << 20)));
    left_ = left;
    if (left == 0) return;
    const int high = ::fcntl(anyOpen, F_DUPFD_CLOEXEC, static_cast<int>(left + kMargin / 2));
    if (high >= 0) ::close(high);
  }
  bool Take() { return left_.fetch_sub(1, std::memory_order_relaxed) > 0; }

 private:
  std::atomic<long> left_{0};
};

// Names, opens and sizes one chosen file.
void SizeChosenFile(ChosenFile& chosen, const FileIdentity& archive, DescriptorBudget& budget,
                    FileDates dates) {
  if (chosen.name.find('\\') != std::string::npos) {
    // The game would take the name for a path, and no extraction could write it.
    throw Error("Cannot add \"" + chosen.path +
                "\": \"\\\" separates folders on the game's platform");
  }
  if (chosen.name.size() > kMaxNameLength) {
    throw Error("Cannot add \"" + chosen.path + "\": its file name is longer than " +
                std::to_string(kMaxNameLength) + " bytes, the most an archive can store");
  }
  File file = File::OpenStamped(chosen.path, chosen.stamp);
  RefuseWithoutWindows1252Form(chosen.path);
  chosen.size = chosen.stamp.size;
  if (dates == FileDates::FromFiles) chosen.date = DosDateOfTime(chosen.stamp.modifiedSeconds);
  chosen.isArchive = FileIdentity{chosen.stamp.device, chosen.stamp.inode} == archive;
  if (chosen.size == 0 && !chosen.isArchive) {
    chosen.contents = ReadToEnd(file, chosen.path);
    chosen.size = static_cast<int64_t>(chosen.contents->size()) - kBlockHeaderSize;
  }
  if (chosen.size > kMaxChosenSize) FailTooLarge(chosen.path);
  if (!chosen.contents && !chosen.isArchive && budget.Take()) {
    chosen.opened = std::move(file);
  } else {
    file.Close();
  }
}

// The chosen files sized by one task of the sizing.
constexpr size_t kSizedPerTask = 64;
constexpr size_t kSizingThreads = 4;

// Names, opens and sizes every chosen file into files (one per path) before the archive
// changes, so that a file that is missing, unreadable, unnameable or not a regular file (a
// FIFO, a device) fails the command with nothing written; the failure of the first failing
// file in order is the one thrown. The files are sized on the pool, a few threads pulling
// runs of files, while this thread hands each longest run of files sized without a failure
// from the first one on to sized(upTo), so that they may be read meanwhile.
template <typename Sized>
void SizeChosenFiles(std::vector<ChosenFile>& files, const std::vector<std::string>& paths,
                     const FileIdentity& archive, DescriptorBudget& budget, FileDates dates,
                     WorkerPool* pool, Sized&& sized) {
  std::vector<std::exception_ptr> failures(paths.size());
  const auto sizeRange = [&](size_t first, size_t end) {
    for (size_t i = first; i < end; ++i) {
      try {
        files[i].path = paths[i];
        files[i].name = EntryNameOfFile(paths[i]);
        SizeChosenFile(files[i], archive, budget, dates);
      } catch (...) {
        failures[i] = std::current_exception();
      }
    }
  };
  const auto firstFailed = [&](size_t first, size_t end) {
    while (first < end && !failures[first]) ++first;
    return first;
  };
  if (pool == nullptr || paths.size() <= kSizedPerTask) {
    sizeRange(0, paths.size());
  } else {
    // Opening takes a lock of the process's table of descriptors: beyond a few threads
    // they only wait for each other there.
    const size_t runs = (paths.size() + kSizedPerTask - 1) / kSizedPerTask;
    const size_t tasks = std::min(kSizingThreads, pool->Threads());
    std::atomic<size_t> nextRun{0};
    std::mutex mutex;
    std::condition_variable ranOne;
    std::vector<bool> ran(runs, false);
    size_t tasksLeft = tasks;
    for (size_t t = 0; t < tasks; ++t) {
      pool->Submit([&] {
        for (size_t run; (run = nextRun.fetch_add(1)) < runs;) {
          sizeRange(run * kSizedPerTask, std::min(paths.size(), (run + 1) * kSizedPerTask));
          const std::lock_guard<std::mutex> lock(mutex);
          ran[run] = true;
          ranOne.notify_one();
        }
        const std::lock_guard<std::mutex> lock(mutex);
        --tasksLeft;
        ranOne.notify_one();
      });
    }
    size_t runsDone = 0;
    size_t handedOn = 0;
    bool failed = false;
    std::unique_lock<std::mutex> lock(mutex);
    while (tasksLeft > 0) {
      ranOne.wait(lock, [&] { return tasksLeft == 0 || (runsDone < runs && ran[runsDone]); });
      while (runsDone < runs && ran[runsDone]) ++runsDone;
      const size_t upTo = std::min(paths.size(), runsDone * kSizedPerTask);
      if (failed || handedOn == upTo) continue;
      handedOn = firstFailed(handedOn, upTo);
      failed = handedOn < upTo;
      lock.unlock();
      sized(handedOn);
      lock.lock();
    }
  }
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
  sized(paths.size());
}

// Opens the chosen file for its read: the descriptor kept from its sizing, whose stamp
// then was the one taken before the read, or the file opened again, which must still be
// the file sized.
File OpenToRead(ChosenFile& chosen) {
  if (chosen.opened) {
    File file = std::move(*chosen.opened);
    chosen.opened.reset();
    return file;
  }
  FileStamp now;
  File file = File::OpenStamped(chosen.path, now);
  if (now != chosen.stamp) FailChanged(chosen.path);
  return file;
}

// Reads the chosen file whole into bytes, which the call resizes to the file's size. The
// file must be as it was sized, before and after the read.
void ReadChosenFile(ChosenFile& chosen, std::vector<uint8_t>& bytes) {
  if (chosen.contents) {
    const std::vector<uint8_t> read = std::exchange(chosen.contents, std::nullopt).value();
    bytes.assign(read.begin() + kBlockHeaderSize, read.end());
    return;
  }
  File file = OpenToRead(chosen);
  const size_t n = static_cast<size_t>(chosen.size);
  // One byte more than the size it was sized at tells a file that grew since.
  bytes.resize(n + 1);
  if (file.ReadUpTo(bytes.data(), n + 1) != n) FailChanged(chosen.path);
  bytes.resize(n);
  CheckUnchanged(file, chosen);
  file.Close();
}

// Reads the chosen file from its start in chunks of at most kReadChunk, handing each to
// take. The file must be as it was sized, before and after the read, so a file read twice
// is unchanged across both reads.
template <typename Take>
void ReadInChunks(File& file, const ChosenFile& chosen, Take&& take) {
  file.Seek(0);
  std::vector<uint8_t> chunk(static_cast<size_t>(std::min<int64_t>(chosen.size, kReadChunk)));
  for (int64_t done = 0; done < chosen.size;) {
    const size_t want = static_cast<size_t>(std::min<int64_t>(chosen.size - done, kReadChunk));
    if (file.ReadUpTo(chunk.data(), want) != want) FailChanged(chosen.path);
    take(chunk.data(), want);
    done += static_cast<int64_t>(want);
  }
  uint8_t past = 0;
  if (file.ReadUpTo(&past, 1) != 0) FailChanged(chosen.path);
  CheckUnchanged(file, chosen);
}

IndexEntry EntryOf(const BlockHeader& header, const std::string& name) {
  return IndexEntry{header.packedSize,
                    header.originalSize,
                    static_cast<uint32_t>(header.fileDate),
                    0,
                    static_cast<uint8_t>(header.method),
                    name};
}

// Turns block (room for the block header, then the file's bytes) into the file's data
// block, and gives its index entry (startOffset left for the caller). Holds the file and
// its stream, nothing more.
std::vector<uint8_t> MakeBlock(std::vector<uint8_t> block, const ChosenFile& f, int level,
                               IndexEntry& entry) {
  const size_t n = block.size() - kBlockHeaderSize;
  BlockHeader header{static_cast<int32_t>(n + kBlockHeaderSize), static_cast<int32_t>(n),
                     static_cast<int32_t>(f.date), kMethodStored};
  if (level >= 0 && level <= 2) {
    std::vector<uint8_t> stream(kBlockHeaderSize + CompressRoom(n));
    const size_t m =
        Compress(block.data() + kBlockHeaderSize, n, level, stream.data() + kBlockHeaderSize);
    if (m < n) {
      stream.resize(kBlockHeaderSize + m);
      block = std::move(stream);
      header.packedSize = static_cast<int32_t>(m + kBlockHeaderSize);
      header.method = kMethodCompressed;
    }
  }
  std::vector<uint8_t> raw;
  AppendBlockHeader(raw, header);
  std::copy(raw.begin(), raw.end(), block.begin());
  entry = EntryOf(header, f.name);
  return block;
}

// Appends the data block of the n bytes at data to out, as MakeBlock makes it, and gives
// its index entry (startOffset left for the caller).
IndexEntry AppendBlock(std::vector<uint8_t>& out, const uint8_t* data, size_t n,
                       const std::string& name, uint32_t date, int level) {
  const size_t at = out.size();
  BlockHeader header{static_cast<int32_t>(n + kBlockHeaderSize), static_cast<int32_t>(n),
                     static_cast<int32_t>(date), kMethodStored};
  bool compressed = false;
  if (level >= 0 && level <= 2) {
    out.resize(at + kBlockHeaderSize + CompressRoom(n));
    const size_t m = Compress(data, n, level, out.data() + at + kBlockHeaderSize);
    if (m < n) {
      out.resize(at + kBlockHeaderSize + m);
      header.packedSize = static_cast<int32_t>(m + kBlockHeaderSize);
      header.method = kMethodCompressed;
      compressed = true;
    }
  }
  if (!compressed) {
    out.resize(at + kBlockHeaderSize);
    out.insert(out.end(), data, data + n);
  }
  std::vector<uint8_t> raw;
  AppendBlockHeader(raw, header);
  std::copy(raw.begin(), raw.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
  return EntryOf(header, name);
}

// ---------------------------------------------------------------------------
// Blocks made ahead on worker threads
// ---------------------------------------------------------------------------

// The blocks of consecutive chosen files, one after another as the archive holds them.
struct MadeBatch {
  std::vector<uint8_t> blocks;
  std::vector<IndexEntry> entries;  // startOffset left for the writer
};

// A batch holds up to this many files and, beyond its first file, this many file bytes, so
// that a task's cost dwarfs its handing on while every thread still gets work.
constexpr size_t kBatchFiles = 128;
constexpr int64_t kBatchBytes = int64_t{256} << 10;
// Beyond the batch being written, no further batch is started while the batches in flight
// weigh this much: each file its bytes, its stream and kFileWeight for its entry.
constexpr int64_t kBytesAhead = int64_t{16} << 20;
constexpr int64_t kFileWeight = 512;

// Makes the chosen files' blocks in their order, in batches of consecutive files, within
// kBytesAhead of the writer, on the pool; without a pool, each batch on the caller's thread
// when it is taken. The level is asked on the caller's thread, file by file in order, right
// before the file is handed on to be read. A failure to read a file comes out of Next() at
// its batch's turn, as if it had been read there.
class BlocksAhead {
 public:
  BlocksAhead(std::vector<ChosenFile>& files, const LevelFn& level, WorkerPool* pool)
      : files_(files), level_(level), pool_(pool) {}

  // Drops the batches in flight; those running end before the files they read go.
  ~BlocksAhead() {
    for (Batch& batch : inFlight_) {
      if (batch.made.valid()) batch.made.wait();
    }
  }

  // The files before upTo are sized, and may be read from now on.
  void Sized(size_t upTo) {
    sized_ = upTo;
    if (pool_ != nullptr) StartAhead();
  }

  // The blocks of the next files in order, from the next one on up to a file made at its
  // turn; those made at their turn go through LevelHere. All files are sized by then.
  MadeBatch Next() {
    if (inFlight_.empty()) Start();
    Batch batch = std::move(inFlight_.front());
    inFlight_.pop_front();
    weightInFlight_ -= batch.weight;
    if (pool_ != nullptr) StartAhead();
    if (!batch.made.valid()) return Make(files_, batch.first, batch.levels);
    return batch.made.get();
  }

  // The level of the next file, whose block the caller makes at its turn; the files after
  // it start ahead meanwhile.
  int LevelHere() {
    ++next_;
    const int level = level_();
    if (pool_ != nullptr) StartAhead();
    return level;
  }

 private:
  struct Batch {
    size_t first = 0;
    std::vector<int> levels;  // one per file
    int64_t weight = 0;
    std::future<MadeBatch> made;  // invalid when the writer makes the batch at its turn
  };

  static int64_t Weight(const ChosenFile& f) { return 2 * f.size + kFileWeight; }

  static MadeBatch Make(std::vector<ChosenFile>& files, size_t first,
                        const std::vector<int>& levels) {
    MadeBatch made;
    made.entries.reserve(levels.size());
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < levels.size(); ++i) {
      ChosenFile& f = files[first + i];
      ReadChosenFile(f, bytes);
      made.entries.push_back(
          AppendBlock(made.blocks, bytes.data(), bytes.size(), f.name, f.date, levels[i]));
    }
    return made;
  }

  // Starts the batches after those in flight, up to the archive itself, within the window.
  void StartAhead() {
    while (next_ < sized_ && !MadeAtItsTurn(files_[next_]) &&
           (inFlight_.empty() || weightInFlight_ + Weight(files_[next_]) <= kBytesAhead)) {
      Start();
    }
  }

  void Start() {
    Batch batch;
    batch.first = next_;
    int64_t bytes = 0;
    do {
      const ChosenFile& f = files_[next_++];
      batch.levels.push_back(level_());
      batch.weight += Weight(f);
      bytes += f.size;
    } while (next_ < sized_ && !MadeAtItsTurn(files_[next_]) && batch.levels.size() < kBatchFiles &&
             bytes + files_[next_].size <= kBatchBytes);
    if (pool_ != nullptr) {
      auto task = std::make_shared<std::packaged_task<MadeBatch()>>(
          [&files = files_, first = batch.first, levels = batch.levels] {
            return Make(files, first, levels);
          });
      batch.made = task->get_future();
      pool_->Submit([task] { (*task)(); });
    }
    weightInFlight_ += batch.weight;
    inFlight_.push_back(std::move(batch));
  }

  std::vector<ChosenFile>& files_;
  const LevelFn& level_;
  WorkerPool* pool_;
  size_t next_ = 0;   // the first file not yet started
  size_t sized_ = 0;  // the first file not yet sized
  int64_t weightInFlight_ = 0;
  std::deque<Batch> inFlight_;
};

// ---------------------------------------------------------------------------
// The layout of the rewrite
// ---------------------------------------------------------------------------

// The bytes after the index that an undo may have to put back are held in memory; an
// archive with more than this after its index gets its new blocks after its end.
constexpr int64_t kMaxTailBeyondIndex = int64_t{1} << 20;

struct AddPlan {
  bool append = false;  // new blocks and index after the end of the file
  int64_t blocksAt = 0;
  int64_t oldIndexCopyAt = 0;  // beyond anything the new blocks and index can reach
};

AddPlan PlanAdd(const OpenedArchive& archive, const std::vector<ChosenFile>& files,
                int64_t newIndexSize, bool mustAppend) {
  int64_t blockBytes = 0;
  for (const ChosenFile& f : files) blockBytes += f.size + kBlockHeaderSize;
  const int64_t indexOffset = archive.header.indexOffset;
  const int64_t tail = archive.size - indexOffset;

  AddPlan plan;
  // An index that begins inside the archive header cannot be written over either.
  plan.append = mustAppend || indexOffset < kArchiveHeaderSize || HasBlocksBeyondIndex(archive) ||
                tail > EncodedIndexSize(archive.entries) + kMaxTailBeyondIndex;
  plan.blocksAt = plan.append ? archive.size : indexOffset;
  const int64_t reach = plan.blocksAt + blockBytes + newIndexSize;
  ArchiveOffset(reach);
  plan.oldIndexCopyAt = std::max(reach, archive.size);
  if (!plan.append) ArchiveOffset(plan.oldIndexCopyAt);
  return plan;
}

// ---------------------------------------------------------------------------
// The rewrite
// ---------------------------------------------------------------------------

class AddRun {
 public:
  AddRun(OpenedArchive& archive, const LevelFn& level, const StopRequest& stop,
         const ProgressFn& progress, size_t jobs, FileDates dates)
      : archive_(archive),
        base_(archive.entries),
        level_(level),
        stop_(stop),
        progress_(progress),
        jobs_(jobs == 0 ? AllCores() : jobs),
        dates_(dates),
        writer_(archive.file) {}

  // The entries of the index the run wrote, once it has run.
  std::vector<IndexEntry> TakeIndex() { return std::move(written_); }

  // The new index starts with these entries instead of all the old ones, and the new
  // blocks go after the end of the file: the old index and blocks stay untouched.
  void DropAndAppend(std::vector<IndexEntry> base) {
    base_ = std::move(base);
    mustAppend_ = true;
  }

  void Run(const std::vector<std::string>& paths) {
    // Before the threads start, so that the table of descriptors is not yet shared.
    DescriptorBudget budget(paths.size(), archive_.file.Descriptor());
    if (jobs_ > 1) pool_.emplace(jobs_);
    files_.resize(paths.size());
    ahead_.emplace(files_, level_, pool_ ? &*pool_ : nullptr);
    SizeChosenFiles(files_, paths, archive_.file.Identity(), budget, dates_,
                    pool_ ? &*pool_ : nullptr, [this](size_t upTo) { ahead_->Sized(upTo); });
    std::vector<IndexEntry> all = base_;
    for (const ChosenFile& f : files_) all.push_back(IndexEntry{0, 0, 0, 0, 0, f.name});
    plan_ = PlanAdd(archive_, files_, EncodedIndexSize(all), mustAppend_);
    if (plan_.append) {
      RunAppending();
    } else {
      RunInPlace();
    }
  }

 private:
  // New blocks and index after the end of the file: nothing old is touched, and the
  // header switch alone makes them count.
  void RunAppending() {
    try {
      const Written written = WriteBlocksAndIndex();
      writer_.SyncAndPointHeaderAt(archive_.header.signature, written.indexAt);
    } catch (...) {
      UndoBeforeCopy();
      throw;
    }
  }

  // The header rests on a copy of the old index beyond everything the new blocks and
  // index can reach while they are written over the old index.
  void RunInPlace() {
    const int64_t indexOffset = archive_.header.indexOffset;
    oldTail_.resize(static_cast<size_t>(archive_.size - indexOffset));
    archive_.file.Seek(indexOffset);
    archive_.file.Read(oldTail_.data(), oldTail_.size());
    try {
      writer_.WriteAt(plan_.oldIndexCopyAt,
                      EncodeIndex(archive_.indexHeader.preservedWord, archive_.entries));
      writer_.SyncAndPointHeaderAt(archive_.header.signature, plan_.oldIndexCopyAt);
    } catch (...) {
      UndoBeforeCopy();
      throw;
    }
    Written written;
    try {
      written = WriteBlocksAndIndex();
      writer_.SyncAndPointHeaderAt(archive_.header.signature, written.indexAt);
    } catch (...) {
      UndoAfterCopy();
      throw;
    }
    // The new archive is in place; this only drops the copy behind it.
    writer_.TruncateAt(written.end);
    writer_.Sync();
  }

  struct Written {
    int64_t indexAt = 0;
    int64_t end = 0;  // of the new index
  };

  struct Progress {
    uint64_t done = 0;
    uint64_t total = 0;
  };

  // Takes the entry of the block of file k, just written at position, into the index and
  // tells the progress; position moves past the block.
  void TakeWritten(std::vector<IndexEntry>& entries, IndexEntry entry, int64_t& position, size_t k,
                   Progress& progress) {
    entry.startOffset = ArchiveOffset(position);
    position += entry.packedSize;
    entries.push_back(std::move(entry));
    progress.done += static_cast<uint64_t>(files_[k].size);
    const std::string_view next =
        k + 1 < files_.size() ? std::string_view(files_[k + 1].path) : std::string_view();
    if (progress_) progress_({progress.done, progress.total, next});
  }

  // Writes one block per chosen file from plan_.blocksAt on, in the chosen order, then the
  // new index after them. The blocks are made ahead on the worker threads; the archive
  // itself is read here, at its turn, since this thread writes the file it reads.
  Written WriteBlocksAndIndex() {
    std::vector<IndexEntry> entries = base_;
    entries.reserve(entries.size() + files_.size());
    Progress progress;
    for (const ChosenFile& f : files_) progress.total += static_cast<uint64_t>(f.size);
    int64_t position = plan_.blocksAt;
    BlocksAhead& ahead = *ahead_;
    for (size_t k = 0; k < files_.size();) {
      ChosenFile& f = files_[k];
      stop_.AtSafePoint();
      if (!MadeAtItsTurn(f)) {
        MadeBatch made = ahead.Next();
        writer_.WriteAt(position, made.blocks);
        for (IndexEntry& entry : made.entries)
          TakeWritten(entries, std::move(entry), position, k++, progress);
        continue;
      }
      IndexEntry entry;
      if (f.isArchive) {
        const int level = ahead.LevelHere();
        const std::vector<uint8_t> block = MakeBlock(ReadArchiveAsItWas(f), f, level, entry);
        writer_.WriteAt(position, block);
      } else {
        entry = StreamBlock(f, ahead.LevelHere(), position);
      }
      TakeWritten(entries, std::move(entry), position, k++, progress);
    }
    stop_.AtSafePoint();
    const std::vector<uint8_t> index = EncodeIndex(archive_.indexHeader.preservedWord, entries);
    writer_.WriteAt(position, index);
    written_ = std::move(entries);
    return Written{position, position + static_cast<int64_t>(index.size())};
  }

  // Writes the block of a large file at position as its source is read: the stream as it
  // comes and the header last. When the stream turns out not to pay, the file is read again
  // and stored over it. Every byte lies inside the room planned for the file stored.
  IndexEntry StreamBlock(ChosenFile& f, int level, int64_t position) {
    File file = OpenToRead(f);
    const int64_t n = f.size;
    const int64_t dataAt = position + kBlockHeaderSize;
    BlockHeader header{static_cast<int32_t>(n + kBlockHeaderSize), static_cast<int32_t>(n),
                       static_cast<int32_t>(f.date), kMethodStored};
    if (level >= 0 && level <= 2 && StreamCompressed(file, f, level, dataAt, header.packedSize)) {
      header.method = kMethodCompressed;
    } else {
      int64_t written = 0;
      ReadInChunks(file, f, [&](const uint8_t* bytes, size_t size) {
        writer_.WriteAt(dataAt + written, bytes, size);
        written += static_cast<int64_t>(size);
      });
    }
    std::vector<uint8_t> raw;
    AppendBlockHeader(raw, header);
    writer_.WriteAt(position, raw);
    return IndexEntry{header.packedSize,
                      header.originalSize,
                      f.date,
                      0,
                      static_cast<uint8_t>(header.method),
                      f.name};
  }

  // Codes f into the archive from dataAt on; false when the stream does not pay, and then
  // only bytes of [dataAt, dataAt + f.size) were written. Sets packedSize when it pays.
  bool StreamCompressed(File& file, const ChosenFile& f, int level, int64_t dataAt,
                        int32_t& packedSize) {
    const size_t n = static_cast<size_t>(f.size);
    LzssEncoder encoder(n, level, jobs_);
    std::vector<uint8_t> stream;
    size_t written = 0;
    const auto writeOut = [&] {
      const size_t size = std::min(stream.size(), n - written);
      writer_.WriteAt(dataAt + static_cast<int64_t>(written), stream.data(), size);
      written += size;
      stream.clear();
    };
    ReadInChunks(file, f, [&](const uint8_t* bytes, size_t size) {
      encoder.Feed(bytes, size, stream);
      if (encoder.GaveUp()) {
        stream.clear();
      } else if (!stream.empty()) {
        writeOut();
      }
    });
    const size_t m = encoder.Finish(stream);
    if (m >= n) return false;
    writeOut();
    packedSize = static_cast<int32_t>(m + kBlockHeaderSize);
    return true;
  }

  // The archive chosen as a file is added as it was before the command: the header may
  // name the copy of the old index by now, and new blocks may lie over the old index.
  std::vector<uint8_t> ReadArchiveAsItWas(const ChosenFile& chosen) {
    if (chosen.size != archive_.size) FailChanged(chosen.path);
    std::vector<uint8_t> block(kBlockHeaderSize + static_cast<size_t>(chosen.size));
    uint8_t* bytes = block.data() + kBlockHeaderSize;
    archive_.file.Seek(0);
    archive_.file.Read(bytes, static_cast<size_t>(chosen.size));
    std::vector<uint8_t> header;
    AppendArchiveHeader(header, archive_.header);
    std::copy(header.begin(), header.end(), bytes);
    if (!oldTail_.empty()) {
      std::copy(oldTail_.begin(), oldTail_.end(), bytes + archive_.header.indexOffset);
    }
    return block;
  }

  // Before the new blocks are written the old bytes are all still in place; only the
  // header and the end of the file may have to be put back.
  void UndoBeforeCopy() noexcept { PutBackOldArchive(writer_, archive_); }

  // The old index bytes go back under the copy first; each step starts only when the
  // one before it succeeded, so a failing disk stops the undo on a whole archive.
  void UndoAfterCopy() noexcept {
    try {
      writer_.PointHeaderAt(archive_.header.signature, plan_.oldIndexCopyAt);
      writer_.Sync();
      writer_.WriteAt(archive_.header.indexOffset, oldTail_);
      writer_.Sync();
      UndoBeforeCopy();
    } catch (...) {
      // The header names the copy of the old index or the new index; both are whole.
    }
  }

  OpenedArchive& archive_;
  std::vector<IndexEntry> base_;  // the entries the new index starts with
  bool mustAppend_ = false;
  const LevelFn& level_;
  const StopRequest& stop_;
  const ProgressFn& progress_;
  size_t jobs_;
  FileDates dates_;
  ArchiveWriter writer_;
  std::vector<ChosenFile> files_;
  // Files are read ahead from their sizing on; declared before the pool, whose threads
  // end first.
  std::optional<BlocksAhead> ahead_;
  AddPlan plan_;
  std::vector<uint8_t> oldTail_;     // the bytes from the old indexOffset to the old end
  std::vector<IndexEntry> written_;  // the entries of the new index, once written
  // Declared last, so it is destroyed first: the threads end before the files they read go.
  std::optional<WorkerPool> pool_;
};

}  // namespace

AddResult AddFiles(const std::string& path, const std::vector<std::string>& files,
                   const LevelFn& level, const StopRequest& stop, const ProgressFn& progress,
                   size_t jobs, FileDates dates) {
  std::optional<OpenedArchive> archive = OpenForRewrite(path);
  if (!archive) return AddResult{true, 0, {}};
  AddRun run(*archive, level, stop, progress, jobs, dates);
  run.Run(files);
  // The index just written is the one on disk: the archive is still held under the lock.
  AddResult result{false, files.size(), run.TakeIndex()};
  archive->file.Close();
  return result;
}

void AppendFilesDropping(OpenedArchive& archive, const std::vector<std::string>& files,
                         const std::vector<bool>& dropped, const LevelFn& level,
                         const StopRequest& stop, const ProgressFn& progress, size_t jobs,
                         FileDates dates) {
  std::vector<IndexEntry> kept;
  for (size_t i = 0; i < archive.entries.size(); ++i) {
    if (!dropped[i]) kept.push_back(archive.entries[i]);
  }
  AddRun run(archive, level, stop, progress, jobs, dates);
  run.DropAndAppend(std::move(kept));
  run.Run(files);
}

}  // namespace quarvel
