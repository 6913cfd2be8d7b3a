#include "store/notify/mailbox_listening.h"

#include <optional>
#include <string>

#include "foundation/errors.h"
#include "foundation/settings.h"
#include "platform/process.h"
#include "store/folders/folder_paths.h"
#include "store/notify/activity_table.h"
#include "store/notify/client_state.h"
#include "store/notify/notification_server.h"

namespace ombrelin {
namespace {

// The line is reached at the server's service name. Its port is the process's, so that two hosts that share a store
// keep a line each.
std::optional<ClientConnection> ListeningConnection() {
  std::optional<std::string> service = ListeningServiceName();
  if (!service) return std::nullopt;
  return ClientConnection{.Server = GetNodeNetBIOSName(),
                          .IPAddress = "0.0.0.0",
                          .PortNumber = static_cast<int32_t>(CurrentProcessId()),
                          .Protocol = *std::move(service)};
}

}  // namespace

bool ListenToMailbox(std::string_view postoffice, std::string_view mailbox) {
  return Guarded(false, [&] {
    const auto connection = ListeningConnection();
    const auto root = GetPhysicalStorePath(postoffice, mailbox, "");
    if (!connection || !root) return false;
    const CallingRequest request{.Postoffice = std::string(postoffice), .NotifyConnection = kChangeListenerSignal};
    return SetClientState(request, *root, *connection, kListenStatus, "");
  });
}

void StopListeningToMailbox(std::string_view postoffice, std::string_view mailbox) {
  Guarded([&] {
    const auto connection = ListeningConnection();
    const auto root = GetPhysicalStorePath(postoffice, mailbox, "");
    if (connection && root) CloseClientState(std::nullopt, *root, *connection, ActivityWait::Limited);
  });
}

}  // namespace ombrelin
