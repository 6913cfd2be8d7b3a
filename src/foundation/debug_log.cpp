#include "foundation/debug_log.h"

#include <atomic>

namespace ombrelin {
namespace {

std::atomic<DebugSink> debug_sink = nullptr;
std::atomic<int> logging_level = 5;

}  // namespace

void SetDebugSink(DebugSink sink) { debug_sink = sink; }

bool DebugLogIsOn() { return debug_sink.load() != nullptr; }

int DebugLoggingLevel() { return logging_level; }

void SetDebugLoggingLevel(int level) { logging_level = level; }

void DebugMessage(std::string_view text) {
  if (const DebugSink sink = debug_sink) sink(text);
}

void DebugMessageByLevel(int level, std::string_view text) {
  if (level <= logging_level) DebugMessage(text);
}

}  // namespace ombrelin
