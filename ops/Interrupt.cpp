#include "ops/Interrupt.h"

#include <signal.h>

#include <atomic>
#include <iterator>
#include <string>

namespace quarvel {

namespace {

// Initialised before any code runs, so that a handler may reach it at any moment.
constinit StopRequest gSignalStop;
constinit const StopRequest gNoStop;

extern "C" void OnInterruptSignal(int signal) {
  if (SignalStop().Signal() > 0) {
    // Asked twice: the user will not wait for the safe point.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
    return;
  }
  SignalStop().Ask(signal);
}

std::string InterruptedText(int signal) {
  if (signal == kCancelRequest) return "Cancelled";
  return signal == SIGTERM ? "Stopped by a termination request" : "Interrupted";
}

constexpr int kSignals[] = {SIGINT, SIGTERM};
static_assert(std::size(kSignals) == 2, "one saved action per signal");

void Install(struct ::sigaction* saved) {
  struct sigaction action {};
  action.sa_handler = OnInterruptSignal;
  sigemptyset(&action.sa_mask);
  // System calls go on after the handler: the safe points decide when to stop.
  action.sa_flags = SA_RESTART;
  for (size_t i = 0; i < std::size(kSignals); ++i) {
    ::sigaction(kSignals[i], &action, saved ? &saved[i] : nullptr);
  }
}

}  // namespace

Interrupted::Interrupted(int signal) : Error(InterruptedText(signal)), signal_(signal) {}

void InstallInterruptHandlers() {
  Install(nullptr);
}

void DefaultInterruptActions() {
  for (const int signal : kSignals) ::signal(signal, SIG_DFL);
}

InterruptScope::InterruptScope() {
  Install(saved_);
}

InterruptScope::~InterruptScope() {
  for (size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &saved_[i], nullptr);
}

StopRequest& SignalStop() {
  return gSignalStop;
}

const StopRequest& NoStop() {
  return gNoStop;
}

}  // namespace quarvel
