#include "platform/process_names.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

#include "platform/ascii.h"
#include "platform/paths.h"
#include "platform/process.h"

namespace ombrelin {

std::string GetExecutingProcessName() {
  const std::string path = ProgramPath();
  const std::string_view file_name = GetFileNameFromPath(path);
  return std::string(file_name.substr(0, file_name.rfind('.')));
}

bool IsHttpServiceProcess() {
  static const bool is_service = EqualsNoCase(GetExecutingProcessName(), "tqhttps");
  return is_service;
}

std::string GetCurrentUserName() {
  constexpr size_t kAccountRecordSize = 16384;
  std::vector<char> texts(kAccountRecordSize);
  passwd account{};
  passwd* found = nullptr;
  getpwuid_r(geteuid(), &account, texts.data(), texts.size(), &found);
  return found ? ComputerName() + "\\" + found->pw_name : "UNKNOWN";
}

}  // namespace ombrelin
