// The LZSS codec. The encoder writes exactly the stream of the exhaustive greedy search (the
// game and every archive written so far rely on it); its match finders live in
// core/LzssMatchFinders.h. Runs of one byte value are coded without a search; the decoder
// copies whole groups of literals and non-overlapping matches in one move.
#include "core/Lzss.h"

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
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "core/Error.h"
#include "core/LzssMatchFinders.h"
#include "core/LzssStream.h"

namespace quarvel {
namespace {

using namespace lzss;

size_t WindowOfLevel(int level) {
  if (level == 0) return 4095;
  if (level == 1) return 512;
  return 64;
}

// ============================================================================================
// Compression
// ============================================================================================

// Stores v with its lowest byte first.
void StoreLittle64(uint8_t* p, uint64_t v) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(p, &v, sizeof v);
  } else {
    for (size_t i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
  }
}

class StreamWriter {
 public:
  explicit StreamWriter(uint8_t* dst) : dst_(dst) {}

  // The stream's length in dst: after the bytes handed out by TakeReady.
  size_t Out() const { return out_; }
  size_t Taken() const { return taken_; }

  // Appends the bytes before the pending flag byte, which are final, to ready and moves
  // the rest (at most one group) to the front of dst.
  void TakeReady(std::vector<uint8_t>& ready) {
    ready.insert(ready.end(), dst_, dst_ + flagAt_);
    std::memmove(dst_, dst_ + flagAt_, out_ - flagAt_);
    taken_ += flagAt_;
    out_ -= flagAt_;
    flagAt_ = 0;
  }

  // The bytes after those taken, up to the stream's end; call Finish first.
  const uint8_t* Rest() const { return dst_; }
  size_t RestSize() const { return out_; }

  void Literal(uint8_t byte) {
    flags_ |= static_cast<uint8_t>(1u << count_);
    dst_[out_++] = byte;
    EndToken();
  }

  void Reference(size_t candidate, size_t length) {
    const uint64_t token = ReferenceToken(candidate, length);
    dst_[out_] = static_cast<uint8_t>(token & 0xFF);
    dst_[out_ + 1] = static_cast<uint8_t>(token >> 8);
    out_ += 2;
    EndToken();
  }

  bool AtGroupStart() const { return count_ == 0; }

  // Where the flag byte of the group not yet complete lies, before any bytes are taken.
  size_t PendingFlagAt() const { return flagAt_; }

  // Where tokens written by others go: the next token's bytes at Next(), the pending flag
  // byte at PendingFlag(), which holds that group's bits so far.
  uint8_t* Next() { return dst_ + out_; }
  uint8_t* PendingFlag() {
    dst_[flagAt_] = flags_;
    return dst_ + flagAt_;
  }
  size_t PendingInGroup() const { return static_cast<size_t>(count_); }

  // Takes over tokens that others wrote after Next(): tokens of them, of bytes token bytes,
  // with a flag byte before each group begun among them; lastFlag is the flag byte of the
  // last group that holds any of them.
  void Adopt(size_t tokens, size_t bytes, uint8_t* lastFlag) {
    const size_t total = static_cast<size_t>(count_) + tokens;
    out_ += bytes + total / 8;
    count_ = static_cast<int>(total % 8);
    if (count_ == 0) {
      flagAt_ = out_ - 1;  // the next group's flag byte, reserved after the last token
      flags_ = 0;
    } else {
      flagAt_ = static_cast<size_t>(lastFlag - dst_);
      flags_ = *lastFlag;
    }
  }

  // A whole group of eight 18-byte references at a group start, to the candidates first,
  // first + step, ... first + 7 * step.
  void EightLongReferences(size_t first, size_t step) {
    uint8_t* to = dst_ + out_;
    for (size_t half = 0; half < 2; ++half) {
      uint64_t word = 0;  // four tokens, built in a register: no byte stores to merge
      for (size_t k = 0; k < 4; ++k) {
        const uint64_t token = ReferenceToken(first + (4 * half + k) * step, kMaxMatch);
        word |= token << (16 * k);
      }
      StoreLittle64(to + 8 * half, word);
    }
    out_ += 16;
    dst_[flagAt_] = 0;  // eight references: no literal flags
    flagAt_ = out_++;
  }

