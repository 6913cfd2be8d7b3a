#include "foundation/strings.h"
#include "http/url_scheme.h"
#include "protocols/dav/webcal/webcal.h"
#include "protocols/dav/webcal/webcal_files.h"
#include "store/folders/folder_paths.h"
#include "store/folders/store_path.h"

namespace ombrelin {

bool IsCalendar(const MESSAGECOMMANDPACK& command) {
  if (StartsWithNoCase(command.RequestURI, kWebCalDirectory)) return true;
  constexpr std::string_view kEvent = "\r\nBEGIN:VEVENT";
  const size_t first = command.Body.find(kEvent);
  return command.HasMethod("GET") && first != npos && command.Body.find(kEvent, first + 1) != npos;
}

std::string_view PublishingFolder(const MESSAGECOMMANDPACK& command) {
  const std::string& folder = command.Resource.ResourceFolder;
  return folder.empty() ? std::string_view("Calendar") : std::string_view(folder);
}

std::optional<std::string> PublishedCalendarPath(const MESSAGECOMMANDPACK& command, std::string_view name) {
  const TQ_RESOURCE& resource = command.Resource;
  const auto directory =
      GetPhysicalStorePath(resource.ResourcePostoffice, resource.ResourceMailbox, PublishingFolder(command));
  if (!directory) return std::nullopt;
  return AppendStoreName(*directory, Concat("_", name));
}

}  // namespace ombrelin
