// Ctrl+C and SIGTERM during a command. A rewrite or an extraction stopped half-way by
// the default action would leave new blocks past the old end or a partial file, so the
// front ends turn the first SIGINT or SIGTERM into a request that the running command
// honours at its next safe point: it puts everything back as it was (or finishes, once
// that cannot be done), then throws Interrupted. A second signal takes the default action,
// for a user who will not wait.
#pragma once

#include <signal.h>

#include "core/Error.h"

namespace quarvel {

// The failure of a command that stopped because it was asked to.
class Interrupted : public Error {
 public:
  explicit Interrupted(int signal);
  int Signal() const noexcept { return signal_; }
  // The conventional exit status of a program stopped by the signal: 128 + its number.
  int ExitStatus() const noexcept { return 128 + signal_; }

 private:
  int signal_;
};

// Installs the handlers for SIGINT and SIGTERM. Safe to call more than once.
void InstallInterruptHandlers();
// Gives SIGINT and SIGTERM their default action again, for a command that only reads and so is
// best stopped at once. A request that came before stays pending.
void DefaultInterruptActions();

// Installs the handlers for the life of one command that changes files and puts the
// previous ones back afterwards. A request already pending is kept: a signal caught by
// handlers installed earlier, as gzp installs them before anything is opened, was meant for
// this command.
class InterruptScope {
 public:
  InterruptScope();
  ~InterruptScope();
  InterruptScope(const InterruptScope&) = delete;
  InterruptScope& operator=(const InterruptScope&) = delete;

 private:
  struct ::sigaction saved_[2];  // SIGINT, SIGTERM
};

// What a window's Cancel button asks for in place of a signal: the running command stops
// as for a signal, but the program goes on.
inline constexpr int kCancelRequest = -1;

// The signal that asked the running command to stop, kCancelRequest, or 0.
int InterruptSignal() noexcept;
// What a handler does; also the seam through which tests and windows ask.
void RequestInterrupt(int signal) noexcept;
// Forgets an earlier request, before a new command starts.
void ClearInterrupt() noexcept;

// A safe point: throws Interrupted when a stop has been asked for.
void StopIfInterrupted();

}  // namespace quarvel