  // Writes the pending flag byte, also when its group is empty; returns the stream length.
  size_t Finish() {
    dst_[flagAt_] = flags_;
    return out_;
  }

 private:
  // The two bytes of a reference in the low 16 bits, the first lowest: the ring position's low
  // byte, then its high four bits over the length less three.
  static uint64_t ReferenceToken(size_t candidate, size_t length) {
    const uint64_t r = (candidate + kRingStart) & kRingMask;
    return (r & 0xFF) | ((r >> 8) << 12) | (length - kMinMatch) << 8;
  }

  void EndToken() {
    if (++count_ < 8) return;
    dst_[flagAt_] = flags_;
    flags_ = 0;
    count_ = 0;
    flagAt_ = out_++;
  }

  uint8_t* dst_;
  size_t taken_ = 0;  // bytes handed out before dst_[0]
  size_t out_ = 1;
  size_t flagAt_ = 0;
  uint8_t flags_ = 0;
  int count_ = 0;
};

// The number of bytes at the end of [from, to) that equal b.
size_t SuffixRun(const uint8_t* src, size_t from, size_t to, uint8_t b) {
  size_t i = to;
  if constexpr (std::endian::native == std::endian::little) {
    const uint64_t pattern = 0x0101010101010101ull * b;
    for (; i - from >= 8; i -= 8) {
      const uint64_t diff = Load64(src + i - 8) ^ pattern;
      if (diff != 0) return to - i + static_cast<size_t>(std::countl_zero(diff)) / 8;
    }
  }
  while (i > from && src[i - 1] == b) --i;
  return to - i;
}

// The number of bytes at the start of [from, to) that equal b.
size_t PrefixRun(const uint8_t* src, size_t from, size_t to, uint8_t b) {
  size_t i = from;
  if (i < to && src[i] == b) {
    // Whole chunks whose every byte equals the next one: the library's memcmp is the fastest
    // scan at hand.
    constexpr size_t kChunk = 4096;
    while (to - i > kChunk && std::memcmp(src + i, src + i + 1, kChunk) == 0) i += kChunk;
  }
  if constexpr (std::endian::native == std::endian::little) {
    const uint64_t pattern = 0x0101010101010101ull * b;
    for (; to - i >= 32; i += 32) {
      const uint64_t any = (Load64(src + i) ^ pattern) | (Load64(src + i + 8) ^ pattern) |
                           (Load64(src + i + 16) ^ pattern) | (Load64(src + i + 24) ^ pattern);
      if (any != 0) break;
    }
    for (; to - i >= 8; i += 8) {
      const uint64_t diff = Load64(src + i) ^ pattern;
      if (diff != 0) return i - from + static_cast<size_t>(std::countr_zero(diff)) / 8;
    }
  }
  while (i < to && src[i] == b) ++i;
  return i - from;
}

// Codes runs of one byte value without a search. When every byte from the window start of
// pos to 18 bytes past pos is the same, the oldest candidate matches 18 bytes and is the
// first to do so: the exhaustive scan's choice. Costs nothing outside 18-byte matches.
// src holds [0, n) of the source, which ends there when atEnd; coding stops once the stream
// reaches limit bytes (the source's whole length).
class RunCoder {
 public:
  RunCoder(const uint8_t* src, size_t n, size_t window, bool atEnd, size_t limit)
      : src_(src), n_(n), window_(window), atEnd_(atEnd), limit_(limit) {}

