// What every long operation shares: it reports its progress itself, and it is handed the
// request that may stop it, so that its safe points show in its signature.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string_view>

#include "core/Error.h"

namespace quarvel {

// How far a long operation is, reported after each file or entry (and, for a delete, after
// each batch of moved blocks).
struct JobProgress {
  uint64_t done = 0;   // bytes handled so far
  uint64_t total = 0;  // bytes to handle in all
  // What the next bytes belong to: a file's path as given or an entry's name (a Windows-1252
  // name, when itemIsEntryName), the archive being compacted for a delete; empty when all is
  // done or nothing is known.
  std::string_view item;
  bool itemIsEntryName = false;
};

using ProgressFn = std::function<void(const JobProgress&)>;

// What a window's Cancel button asks for in place of a signal: the running command stops
// as for a signal, but the program goes on.
inline constexpr int kCancelRequest = -1;

// The failure of an operation that stopped because it was asked to.
class Interrupted : public Error {
 public:
  explicit Interrupted(int signal);
  int Signal() const noexcept { return signal_; }
  // The conventional exit status of a program stopped by the signal: 128 + its number.
  int ExitStatus() const noexcept { return 128 + signal_; }

 private:
  int signal_;
};

// A request to stop a long operation at its next safe point, made by a signal handler
// (SignalStop) or a window's Cancel button, read by the operation on its own thread.
class StopRequest {
 public:
  // signal is the signal's number, or kCancelRequest. Safe in a signal handler.
  void Ask(int signal) noexcept { signal_.store(signal); }
  // The signal that asked, kCancelRequest, or 0.
  int Signal() const noexcept { return signal_.load(); }
  void Forget() noexcept { signal_.store(0); }
  // A safe point: throws Interrupted once a stop has been asked for.
  void AtSafePoint() const {
    if (const int signal = Signal()) throw Interrupted(signal);
  }

 private:
  std::atomic<int> signal_{0};
  static_assert(std::atomic<int>::is_always_lock_free, "asked from a signal handler");
};

// The request that the SIGINT and SIGTERM handlers of ops/Interrupt.h make.
StopRequest& SignalStop();

// A request that nobody makes, for work that is not to be stopped.
const StopRequest& NoStop();

}  // namespace quarvel
