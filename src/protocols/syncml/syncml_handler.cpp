#include "protocols/syncml/syncml_handler.h"

#include "foundation/errors.h"
#include "foundation/settings.h"
#include "foundation/strings.h"
#include "protocols/syncml/message_road.h"

namespace ombrelin {

bool SyncMLServer_IsSyncMLRequest(std::string_view uri) { return ContainsNoCase(uri, "/SyncML"); }

bool SyncMLServer_GetStatus() {
  static KeptSetting<bool> on([] { return GetRegistryWord(kHttpServiceKey, "SyncML Status").value_or(0) != 0; });
  return on();
}

HandlerReply ProcessSyncMLMessage(RequestAttributes& attributes, MESSAGECOMMANDPACK& command) {
  // An ActiveSync request stays ActiveSync's, whatever its arguments hold.
  if (attributes.IsActiveSync || !SyncMLServer_IsSyncMLRequest(command.RequestURI)) return HandlerResult::NotHandled;
  if (!SyncMLServer_GetStatus()) return HandlerResult::LoginRequired;
  if (!command.HasMethod("POST")) return HandlerResult::NotHandled;
  command.CommandName = "POST";
  return Reported([&] { return SyncML_MsgPOST(command); });
}

}  // namespace ombrelin
