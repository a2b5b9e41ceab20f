// The encoder that takes a source in parts and hands the stream out in parts, coding one
// large source on several threads; doc/parallel-coding.md explains the scheme and why the
// stream is exactly that of Compress.
#include <algorithm>
#include <atomic>
#include <bit>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/Lzss.h"
#include "core/LzssStream.h"
#include "core/LzssWriter.h"

namespace quarvel {
namespace {

using namespace lzss;

// Counts the tokens of a finished stream that nothing was taken from, and the bytes they
// take without the flag bytes. Every group before the pending one holds eight tokens, and
// its flag byte says which are literals (one byte each) and which references (two bytes).
// Reading the flag bytes afterwards keeps the writer of single-thread coding untouched.
struct TokenCount {
  size_t tokens = 0;
  size_t bytes = 0;
};

TokenCount CountTokens(const uint8_t* stream, const StreamWriter& writer) {
  size_t groups = 0;
  for (size_t at = 0; at != writer.PendingFlagAt(); ++groups) {
    at += 1 + 16 - static_cast<size_t>(std::popcount(stream[at]));
  }
  return {8 * groups + writer.PendingInGroup(), writer.Out() - groups - 1};
}

// Reads back, token by token, a stream that StreamWriter wrote for a piece of the source
// from position at on.
class TokenReader {
 public:
  TokenReader() = default;
  TokenReader(const uint8_t* stream, size_t size, size_t at)
      : stream_(stream), size_(size), at_(at) {}

  // The position of the next token, once Next() has said there is one.
  size_t At() const { return at_; }
  size_t Length() const { return length_; }
  bool IsLiteral() const { return length_ == 1; }
  // The distance back of a reference.
  size_t Distance() const { return ((at_ + kRingStart - ring_) & kRingMask); }
  // The token's bytes in the stream: one for a literal, two for a reference.
  const uint8_t* Bytes() const { return stream_ + in_ - (IsLiteral() ? 1 : 2); }
  // The tokens before this one, and the bytes they take without the flag bytes.
  size_t Index() const { return index_ - 1; }
  size_t BytesBefore() const { return in_ - (IsLiteral() ? 1 : 2) - (index_ - 1) / 8 - 1; }

  // Moves to the next token; false after the last.
  bool Next() {
    at_ += length_;
    length_ = 0;
    if (bit_ == 8) {
      if (in_ >= size_) return false;
      flags_ = stream_[in_++];
      bit_ = 0;
    }
    if ((flags_ >> bit_++) & 1) {
      if (in_ >= size_) return false;
      in_ += 1;
      length_ = 1;
      ++index_;
      return true;
    }
    if (size_ - in_ < 2) return false;
    ring_ = stream_[in_] | size_t{stream_[in_ + 1] & 0xF0u} << 4;
    length_ = size_t{stream_[in_ + 1] & 0x0Fu} + kMinMatch;
    in_ += 2;
    ++index_;
    return true;
  }

 private:
  const uint8_t* stream_ = nullptr;
  size_t size_ = 0;
  size_t in_ = 0;
  size_t at_ = 0;
  size_t length_ = 0;
  size_t ring_ = 0;
  size_t index_ = 0;
  uint8_t flags_ = 0;
  int bit_ = 8;
};

// Copies tokens read from other streams into their place in the final stream, starting at
// `at` with token number u. Tokens are numbered from the first token of the group pending
// when the round began, so u % 8 is a token's place in its group. A segment that starts
// inside a group does not write that group's flag byte, which the segment before it owns: it
// keeps those bits apart (HeadBits) for the caller to add, so that no two threads write the
// same byte.
class SegmentWriter {
 public:
  SegmentWriter(uint8_t* at, size_t u) : p_(at), u_(u), first_(u) {
    if (u_ % 8 == 0) {
      flag_ = p_ - 1;
      owns_ = true;
    }
  }

  void Copy(const TokenReader& token) {
    if (u_ % 8 == 0 && u_ != first_) {
      Close();
      flag_ = p_++;
      owns_ = true;
    }
    const uint8_t* bytes = token.Bytes();
    if (token.IsLiteral()) {
      bits_ |= static_cast<uint8_t>(1u << (u_ % 8));
      *p_++ = bytes[0];
    } else {
      p_[0] = bytes[0];
      p_[1] = bytes[1];
      p_ += 2;
    }
    ++u_;
  }

