#include <optional>

#include "foundation/debug_log.h"
#include "foundation/files.h"
#include "http/configuration.h"
#include "http/plain_answers.h"
#include "protocols/dav/caldav/caldav_methods.h"
#include "protocols/dav/framework/client_names.h"
#include "protocols/dav/framework/dav_handlers.h"
#include "protocols/dav/framework/methods.h"
#include "protocols/dav/framework/resource_folder.h"
#include "protocols/dav/framework/send_file.h"
#include "protocols/dav/webcal/webcal.h"
#include "store/folders/folder_paths.h"

namespace ombrelin {
namespace {

bool IsCalDAVRequest(const RequestAttributes& attributes) {
  return attributes.IsCalendarCollection() || attributes.IsDAVCalendarsRoot || attributes.IsCalendarPath ||
         attributes.IsDAVPath || attributes.IsTask || attributes.IsTaskCollection() || attributes.IsInbox ||
         attributes.IsOutbox || attributes.IsWebCal;
}

HandlerReply ServePublishedCalendar(const RequestAttributes& attributes, MESSAGECOMMANDPACK& command) {
  if (auto reply = WEBCAL_HTTPMsgGET(attributes, command)) return std::move(*reply);
  return HandlerResult::NotHandled;
}

using enum MethodEffect;

/// What a URL under "/calendars" does before CalDAV: a GET without a name is the whole calendar, which is CalDAV's.
constexpr DavMethod kWebCalMethods[] = {
    {"PUT", Changes, WEBCAL_HTTPMsgPUT},
    {"GET", Reads, ServePublishedCalendar},
    {"HEAD", Reads, ServePublishedCalendar},
};

/// A URL below "/calendar/" that names an item of a folder that is not there, for a method whose folder path leaves
/// out the item's name: none of its items is the default calendar's. An upload has no collection to go to (409), and
/// anything else finds nothing (404).
std::optional<HandlerReply> RefuseMissingFolder(const RequestAttributes& attributes, MESSAGECOMMANDPACK& command) {
  if (!attributes.IsCalendarRoot || attributes.ItemName.empty() || attributes.FolderPath.empty()) return std::nullopt;
  const TQ_RESOURCE& resource = command.Resource;
  const auto directory =
      GetFolderRootPath(resource.ResourcePostoffice, resource.ResourceMailbox, attributes.FolderPath);
  if (!directory || FolderExists(*directory)) return std::nullopt;
  const bool puts = command.HasMethod("PUT");
  if ((puts || command.HasMethod("DELETE")) && !resource.HasFullAccess()) return HandlerResult::LoginRequired;
  return LoggedReply(command, puts ? DavResponse(command, kHttpConflict) : NotFoundResponse(command));
}

}  // namespace

HandlerReply ProcessCalDAVMessage(RequestAttributes& attributes, MESSAGECOMMANDPACK& command) {
  auto refused = RefuseMissingFolder(attributes, command);
  if (!IsCalDAVRequest(attributes) && !ShortFormCalendarItemClass(attributes, command) && !refused) {
    return HandlerResult::NotHandled;
  }
  if (!CalDAVStatus()) {
    DebugLog(
        "TQ-IXXXX: [%ld] A CalDAV request (%s) was received, but it is not enabled on this server. Please check "
        "settings.\r\n",
        command.ConnectionId, command.RequestURI);
    return HandlerResult::LoginRequired;
  }
  if (!IsPlainClientPath(command.RequestURI)) return HandlerResult::Failed;
  if (refused) return *std::move(refused);
  if (attributes.IsWebCal) {
    if (HandlerReply reply = ServeMethod(kWebCalMethods, attributes, command); reply.IsClaimed()) return reply;
  }
  return ServeMethod(CalDAVMethods(), attributes, command);
}

}  // namespace ombrelin
