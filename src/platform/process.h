// Who is running, and the places outside the data folder where it can say something.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace ombrelin {

uint32_t CurrentProcessId();
uint32_t CurrentThreadId();

/// The path of the host program.
std::string ProgramPath();

/// The machine's host name, as configured.
std::string ComputerName();

/// The system's number for the last failure on this thread.
int LastSystemError();

/// Bytes from the system's random source, fit for secrets.
std::string RandomBytes(size_t count);

void WriteStandardOutput(std::string_view text);

/// Standard error stands for the debugger.
void WriteDebugger(std::string_view text);

enum class EventType { Error = 1, Warning = 2, Information = 4 };

/// One entry in the system's log.
void WriteEventLog(EventType type, std::string_view source, uint32_t event_id, std::string_view text);

enum class OutputChannel { StandardOutput, Debugger, EventLog };
using OutputHook = std::function<void(OutputChannel, std::string_view text)>;

/// For tests: all three outputs go to the hook instead, one call at a time. An empty hook ends that.
void SetOutputHook(OutputHook hook);

}  // namespace ombrelin