  // Writes the flag byte of the last group begun here; returns it (nullptr when none began).
  uint8_t* Finish() {
    Close();
    return owns_ ? flag_ : nullptr;
  }
  bool StartsInGroup() const { return first_ % 8 != 0; }
  uint8_t HeadBits() const { return headBits_; }

 private:
  void Close() {
    if (owns_) {
      *flag_ = bits_;
    } else {
      headBits_ = bits_;
    }
    bits_ = 0;
  }

  uint8_t* p_;
  size_t u_;
  size_t first_;
  uint8_t* flag_ = nullptr;
  bool owns_ = false;
  uint8_t bits_ = 0;
  uint8_t headBits_ = 0;
};

// A fixed set of helper threads for the rounds of one encoder: each Run hands out the tasks
// 0 to count - 1, to the helpers and the calling thread, and returns once all have ended.
// A task is told which thread runs it (0 the caller, 1 to helpers the others), so that each
// thread can keep working memory of its own. Threads are made on first use; when the system
// makes fewer, the others do the work.
class RoundThreads {
 public:
  explicit RoundThreads(size_t helpers) : wanted_(helpers) {}
  ~RoundThreads() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
  }
  RoundThreads(const RoundThreads&) = delete;
  RoundThreads& operator=(const RoundThreads&) = delete;

  // Runs task(i, thread) for every i below count; the first failure of a task is thrown
  // after all have ended.
  template <typename Task>
  void Run(size_t count, Task&& task) {
    StartThreads();
    const std::function<void(size_t, size_t)> call = [&](size_t i, size_t t) { task(i, t); };
    std::unique_lock<std::mutex> lock(mutex_);
    task_ = &call;
    count_ = count;
    next_ = 0;
    remaining_ = count;
    failures_.assign(count, nullptr);
    lock.unlock();
    wake_.notify_all();
    lock.lock();
    TakeTasks(lock, 0);
    done_.wait(lock, [&] { return remaining_ == 0; });
    task_ = nullptr;
    count_ = 0;
    for (const std::exception_ptr& f : failures_) {
      if (f) std::rethrow_exception(f);
    }
  }

 private:
  void StartThreads() {
    while (threads_.size() < wanted_) {
      try {
        threads_.emplace_back([this, t = threads_.size() + 1] { Help(t); });
      } catch (const std::system_error&) {
        wanted_ = threads_.size();
      }
    }
  }

  // Claims and runs tasks under the lock's protection until none is left to claim.
  void TakeTasks(std::unique_lock<std::mutex>& lock, size_t thread) {
    while (next_ < count_) {
      const size_t i = next_++;
      const std::function<void(size_t, size_t)>* task = task_;
      lock.unlock();
      std::exception_ptr failure;
      try {
        (*task)(i, thread);
      } catch (...) {
        failure = std::current_exception();
      }
      lock.lock();
      failures_[i] = failure;
      if (--remaining_ == 0) done_.notify_one();
    }
  }

  void Help(size_t thread) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return stop_ || next_ < count_; });
      if (stop_) return;
      TakeTasks(lock, thread);
    }
  }

  size_t wanted_;
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  const std::function<void(size_t, size_t)>* task_ = nullptr;
  size_t count_ = 0;
  size_t next_ = 0;
  size_t remaining_ = 0;
  std::vector<std::exception_ptr> failures_;
  bool stop_ = false;
};

// How far past a part's next token start a walk codes at once while the two parses have not
// met yet.
constexpr size_t kOwnStretch = 256;
// A round holds kPieceBytes for each thread, in parts of kPartBytes that the threads take
// in turn, so that a thread held up by others does not hold up the round.
constexpr size_t kPieceBytes = size_t{256} << 10;
constexpr size_t kPartBytes = size_t{64} << 10;
constexpr size_t kPartsPerThread = kPieceBytes / kPartBytes;
constexpr size_t kSingleRoundBytes = size_t{1} << 20;
// Bytes kept beyond a round's end, so that every position before it has its 18 bytes.
constexpr size_t kAhead = 64;
// Stream room a piece has beyond its own bytes, for a run that goes on past its end; a
// longer run stops the piece there.
constexpr size_t kPieceSlack = size_t{16} << 10;
// How far into a piece the walk from the piece before may code by itself to meet it, and
// the stream room that walk has; further on, the round is joined on one thread.
constexpr size_t kMeetWithin = kPartBytes / 2;
constexpr size_t kMeetRoom = kMeetWithin / 8 * 9 + kOwnStretch + 2 * kGroupBytes;

