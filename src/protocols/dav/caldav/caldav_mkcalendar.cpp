#include "foundation/debug_log.h"
#include "protocols/dav/caldav/caldav_methods.h"
#include "protocols/dav/framework/dav_dump.h"

namespace ombrelin {

// Calendars are made as folders of the mailbox, never by a client.
HandlerReply CalDAV_HTTPMsgMKCALENDAR(const RequestAttributes&, MESSAGECOMMANDPACK& command) {
  const DavDump dump(command, "MKCALENDAR");
  DebugLog("[Thread:%ld]Not Implemented (Forbidden). CalDAV_HTTPMsgMKCALENDAR\n", command.WorkerThreadId);
  return HandlerResult::Forbidden;
}

}  // namespace ombrelin
