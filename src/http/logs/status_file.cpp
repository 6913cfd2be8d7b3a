/*
 * Refuses a name that is not a plain file name before writing, which keeps the output inside the
 * logging directory.
 */
#include "http/logs/status_file.h"

#include "foundation/files.h"
#include "foundation/settings.h"
#include "platform/paths.h"

namespace ombrelin {

bool WriteStatusFile(std::string_view name, std::string_view content) {
  return IsPlainName(name) && FileManagement::tryWriteFile(JoinPath(GetLoggingDirectory(), name), content);
}

}  // namespace ombrelin
