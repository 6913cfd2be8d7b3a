#include "http/plain_answers.h"
#include "http/url_scheme.h"
#include "platform/file.h"
#include "protocols/dav/framework/dav_dump.h"
#include "protocols/dav/webcal/webcal.h"
#include "protocols/dav/webcal/webcal_files.h"
#include "store/items/calendar/calendar_import.h"

namespace ombrelin {
namespace {

/// Replaces the published file whole, so that a failed write leaves the old one and is reported.
bool CreateNewICSCalendarFromVCAL(const MESSAGECOMMANDPACK& command, std::string_view name) {
  const auto path = PublishedCalendarPath(command, name);
  return path && static_cast<bool>(ReplaceFile(*path, command.Body));
}

/// Imports the events, and the tasks where they are kept. Replacing events that exist is a success too.
bool ProcessUploadedCalendar(const MESSAGECOMMANDPACK& command) {
  const TQ_RESOURCE& resource = command.Resource;
  const ImportResult result = CreateStoreItemsFromVCALENDAR(resource.ResourcePostoffice, resource.ResourceMailbox,
                                                            PublishingFolder(command), command.Body);
  return result.Outcome != ImportOutcome::Failed;
}

}  // namespace

HandlerReply WEBCAL_HTTPMsgPUT(const RequestAttributes&, MESSAGECOMMANDPACK& command) {
  command.CommandName = "PUT";
  DavDump dump(command, "PUT");
  const auto name = WEBCAL_GetFileNameFromRequest(command.RequestURI);
  const bool stored = name ? CreateNewICSCalendarFromVCAL(command, *name) : ProcessUploadedCalendar(command);
  return LoggedReply(command, dump.Response(HTTPMsgGENERIC(command, stored ? kHttpCreated : kHttpInternalError)));
}

}  // namespace ombrelin