  // Whether a run may hold the 18 bytes from pos and the byte before them: a cheap test
  // before CodeRun, which is worth a call only inside runs.
  bool MayBeInRun(size_t pos) const {
    return n_ - pos >= kMaxMatch && src_[pos - 1] == src_[pos] &&
           src_[pos + kMaxMatch - 1] == src_[pos];
  }

  // Called after a match of 18 that ended at pos: codes the tokens from pos on that lie in
  // a run and returns the position after them (pos when there are none).
  template <typename Writer>
  size_t CodeRun(size_t pos, Writer& writer) {
    if (!FindRun(pos)) return pos;
    while (pos + kMaxMatch <= to_ && writer.Out() < limit_) {
      const size_t start = WindowStart(pos);
      if (start < from_) break;  // the run began inside the window: an earlier byte differs
      if (writer.AtGroupStart() && CodeGroup(pos, writer)) {
        pos += kGroup;
        continue;
      }
      writer.Reference(start, kMaxMatch);
      pos += kMaxMatch;
    }
    // A run to the end of the source ends in one shorter match, capped by the end.
    if (atEnd_ && to_ == n_ && n_ - pos >= kMinMatch && n_ - pos < kMaxMatch &&
        writer.Out() < limit_ && WindowStart(pos) >= from_) {
      writer.Reference(WindowStart(pos), n_ - pos);
      pos = n_;
    }
    return pos;
  }

 private:
  static constexpr size_t kGroup = 8 * kMaxMatch;

  size_t WindowStart(size_t pos) const { return pos > window_ ? pos - window_ : 0; }

  // Codes eight tokens from pos at once when all lie in the run and the stream cannot reach
  // the source's length among them.
  template <typename Writer>
  bool CodeGroup(size_t pos, Writer& writer) const {
    if (pos + kGroup > to_ || writer.Out() + kGroupBytes >= limit_) return false;
    if (pos > window_) {
      writer.EightLongReferences(pos - window_, kMaxMatch);
    } else if (pos + kGroup - kMaxMatch <= window_) {
      writer.EightLongReferences(0, 0);  // the window still starts at byte 0
    } else {
      return false;
    }
    return true;
  }

  // Makes [from_, to_) a run of the byte at pos holding pos to pos + 18; false if none does.
  bool FindRun(size_t pos) {
    const uint8_t b = src_[pos];
    if (b == byte_ && from_ <= pos && pos < to_) return true;
    const size_t end = pos + kMaxMatch;
    const size_t start = WindowStart(pos);
    const size_t from = end - SuffixRun(src_, start, end, b);
    if (from > pos) return false;
    byte_ = b;
    from_ = from;
    to_ = end + PrefixRun(src_, end, n_, b);
    return true;
  }

