#include "platform/process.h"

#include <sys/random.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <system_error>

#include <climits>

namespace ombrelin {
namespace {

std::mutex hook_mutex;
OutputHook output_hook;

bool TakenByHook(OutputChannel channel, std::string_view text) {
  const std::lock_guard lock(hook_mutex);
  if (output_hook) output_hook(channel, text);
  return output_hook != nullptr;
}

void WriteStream(std::FILE* stream, std::string_view text) {
  if (text.empty()) return;
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

}  // namespace

uint32_t CurrentProcessId() { return static_cast<uint32_t>(getpid()); }

// Asked for by every request and every log line; a thread keeps its id for life.
uint32_t CurrentThreadId() {
  thread_local const auto id = static_cast<uint32_t>(gettid());
  return id;
}

std::string ProgramPath() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
  return length > 0 ? std::string(path, length) : std::string();
}

std::string ComputerName() {
  char name[HOST_NAME_MAX + 1] = {};
  return gethostname(name, HOST_NAME_MAX) == 0 ? name : "localhost";
}

int LastSystemError() { return errno; }

std::string RandomBytes(size_t count) {
  std::string bytes(count, '\0');
  for (size_t filled = 0; filled < count;) {
    const ssize_t got = getrandom(bytes.data() + filled, count - filled, 0);
    if (got < 0 && errno != EINTR) throw std::system_error(errno, std::generic_category(), "getrandom");
    if (got > 0) filled += got;
  }
  return bytes;
}

void WriteStandardOutput(std::string_view text) {
  if (!TakenByHook(OutputChannel::StandardOutput, text)) WriteStream(stdout, text);
}

void WriteDebugger(std::string_view text) {
  if (!TakenByHook(OutputChannel::Debugger, text)) WriteStream(stderr, text);
}

void WriteEventLog(EventType type, std::string_view source, uint32_t event_id, std::string_view text) {
  char id[16];
  std::snprintf(id, sizeof id, " [%08X] ", event_id);
  const std::string entry = std::string(source).append(id).append(text);
  if (TakenByHook(OutputChannel::EventLog, entry)) return;
  const int priority = type == EventType::Error ? LOG_ERR : type == EventType::Warning ? LOG_WARNING : LOG_INFO;
  syslog(LOG_MAIL | priority, "%s", entry.c_str());
}

void SetOutputHook(OutputHook hook) {
  const std::lock_guard lock(hook_mutex);
  output_hook = std::move(hook);
}

}  // namespace ombrelin
