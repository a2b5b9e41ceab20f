#include "ops/Streaming.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <thread>
#include <utility>

#include "core/Error.h"
#include "core/Lzss.h"
#include "ops/Job.h"
#include "ops/ListedRows.h"

namespace quarvel {

namespace {

// Reads the payload in parts with read(at, bytes, n), at counting from the payload's start,
// and hands each to feed.
template <class Read, class Feed>
void ReadInParts(const Read& read, int64_t toRead, const Feed& feed) {
  std::vector<uint8_t> part(static_cast<size_t>(std::min(toRead, kPayloadPart)));
  for (int64_t done = 0; done < toRead;) {
    const size_t step = static_cast<size_t>(std::min(toRead - done, kPayloadPart));
    read(done, part.data(), step);
    done += static_cast<int64_t>(step);
    feed(part.data(), step);
  }
}

// Hands each part to sink on a thread of its own while the caller decodes the next, one part
// at a time: the decoder keeps a part as handed out until its sink is called again. What the
// sink throws comes out of the next call, or of Drain.
class OverlappedSink {
 public:
  explicit OverlappedSink(const ByteSink& sink) : sink_(sink), thread_([this] { Run(); }) {}
  // Lets the part being handed over finish first: its bytes are still there.
  ~OverlappedSink() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      quit_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  OverlappedSink(const OverlappedSink&) = delete;
  OverlappedSink& operator=(const OverlappedSink&) = delete;

  void operator()(const uint8_t* bytes, size_t n) {
    Drain();
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      bytes_ = bytes;
      size_ = n;
      pending_ = true;
    }
    changed_.notify_all();
  }

  // Waits until the parts are handed over; throws what the sink threw.
  void Drain() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !pending_; });
    if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return pending_ || quit_; });
      if (!pending_) return;
      lock.unlock();
      std::exception_ptr error;
      try {
        if (!failed_) sink_(bytes_, size_);
      } catch (...) {
        error = std::current_exception();
      }
      lock.lock();
      if (error) {
        error_ = error;
        failed_ = true;  // nothing more goes to a sink that failed
      }
      pending_ = false;
      changed_.notify_all();
    }
  }

  const ByteSink& sink_;
  std::mutex mutex_;
  std::condition_variable changed_;
  const uint8_t* bytes_ = nullptr;
  size_t size_ = 0;
  bool pending_ = false;
  bool quit_ = false;
  bool failed_ = false;
  std::exception_ptr error_;
  std::thread thread_;  // last: started once the rest is set up
};

// Blocks that decode to more than this overlap the decoding with the sink; for smaller
// ones a thread would cost more than it saves.
constexpr int64_t kOverlapFrom = int64_t{4} << 20;

// False when the stream ends before size bytes.
template <class Read>
bool StreamDecoded(const Read& read, int64_t length, int64_t size, const ByteSink& sink) {
  LzssDecoder decoder(static_cast<size_t>(size));
  if (size <= kOverlapFrom) {
    ReadInParts(read, length,
                [&](const uint8_t* bytes, size_t n) { decoder.Feed(bytes, n, sink); });
    if (!decoder.Decoded()) return false;
    decoder.Finish(sink);
    return true;
  }
  OverlappedSink overlapped(sink);
  const ByteSink handOver = [&overlapped](const uint8_t* bytes, size_t n) { overlapped(bytes, n); };
  try {
    ReadInParts(read, length,
                [&](const uint8_t* bytes, size_t n) { decoder.Feed(bytes, n, handOver); });
  } catch (...) {
    overlapped.Drain();  // a failure of the sink came first
    throw;
  }
  const bool decoded = decoder.Decoded();
  if (decoded) decoder.Finish(handOver);
  overlapped.Drain();
  return decoded;
}

}  // namespace

void CheckPayloadInsideFile(File& file, const BlockHeader& header) {
  if (header.packedSize < kBlockHeaderSize) throw Error(std::string(msg::kRangeCheck));
  if (header.packedSize - kBlockHeaderSize > file.Size() - file.Position()) ThrowReadBeyondEnd();
}

namespace {

template <class Read>
bool TryStreamWith(const Read& read, const BlockHeader& header, const ByteSink& sink) {
  if (header.method != kMethodCompressed && header.method != kMethodStored) return true;
  if (header.originalSize < 0) throw Error(std::string(msg::kRangeCheck));
  const int64_t length = int64_t{header.packedSize} - kBlockHeaderSize;
  const int64_t size = header.originalSize;
  if (header.method == kMethodStored) {
    if (size > length) ThrowReadBeyondEnd();
    ReadInParts(read, size, sink);
    return true;
  }
  if (size > MaxExpandedSize(length)) return false;
  return StreamDecoded(read, length, size, sink);
}

}  // namespace

