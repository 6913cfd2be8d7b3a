#include "platform/fault_rules.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <utility>

#include "platform/ascii.h"

namespace ombrelin {
namespace {

constexpr std::pair<std::string_view, FileOperation> kOperations[] = {
    {"open", FileOperation::Open},     {"write", FileOperation::Write},   {"flush", FileOperation::Flush},
    {"rename", FileOperation::Rename}, {"remove", FileOperation::Remove}, {"mkdir", FileOperation::MakeDirectory},
};

constexpr std::pair<std::string_view, FileError> kErrors[] = {
    {"disk-full", FileError::DiskFull},
    {"access-denied", FileError::AccessDenied},
    {"device-fault", FileError::DeviceFault},
};

std::string_view NextWord(std::string_view& line) {
  const size_t end = std::min(line.find(' '), line.size());
  const std::string_view word = line.substr(0, end);
  line.remove_prefix(std::min(end + 1, line.size()));
  return word;
}

FileError FaultOfRule(std::string_view line, FileOperation operation, std::string_view real_path) {
  const std::string_view asked = NextWord(line);
  const std::string_view error_name = NextWord(line);
  bool applies = asked == "any";
  for (const auto& [name, known] : kOperations) applies = applies || (asked == name && known == operation);
  if (!applies || ToLower(real_path).find(ToLower(line)) == std::string::npos) return FileError::None;
  for (const auto& [name, error] : kErrors) {
    if (error_name == name) return error;
  }
  return FileError::None;
}

// Read through the system alone, as the file functions ask the hook before their own operations.
std::string ReadRules(const std::string& path) {
  std::string rules;
  const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return rules;
  std::array<char, 4096> buffer;
  for (ssize_t got; (got = read(descriptor, buffer.data(), buffer.size())) > 0;) rules.append(buffer.data(), got);
  close(descriptor);
  return rules;
}

}  // namespace

FileError FaultOfRules(std::string_view rules, FileOperation operation, std::string_view real_path) {
  while (!rules.empty()) {
    const size_t end = std::min(rules.find('\n'), rules.size());
    std::string_view line = rules.substr(0, end);
    rules.remove_prefix(std::min(end + 1, rules.size()));
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (const FileError error = FaultOfRule(line, operation, real_path); error != FileError::None) return error;
  }
  return FileError::None;
}

void InstallFaultRulesFromEnvironment() {
  const char* named = std::getenv(kFaultRulesVariable);
  if (!named || !*named) return;
  SetFileFaultHook([path = std::string(named)](FileOperation operation, std::string_view real_path) {
    return FaultOfRules(ReadRules(path), operation, real_path);
  });
}

}  // namespace ombrelin