  const uint8_t* src_;
  size_t n_;
  size_t window_;
  bool atEnd_;
  size_t limit_;
  uint8_t byte_ = 0;  // [from_, to_) holds only byte_; from_ may lie after the run's start
  size_t from_ = 0;
  size_t to_ = 0;
};

// Where a span of the source lies in memory: src holds [0, n), n being the source's end when
// atEnd. Elsewhere the source goes on after n, and tokens are coded only from positions at
// least 18 before n, where every cap is 18. Coding stops once the stream reaches limit, the
// source's whole length. A span that starts after 0 has a whole window before it, and src[0]
// lies at a multiple of 4096 of the source, so ring positions are the same as in the whole.
struct Span {
  const uint8_t* src;
  size_t n;
  bool atEnd;
  size_t limit;
};

// The greedy pass from pos until stop: at each position the match finder's choice, or a
// literal. Returns the position after the last token, which may lie past stop.
template <typename Writer, typename FindMatch>
size_t EncodeSpan(const Span& span, size_t window, size_t pos, size_t stop, Writer& target,
                  FindMatch&& find) {
  // A local copy, so that its fields stay in registers across the stores of the stream.
  Writer writer = target;
  // Locals, not the span's fields: the stores of the stream could alias those.
  const uint8_t* const src = span.src;
  const size_t limit = span.limit;
  RunCoder runs(src, span.n, window, span.atEnd, limit);
  if (pos == 0 && limit > 1) {
    // The first byte has no candidate; a run from it needs no search at all, and so no
    // working memory set up.
    writer.Literal(src[0]);
    pos = 1;
    if (runs.MayBeInRun(pos)) pos = runs.CodeRun(pos, writer);
  }
  while (pos < stop && writer.Out() < limit) {
    const Match m = find(pos);
    if (m.length >= kMinMatch) {
      writer.Reference(m.candidate, m.length);
      pos += m.length;
      if (m.length == kMaxMatch && runs.MayBeInRun(pos)) pos = runs.CodeRun(pos, writer);
    } else {
      writer.Literal(src[pos]);
      pos += 1;
    }
  }
  target = writer;
  return pos;
}

// The working memory of a finder, kept for further spans of the same source and level: a
// fresh allocation of that size costs more than a short span's coding.
struct FinderMemory {
  std::unique_ptr<uint16_t[]> words;
  size_t size = 0;  // in words; a longer span may need more
};

struct KeptFinders {
  FinderMemory best;
  FinderMemory medium;
  FinderMemory fast;
};

// Codes a span with the given finder, or with the exhaustive scan when its working memory
// cannot be had.
template <typename Finder, typename Writer>
size_t EncodeSpanWith(const Span& span, size_t window, size_t pos, size_t stop, Writer& writer,
                      FinderMemory& memory) {
  const size_t needed = Finder::WordsNeeded(span.n, window);
  if (memory.size < needed) {
    memory.words.reset(new (std::nothrow) uint16_t[needed]);
    memory.size = memory.words ? needed : 0;
  }
  if (!memory.words) {
    return EncodeSpan(span, window, pos, stop, writer,
                      [&](size_t at) { return ScanAllCandidates(span.src, span.n, at, window); });
  }
  Finder finder(span.src, span.n, window, memory.words.get());
  return EncodeSpan(span, window, pos, stop, writer, [&](size_t at) { return finder.Find(at); });
}

// kept holds the finders' memory for spans of one source, kept from earlier ones.
template <typename Writer>
size_t EncodeSpanAtLevel(int level, const Span& span, size_t pos, size_t stop, Writer& writer,
                         KeptFinders& kept) {
  const size_t window = WindowOfLevel(level);
  if (level == 0) return EncodeSpanWith<BestFinder>(span, window, pos, stop, writer, kept.best);
  if (level == 1) return EncodeSpanWith<MediumFinder>(span, window, pos, stop, writer, kept.medium);
  return EncodeSpanWith<FastFinder>(span, window, pos, stop, writer, kept.fast);
}

template <typename Writer>
size_t EncodeSpanAtLevel(int level, const Span& span, size_t pos, size_t stop, Writer& writer) {
  KeptFinders fresh;
  return EncodeSpanAtLevel(level, span, pos, stop, writer, fresh);
}

// ============================================================================================
// Compression in parts and on several threads
// ============================================================================================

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

namespace {

// ============================================================================================
// Decompression
// ============================================================================================

// Copies a match of `length` bytes (already cut at the end of the output) that starts
// `distance` (1 to 4096) bytes back from out[at], byte by byte as the stream defines it;
// bytes before out[0] read as spaces.
void CopyMatch(uint8_t* out, size_t at, size_t distance, size_t length) {
  if (distance <= at) {
    uint8_t* to = out + at;
    const uint8_t* from = to - distance;
    if (distance >= length) {
      std::memcpy(to, from, length);
    } else if (distance == 1) {
      std::memset(to, *from, length);
    } else {
      for (size_t k = 0; k < length; ++k) to[k] = from[k];
    }
    return;
  }
  for (size_t k = 0; k < length; ++k) {
    const size_t source = at + k;  // position + distance, so below distance means before byte 0
    out[at + k] = source >= distance ? out[source - distance] : kHistoryFill;
  }
}

// Room a group needs for the unchecked path: its eight tokens read at most 17 payload bytes
// and write at most 8 x 18 output bytes, plus the 24 bytes a match copy may spill over.
constexpr size_t kGroupPayload = kGroupBytes;
constexpr size_t kGroupOutput = 8 * kMaxMatch + 24;

// Copies a whole match where at least 24 bytes of output are left. Copying 8 bytes at a time
// is exact when the match starts 8 or more bytes back: each chunk reads only bytes written
// before it. The bytes spilled past the match are rewritten by the tokens that follow.
void CopyMatchWithRoom(uint8_t* out, size_t at, size_t distance, size_t length) {
  if (distance >= 8 && distance <= at) {
    uint8_t* to = out + at;
    const uint8_t* from = to - distance;
    std::memcpy(to, from, 8);
    std::memcpy(to + 8, from + 8, 8);
    std::memcpy(to + 16, from + 16, 8);
    return;
  }
  CopyMatch(out, at, distance, length);
}

// The distance back from output byte t to the latest earlier byte at ring position r.
size_t DistanceOf(size_t r, size_t t) {
  return kRingSize - ((r - kRingStart - t) & kRingMask);
}

}  // namespace

size_t Compress(const uint8_t* src, size_t n, int level, uint8_t* dst) {
  StreamWriter writer(dst);
  EncodeSpanAtLevel(level, Span{src, n, true, n}, 0, n, writer);
  return writer.Finish();
}

bool TryDecompress(const uint8_t* payload, size_t p, uint8_t* out, size_t n) {
  size_t in = 0;
  size_t produced = 0;
  // Groups with room to spare on both sides, without a check per token.
  while (p - in >= kGroupPayload && n - produced >= kGroupOutput) {
    const uint8_t flags = payload[in++];
    if (flags == 0xFF) {
      std::memcpy(out + produced, payload + in, 8);
      in += 8;
      produced += 8;
      continue;
    }
    for (int j = 0; j < 8; ++j) {
      if ((flags >> j) & 1) {
        out[produced++] = payload[in++];
        continue;
      }
      const size_t r = payload[in] | size_t{payload[in + 1] & 0xF0u} << 4;
      const size_t length = size_t{payload[in + 1] & 0x0Fu} + kMinMatch;
      in += 2;
      CopyMatchWithRoom(out, produced, DistanceOf(r, produced), length);
      produced += length;
    }
  }
  // The rest, token by token, checking every read against p and every write against n.
  while (produced < n) {
    if (in >= p) return false;
    const uint8_t flags = payload[in++];
    for (int j = 0; j < 8 && produced < n; ++j) {
      if ((flags >> j) & 1) {
        if (in >= p) return false;
        out[produced++] = payload[in++];
        continue;
      }
      if (p - in < 2) return false;
      const size_t r = payload[in] | size_t{payload[in + 1] & 0xF0u} << 4;
      const size_t length = std::min(size_t{payload[in + 1] & 0x0Fu} + kMinMatch, n - produced);
      in += 2;
      CopyMatch(out, produced, DistanceOf(r, produced), length);
      produced += length;
    }
  }
  return true;
}

namespace {
constexpr size_t kDecodedReady = size_t{1} << 20;  // output handed out at a time
}  // namespace

struct LzssDecoder::State {
  size_t n;
  size_t produced = 0;          // output bytes so far
  std::vector<uint8_t> window;  // output from windowAt on: the history, then the new bytes
  size_t windowAt = 0;
  size_t ready = 0;            // window[0, ready) has been handed out
  std::vector<uint8_t> carry;  // payload of a group not yet whole