bool TryStreamBlockContent(File& file, const BlockHeader& header, const ByteSink& sink) {
  return TryStreamWith([&file](int64_t, uint8_t* bytes, size_t n) { file.Read(bytes, n); }, header,
                       sink);
}

BlockHeader ReadBlockHeaderAt(const File& file, int64_t offset) {
  uint8_t raw[kBlockHeaderSize];
  file.ReadAt(offset, raw, sizeof raw);
  const BlockHeader header{LoadI32(raw), LoadI32(raw + 4), LoadI32(raw + 8), LoadI32(raw + 12)};
  if (header.packedSize < kBlockHeaderSize) throw Error(std::string(msg::kRangeCheck));
  if (header.packedSize - kBlockHeaderSize > file.Size() - offset - kBlockHeaderSize) {
    ThrowReadBeyondEnd();
  }
  return header;
}

void StreamBlockAt(const File& file, int64_t offset, const BlockHeader& header,
                   const ByteSink& sink) {
  const int64_t payload = offset + kBlockHeaderSize;
  const auto read = [&file, payload](int64_t at, uint8_t* bytes, size_t n) {
    file.ReadAt(payload + at, bytes, n);
  };
  if (!TryStreamWith(read, header, sink)) ThrowReadBeyondEnd();
}

void StreamBlockContent(File& file, const BlockHeader& header, const ByteSink& sink) {
  if (!TryStreamBlockContent(file, header, sink)) ThrowReadBeyondEnd();
}

namespace {

// An archive under its shared lock, with its index as it was read once.
struct LockedArchive {
  explicit LockedArchive(const std::string& path) : file(OpenShared(path)), index(file) {}
  File file;
  CurrentIndex index;
};

// What the sink threw, carried past the read failures' handlers.
struct SinkThrew {
  std::exception_ptr error;
};

StreamFailure Failed(ReadFailure failure, std::string message, size_t entry) {
  return {failure, std::move(message), entry};
}

class EntryStreamer {
 public:
  EntryStreamer(const EntrySink& sink, const StopRequest& stop) : sink_(sink), stop_(stop) {}

  // As ReadEntry reads it, with its failures.
  StreamFailure One(size_t k, const EntryToExtract& e) {
    bool opened = false;
    try {
      LockedArchive& archive = ArchiveAt(e.archive);
      opened = true;
      const IndexEntry& entry = archive.index.EntryOf(e.entry);
      const BlockHeader header = ReadBlockHeader(archive.file, entry.startOffset);
      CheckPayloadInsideFile(archive.file, header);
      StreamBlockContent(archive.file, header,
                         [this](const uint8_t* bytes, size_t n) { Hand(bytes, n); });
      return {};
    } catch (const SinkThrew& threw) {
      std::rethrow_exception(threw.error);
    } catch (const ArchiveChanged& e) {
      return Failed(ReadFailure::ArchiveChanged, e.what(), k);
    } catch (const std::bad_alloc&) {
      return Failed(ReadFailure::OutOfMemory, std::string(msg::kOutOfMemory), k);
    } catch (const Error& e) {
      // Once the index has been read, a failure is a damaged block.
      return Failed(opened ? ReadFailure::Damaged : ReadFailure::Unreadable, e.what(), k);
    }
  }

 private:
  LockedArchive& ArchiveAt(const std::string& path) {
    auto found = open_.find(path);
    if (found == open_.end()) found = open_.try_emplace(path, path).first;
    return found->second;
  }

  void Hand(const uint8_t* bytes, size_t n) {
    try {
      stop_.AtSafePoint();
      sink_.bytes(bytes, n);
    } catch (...) {
      throw SinkThrew{std::current_exception()};
    }
  }

  const EntrySink& sink_;
  const StopRequest& stop_;
  // By path byte for byte; entries of a merged listing alternate between its archives.
  std::map<std::string, LockedArchive> open_;
};

}  // namespace

StreamFailure StreamEntries(const std::vector<EntryToExtract>& entries, const EntrySink& sink,
                            const StopRequest& stop) {
  EntryStreamer streamer(sink, stop);
  for (size_t k = 0; k < entries.size(); ++k) {
    stop.AtSafePoint();
    StreamFailure failure = streamer.One(k, entries[k]);
    if (!failure.Ok()) return failure;
    if (sink.ended) sink.ended(k);
  }
  return {};
}

}  // namespace quarvel