// The room a stream of `bytes` source bytes needs, with the given limit on its length.
size_t PieceRoom(size_t bytes) {
  return (bytes + kAhead) / 8 * 9 + kPieceSlack;
}

// One piece of a round: its own parse, and the walk from the end of the piece before to
// where that parse is met.
struct Piece {
  size_t start = 0;
  size_t stop = 0;
  size_t end = 0;  // after the parse's last token
  std::vector<uint8_t> stream;
  size_t size = 0;
  size_t tokens = 0;
  size_t tokenBytes = 0;
  std::vector<uint8_t> walk;  // from the end of the piece before to the meeting
  size_t walkSize = 0;
  size_t walkTokens = 0;
  size_t walkBytes = 0;
  bool met = false;
  TokenReader meeting;  // at the piece's token where the walk meets it
};

}  // namespace

struct LzssEncoder::State {
  size_t n;
  int level;
  size_t threads;
  size_t roundBytes;
  std::vector<uint8_t> buffer;  // the source from base on, base a multiple of 4096
  size_t base = 0;
  size_t pos = 0;  // where the next token starts
  std::vector<uint8_t> stream;
  StreamWriter writer;
  std::vector<Piece> pieces;
  std::vector<KeptFinders> finders;  // one set for each thread, the caller's first
  std::unique_ptr<RoundThreads> helpers;

  State(size_t n_, int level_, size_t threads_)
      : n(n_),
        level(level_),
        threads(std::max<size_t>(1, threads_)),
        roundBytes(threads > 1 ? threads * kPieceBytes : kSingleRoundBytes),
        stream((roundBytes + kAhead) / 8 * 9 + 2 * kGroupBytes + 64),
        writer(stream.data()),
        finders(threads) {}

  size_t Fed() const { return base + buffer.size(); }
  bool GaveUp() const { return writer.Taken() + writer.Out() >= n; }
  // Before the end, as far as the look-ahead past the round: a run never takes the tokens
  // further than that.
  Span SpanTo(size_t stop, bool atEnd) const {
    const size_t held = atEnd ? buffer.size() : std::min(buffer.size(), stop - base + kAhead);
    // The writer counts from the bytes it has handed out.
    return Span{buffer.data(), held, atEnd, n - writer.Taken()};
  }

  // Codes from pos until stop (source positions); the final stream bytes go to out.
  void Round(size_t stop, bool atEnd, std::vector<uint8_t>& out) {
    const size_t from = pos - base;
    const size_t to = stop - base;
    const Span span = SpanTo(stop, atEnd);
    const size_t count = std::min(threads * kPartsPerThread, (to - from) / kPartBytes);
    if (count < 2) {
      pos = base + EncodeSpanAtLevel(level, span, from, to, writer, finders[0]);
    } else {
      pos = base + RoundOnThreads(span, from, to, count);
    }
    TakeAndCompact(out);
  }

  // On the threads: codes every part from its start into a stream of its own (part 0 from
  // the true parse's position), then the walks that meet them, then writes each part's tokens
  // from its meeting on into the stream. From the first part that no walk met, and for a
  // round whose stream might become as long as the source, the round is joined on this
  // thread instead. doc/parallel-coding.md describes the scheme.
  size_t RoundOnThreads(const Span& span, size_t from, size_t to, size_t count) {
    if (!helpers) helpers = std::make_unique<RoundThreads>(threads - 1);
    const size_t length = (to - from) / count;
    if (pieces.size() < count) pieces.resize(count);
    for (size_t k = 0; k < count; ++k) {
      Piece& piece = pieces[k];
      piece.start = from + k * length;
      piece.stop = k + 1 == count ? to : piece.start + length;
      piece.stream.resize(PieceRoom(piece.stop - piece.start));
      piece.walk.resize(kMeetRoom + 64);
    }
    // The later of two neighbouring parts to end walks from the one into the other.
    const std::unique_ptr<std::atomic<int>[]> ended(new std::atomic<int>[count]());
    helpers->Run(count, [&](size_t k, size_t t) {
      CodePiece(span, pieces[k], finders[t]);
      if (k > 0 && ended[k].fetch_add(1, std::memory_order_acq_rel) == 1) {
        WalkToMeeting(span, pieces[k - 1], pieces[k], finders[t]);
      }
      if (k + 1 < count && ended[k + 1].fetch_add(1, std::memory_order_acq_rel) == 1) {
        WalkToMeeting(span, pieces[k], pieces[k + 1], finders[t]);
      }
    });
    // The segments before the first part that was not met are written on the threads, when
    // they keep the stream short; the rest of the round is joined on this one.
    size_t met = 1;
    while (met < count && pieces[met].met) ++met;
    if (!WouldStayShort(met)) return Join(span, to, count, 0, pieces[0].start);
    WriteSegments(met);
    const size_t cur = pieces[met - 1].end;
    if (met == count && cur >= to) return cur;
    return Join(span, to, count, met, cur);
  }