  explicit State(size_t n_) : n(n_) { window.reserve(kRingSize + kDecodedReady + kGroupOutput); }

  // Decodes the group at in[0, size): its flag byte and tokens, each checked against size
  // and n. Returns the payload bytes it took, 0 when they are not all there.
  size_t Group(const uint8_t* in, size_t size) {
    size_t at = 0;
    if (size == 0) return 0;
    const uint8_t flags = in[at++];
    for (int j = 0; j < 8 && produced < n; ++j) {
      if ((flags >> j) & 1) {
        if (at >= size) return 0;
        window.push_back(in[at++]);
        ++produced;
        continue;
      }
      if (size - at < 2) return 0;
      const size_t r = in[at] | size_t{in[at + 1] & 0xF0u} << 4;
      const size_t length = std::min(size_t{in[at + 1] & 0x0Fu} + kMinMatch, n - produced);
      at += 2;
      const size_t local = window.size();
      window.resize(local + length);
      CopyMatch(window.data(), local, DistanceOf(r, produced), length);
      produced += length;
    }
    return at;
  }

  // Hands out what is ready beyond the history and keeps the last 4096 bytes.
  void HandOut(std::vector<uint8_t>& out, bool all) {
    if (!all && window.size() - ready < kDecodedReady) return;
    out.insert(out.end(), window.begin() + static_cast<ptrdiff_t>(ready), window.end());
    const size_t keep = std::min(window.size(), kRingSize);
    const size_t drop = window.size() - keep;
    window.erase(window.begin(), window.begin() + static_cast<ptrdiff_t>(drop));
    windowAt += drop;
    ready = window.size();
  }

