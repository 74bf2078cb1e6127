// The crash log: the last fatal fault or start-up failure, kept in
// <roaming>/Wickmere/logs/crash.txt and echoed on the error stream.
//
// C++ has no panics, so a fault is either a Fault exception (raised through wm::fault, which
// records where it was raised), any other exception nobody caught, or a fatal signal. The crash
// hook catches all three; worker pools and the context thread catch what escapes their tasks and
// pass it to report_fault, so a fault the program survives is logged the same way.
#pragma once

#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include "core/source_location.h"

namespace wm {

// An unrecoverable programming error, with the place it was raised.
class Fault : public std::runtime_error {
 public:
  Fault(std::string message, SourceLocation where);
  const SourceLocation& where() const { return where_; }

 private:
  SourceLocation where_;
};

// The one way to raise a fault.
[[noreturn]] void fault(std::string message, SourceLocation where = SourceLocation::current());

// "<file>:<line>:<column>: <message>" for a Fault (the file from its "src/" folder on);
// the exception's text for anything else.
std::string describe_fault(std::exception_ptr error);

// <roaming>/Wickmere/logs, or none when no roaming folder can be found.
std::optional<std::filesystem::path> crash_folder();

// Writes message as the whole content of crash.txt (no line end, no time) and
// "Tallowmark crashed: <message>" plus a line end to the error stream. Never fails.
void write_crash_log(const std::string& message);

// For a fault the program survives (a task that threw): logs its description.
void report_fault(std::exception_ptr error);

// Installs the crash hook: a terminate handler for uncaught exceptions and handlers for
// SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT. Each writes the crash log and then hands over to
// the handler that was installed before. Installing a second time does nothing.
void install_crash_hook();

// Puts the hook back in front of fatal-signal handlers that libraries installed after it. The
// script engine installs handlers of its own, without a separate stack, so a stack overflow
// would otherwise end the program without a word. Their handlers still get each fault first
// (they handle some faults of their own); a fault they leave alone is logged as usual.
void reinstall_crash_hook();

// Gives the calling thread, once, a stack of its own for fatal signals that lasts until the
// thread ends, so a stack overflow there reaches the crash log. Every thread the program starts
// calls it first: the pools, the observers, the instance listener and its peers, and the
// threads of each subsystem.
void use_fault_signal_stack();

// While alive, fatal signals on the creating thread are handled on a stack of their own, so a
// stack overflow on that thread is logged too. The installing thread has one already.
class FaultSignalStack {
 public:
  FaultSignalStack();
  ~FaultSignalStack();
  FaultSignalStack(const FaultSignalStack&) = delete;
  FaultSignalStack& operator=(const FaultSignalStack&) = delete;

 private:
  std::unique_ptr<char[]> memory_;
  bool active_ = false;
};

}  // namespace wm