  void CodePiece(const Span& span, Piece& piece, KeptFinders& kept) const {
    StreamWriter writer(piece.stream.data());
    const Span limited{span.src, span.n, span.atEnd, piece.stream.size() - 64};
    piece.end = EncodeSpanAtLevel(level, limited, piece.start, piece.stop, writer, kept);
    piece.size = writer.Finish();
    const TokenCount counted = CountTokens(piece.stream.data(), writer);
    piece.tokens = counted.tokens;
    piece.tokenBytes = counted.bytes;
  }

  // The true parse, once it has followed `before` to its end, goes on by itself until it
  // meets a token start of `after`; after.met tells whether it did within reach.
  void WalkToMeeting(const Span& span, Piece& before, Piece& after, KeptFinders& kept) const {
    StreamWriter walk(after.walk.data());
    const Span limited{span.src, span.n, span.atEnd, kMeetRoom};
    size_t cur = before.end;
    after.met = false;
    TokenReader tokens(after.stream.data(), after.size, after.start);
    // A part that its room cut short before its end leaves a gap no walk is meant to code.
    if (cur < after.start) tokens = TokenReader();
    while (tokens.Next()) {
      if (tokens.At() > cur) {
        if (cur >= after.start + kMeetWithin || walk.Out() >= kMeetRoom) break;
        cur = EncodeSpanAtLevel(level, limited, cur,
                                std::min(tokens.At() + kOwnStretch, after.stop), walk, kept);
      }
      if (tokens.At() == cur) {
        after.met = true;
        after.meeting = tokens;
        break;
      }
    }
    after.walkSize = walk.Finish();
    const TokenCount counted = CountTokens(after.walk.data(), walk);
    after.walkTokens = counted.tokens;
    after.walkBytes = counted.bytes;
  }

  // The tokens of segment k: the walk into piece k and that piece's tokens from the meeting
  // on (piece 0: all its tokens).
  size_t SegmentTokens(size_t k) const {
    const Piece& p = pieces[k];
    return k == 0 ? p.tokens : p.walkTokens + p.tokens - p.meeting.Index();
  }
  size_t SegmentBytes(size_t k) const {
    const Piece& p = pieces[k];
    return k == 0 ? p.tokenBytes : p.walkBytes + p.tokenBytes - p.meeting.BytesBefore();
  }

  // Whether the tokens of the first count segments keep the stream shorter than the source:
  // then none of them is cut off, and they can be written apart.
  bool WouldStayShort(size_t count) const {
    size_t tokens = writer.PendingInGroup();
    size_t bytes = 0;
    for (size_t k = 0; k < count; ++k) {
      tokens += SegmentTokens(k);
      bytes += SegmentBytes(k);
    }
    return writer.Taken() + writer.Out() + bytes + tokens / 8 < n;
  }

  void WriteSegments(size_t count) {
    struct Segment {
      uint8_t* at;
      size_t u;
      uint8_t* lastFlag = nullptr;
      bool startsInGroup = false;
      uint8_t headBits = 0;
    };
    std::vector<Segment> segments(count);
    // Before the segments write: the first may begin that flag byte's group anew.
    uint8_t* lastFlag = writer.PendingFlag();
    uint8_t* const next = writer.Next();
    size_t u = writer.PendingInGroup();
    size_t bytes = 0;
    for (size_t k = 0; k < count; ++k) {
      segments[k].u = u;
      segments[k].at = next + bytes + u / 8;
      u += SegmentTokens(k);
      bytes += SegmentBytes(k);
    }
    helpers->Run(count, [&](size_t k, size_t) {
      Piece& piece = pieces[k];
      SegmentWriter out(segments[k].at, segments[k].u);
      if (k == 0) {
        TokenReader tokens(piece.stream.data(), piece.size, piece.start);
        while (tokens.Next()) out.Copy(tokens);
      } else {
        TokenReader walk(piece.walk.data(), piece.walkSize, 0);
        while (walk.Next()) out.Copy(walk);
        TokenReader tokens = piece.meeting;
        do {
          out.Copy(tokens);
        } while (tokens.Next());
      }
      segments[k].lastFlag = out.Finish();
      segments[k].startsInGroup = out.StartsInGroup();
      segments[k].headBits = out.HeadBits();
    });
    // The groups that span segments get the bits of the later ones, in order.
    for (const Segment& s : segments) {
      if (s.startsInGroup) *lastFlag |= s.headBits;
      if (s.lastFlag) lastFlag = s.lastFlag;
    }
    writer.Adopt(u - writer.PendingInGroup(), bytes, lastFlag);
  }