  // Decodes whole groups of in[0, size); returns the bytes taken. At the end a group may be
  // short, since the n bytes end inside it.
  size_t Groups(const uint8_t* in, size_t size, std::vector<uint8_t>& out, bool atEnd) {
    size_t at = 0;
    while (produced < n && (atEnd ? at < size : size - at >= kGroupPayload)) {
      const size_t took = Group(in + at, size - at);
      if (took == 0) break;
      at += took;
      HandOut(out, false);
    }
    return at;
  }
};

LzssDecoder::LzssDecoder(size_t n) : state_(std::make_unique<State>(n)) {}

LzssDecoder::~LzssDecoder() = default;

void LzssDecoder::Feed(const uint8_t* payload, size_t size, std::vector<uint8_t>& out) {
  State& s = *state_;
  if (s.produced >= s.n) return;
  if (s.carry.empty()) {
    const size_t took = s.Groups(payload, size, out, false);
    s.carry.assign(payload + took, payload + size);
    return;
  }
  s.carry.insert(s.carry.end(), payload, payload + size);
  const size_t took = s.Groups(s.carry.data(), s.carry.size(), out, false);
  s.carry.erase(s.carry.begin(), s.carry.begin() + static_cast<ptrdiff_t>(took));
}

void LzssDecoder::Finish(std::vector<uint8_t>& out) {
  State& s = *state_;
  if (s.produced < s.n) {
    const size_t took = s.Groups(s.carry.data(), s.carry.size(), out, true);
    s.carry.erase(s.carry.begin(), s.carry.begin() + static_cast<ptrdiff_t>(took));
  }
  s.HandOut(out, true);
  if (s.produced < s.n) throw IoError(std::string(msg::kReadBeyondEnd), 0);
}

void Decompress(const uint8_t* payload, size_t p, uint8_t* out, size_t n) {
  if (!TryDecompress(payload, p, out, n)) {
    throw IoError(std::string(msg::kReadBeyondEnd), 0);
  }
}

int64_t MaxExpandedSize(int64_t payloadSize) {
  constexpr auto kGroup = static_cast<int64_t>(kGroupBytes);
  constexpr auto kLongest = static_cast<int64_t>(kMaxMatch);
  if (payloadSize <= 0) return 0;
  const int64_t tail = payloadSize % kGroup == 0 ? 0 : payloadSize % kGroup - 1;  // token bytes
  return payloadSize / kGroup * 8 * kLongest + tail / 2 * kLongest + tail % 2;
}

}  // namespace quarvel
