// Ctrl+C and SIGTERM during a command. A rewrite or an extraction stopped half-way by
// the default action would leave new blocks past the old end or a partial file, so the
// front ends turn the first SIGINT or SIGTERM into a request (SignalStop, ops/Job.h) that
// the running command honours at its next safe point: it puts everything back as it was (or
// finishes, once that cannot be done), then throws Interrupted. A second signal takes the default
// action, for a user who will not wait.
#pragma once

#include <signal.h>

#include "ops/Job.h"

namespace quarvel {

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

}  // namespace quarvel
