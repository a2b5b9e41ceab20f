#include "ops/Comparing.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

namespace quarvel {

namespace {

// A part of a b entry's bytes, or the end of that entry (bytes empty, ended set).
struct Part {
  size_t pair = 0;
  std::vector<uint8_t> bytes;
  bool ended = false;
};

// The parts of the b stream on their way to the comparing thread: at most kWaiting held.
class PartQueue {
 public:
  static constexpr size_t kWaiting = 4;

  // False when the reader has stopped taking parts.
  bool Put(Part part) {
    std::unique_lock<std::mutex> lock(mutex_);
    room_.wait(lock, [this] { return parts_.size() < kWaiting || closed_; });
    if (closed_) return false;
    parts_.push_back(std::move(part));
    ready_.notify_one();
    return true;
  }

  // nullopt once the stream has ended and every part has been taken.
  std::optional<Part> Take() {
    std::unique_lock<std::mutex> lock(mutex_);
    ready_.wait(lock, [this] { return !parts_.empty() || done_; });
    if (parts_.empty()) return std::nullopt;
    Part part = std::move(parts_.front());
    parts_.pop_front();
    room_.notify_one();
    return part;
  }

  void EndStream() {
    std::lock_guard<std::mutex> lock(mutex_);
    done_ = true;
    ready_.notify_all();
  }

  void StopTaking() {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    room_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable room_, ready_;
  std::deque<Part> parts_;
  bool done_ = false;
  bool closed_ = false;
};

// Thrown through the sink when the reader of parts has stopped, to end the b stream.
struct ReaderStopped {};
// Thrown through the a sink when the b stream ended early, to end the a stream.
struct BStreamEnded {};

// Streams the b entries of the pairs read into the queue, then ends it.
void StreamB(const std::vector<EntryToExtract>& entries, const std::vector<size_t>& pairOf,
             const StopRequest& stop, PartQueue& queue, StreamFailure& failure,
             std::exception_ptr& threw) {
  size_t current = 0;
  EntrySink sink;
  sink.bytes = [&](const uint8_t* bytes, size_t n) {
    if (!queue.Put(Part{pairOf[current], std::vector<uint8_t>(bytes, bytes + n), false}))
      throw ReaderStopped{};
  };
  sink.ended = [&](size_t k) {
    if (!queue.Put(Part{pairOf[k], {}, true})) throw ReaderStopped{};
    current = k + 1;
  };
  try {
    failure = StreamEntries(entries, sink, stop);
  } catch (const ReaderStopped&) {
  } catch (...) {
    threw = std::current_exception();
  }
  queue.EndStream();
}

// Compares the a stream, as it comes, with the parts of b taken from the queue.
class Comparer {
 public:
  Comparer(PartQueue& queue, std::vector<bool>& differ) : queue_(queue), differ_(differ) {}

  void Bytes(size_t pair, const uint8_t* bytes, size_t n) {
    while (n > 0) {
      if (!Fill(pair)) {
        differ_[pair] = true;  // b ended first
        return;
      }
      const size_t step = std::min(n, part_->bytes.size() - at_);
      if (std::memcmp(bytes, part_->bytes.data() + at_, step) != 0) differ_[pair] = true;
      at_ += step;
      bytes += step;
      n -= step;
    }
  }

  // At the end of the pair's a entry: what b still has of it makes them differ.
  void Ended(size_t pair) {
    while (Fill(pair)) {
      differ_[pair] = true;
      at_ = part_->bytes.size();
    }
    if (!part_ || part_->pair != pair || !part_->ended) throw BStreamEnded{};
    part_.reset();
  }

 private:
  // True when unread bytes of the pair's b entry are at hand; false at its end.
  bool Fill(size_t pair) {
    while (!part_ || (!part_->ended && at_ == part_->bytes.size())) {
      part_ = queue_.Take();
      at_ = 0;
      if (!part_) throw BStreamEnded{};
    }
    if (part_->pair != pair) throw BStreamEnded{};
    return !part_->ended;
  }

  PartQueue& queue_;
  std::vector<bool>& differ_;
  std::optional<Part> part_;
  size_t at_ = 0;
};

}  // namespace

ContentComparison CompareContents(const std::vector<EntryPair>& pairs, const StopRequest& stop) {
  ContentComparison result;
  result.differ.assign(pairs.size(), false);
  std::vector<EntryToExtract> as, bs;
  std::vector<size_t> pairOf;
  for (size_t p = 0; p < pairs.size(); ++p) {
    if (pairs[p].a.entry.originalSize != pairs[p].b.entry.originalSize) {
      result.differ[p] = true;
      continue;
    }
    as.push_back(pairs[p].a);
    bs.push_back(pairs[p].b);
    pairOf.push_back(p);
  }
  PartQueue queue;
  StreamFailure failureB;
  std::exception_ptr threwB;
  std::thread reader([&] { StreamB(bs, pairOf, stop, queue, failureB, threwB); });
  Comparer comparer(queue, result.differ);
  size_t current = 0;
  EntrySink sink;
  sink.bytes = [&](const uint8_t* bytes, size_t n) { comparer.Bytes(pairOf[current], bytes, n); };
  sink.ended = [&](size_t k) {
    comparer.Ended(pairOf[k]);
    current = k + 1;
  };
  StreamFailure failureA;
  std::exception_ptr threwA;
  try {
    failureA = StreamEntries(as, sink, stop);
  } catch (const BStreamEnded&) {
  } catch (...) {
    threwA = std::current_exception();
  }
  queue.StopTaking();
  reader.join();
  if (threwA) std::rethrow_exception(threwA);
  if (threwB) std::rethrow_exception(threwB);
  // The entry that failed first in the order of pairs is told.
  const bool aFailed = !failureA.Ok();
  const bool bFailed = !failureB.Ok();
  if (aFailed && (!bFailed || failureA.entry <= failureB.entry)) {
    result.failure = failureA;
    result.failure.entry = pairOf[failureA.entry];
  } else if (bFailed) {
    result.failure = failureB;
    result.failure.entry = pairOf[failureB.entry];
    result.failureInB = true;
  }
  return result;
}

}  // namespace quarvel