  // Joins parts on this thread. The true parse, at cur, goes through the parts' streams from
  // part `first` on: where it stands at one of a part's token starts it takes that token,
  // and elsewhere it codes its own tokens until it gets to one.
  size_t Join(const Span& span, size_t to, size_t count, size_t first, size_t cur) {
    for (size_t k = first; k < count && cur < to && !GaveUp(); ++k) {
      TokenReader tokens(pieces[k].stream.data(), pieces[k].size, pieces[k].start);
      while (cur < to && !GaveUp() && tokens.Next()) {
        if (tokens.At() > cur) {
          // A little past the part's next token start: once the two parses meet they stay
          // together, and each call sets up a finder, which costs more than a few tokens.
          cur = EncodeSpanAtLevel(level, span, cur, std::min(tokens.At() + kOwnStretch, to), writer,
                                  finders[0]);
        }
        if (tokens.At() != cur || cur >= to || GaveUp()) continue;
        if (tokens.IsLiteral()) {
          writer.Literal(span.src[cur]);
        } else {
          writer.Reference(cur - tokens.Distance(), tokens.Length());
        }
        cur += tokens.Length();
      }
    }
    if (cur < to && !GaveUp()) cur = EncodeSpanAtLevel(level, span, cur, to, writer, finders[0]);
    return cur;
  }

  // The final stream bytes go out; the buffer keeps the window before pos.
  void TakeAndCompact(std::vector<uint8_t>& out) {
    writer.TakeReady(out);
    const size_t keepFrom = pos >= kRingSize ? (pos - kRingSize) / kRingSize * kRingSize : 0;
    if (keepFrom > base) {
      const size_t drop = std::min(keepFrom - base, buffer.size());
      buffer.erase(buffer.begin(), buffer.begin() + static_cast<ptrdiff_t>(drop));
      base += drop;
    }
  }
};

LzssEncoder::LzssEncoder(size_t n, int level, size_t threads)
    : state_(std::make_unique<State>(n, level, threads)) {}

LzssEncoder::~LzssEncoder() = default;

bool LzssEncoder::GaveUp() const {
  return state_->GaveUp();
}

void LzssEncoder::Feed(const uint8_t* data, size_t size, std::vector<uint8_t>& out) {
  State& s = *state_;
  if (size > s.n - s.Fed()) throw std::logic_error("more source bytes than announced");
  if (s.GaveUp()) {
    s.base += size;  // only the count matters now
    return;
  }
  // Room for a round, its window and a part of the usual size, so that it is not doubled.
  if (s.buffer.capacity() < s.roundBytes + 2 * kRingSize + kSingleRoundBytes + kAhead) {
    s.buffer.reserve(
        std::min(s.n - s.base, s.roundBytes + 2 * kRingSize + kSingleRoundBytes + kAhead));
  }
  s.buffer.insert(s.buffer.end(), data, data + size);
  while (!s.GaveUp() && s.Fed() - s.pos >= s.roundBytes + kAhead) {
    s.Round(s.pos + s.roundBytes, false, out);
  }
  if (s.GaveUp()) {
    s.base += s.buffer.size();
    s.buffer.clear();
    s.buffer.shrink_to_fit();
  }
}

size_t LzssEncoder::Finish(std::vector<uint8_t>& out) {
  State& s = *state_;
  if (s.Fed() != s.n) throw std::logic_error("fewer source bytes than announced");
  if (!s.GaveUp() && s.pos < s.n) {
    s.Round(s.n, true, out);
  }
  const size_t m = s.writer.Taken() + s.writer.Finish();
  out.insert(out.end(), s.writer.Rest(), s.writer.Rest() + s.writer.RestSize());
  return m;
}

}  // namespace quarvel
