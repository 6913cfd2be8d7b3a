#include "frontdoor/notifications.h"

#include <atomic>

#include "access/abuse_register.h"
#include "foundation/debug_log.h"
#include "foundation/settings.h"
#include "foundation/strings.h"
#include "frontdoor/lifecycle.h"
#include "http/configuration.h"
#include "http/logs/connection_status.h"
#include "platform/process_names.h"
#include "store/folders/folder_paths.h"
#include "store/notify/client_state.h"
#include "store/notify/notification_actions.h"
#include "store/notify/notification_server.h"

namespace ombrelin {
namespace {

constexpr std::string_view kWebServerService = "HTTP(IIS)";
constexpr std::string_view kDefaultPool = "TessarouteEASPool";

std::atomic<OmbrelinSubscriberHandler> EWSCallbackHandler = nullptr;

class LibraryActions : public NotificationActions {
 public:
  void NotifySubscriber(std::string_view text) override {
    if (const auto handler = EWSCallbackHandler.load()) handler(std::string(text).c_str());
  }

  void DumpConnections(StatusDirection direction, std::string_view service_name) override {
    Service_DumpConnectionsToFile(
        direction == StatusDirection::Inbound ? InboundclientsStatus() : OutboundclientsStatus(), service_name);
  }

  // The connections are the host's, and their ids are no sockets: there is nothing here to close.
  void CloseConnection(int64_t) override {}

  void ReleaseLibrary() override { StopLibrary(); }

  void ProcessAbuseCommand(std::string_view text) override { ombrelin::ProcessAbuseCommand(text); }
};

std::string GetRPCServiceName(std::string_view instance_name) {
  if (IsHttpServiceProcess()) return "HTTP";
  if (instance_name.empty() || instance_name == kDefaultPool) return std::string(kWebServerService);
  return Concat("HTTP(", instance_name, ")");
}

ClientConnection SubscriberConnection(std::string_view instance_name) {
  return {.Server = GetNodeNetBIOSName(),
          .IPAddress = "0.0.0.0",
          .PortNumber = 0,
          .Protocol = std::string(instance_name.empty() ? kWebServerService : instance_name)};
}

}  // namespace

void StartNotificationServer(std::string_view instance_name) {
  if (GetRemoteNotificationMode() == 0) return;
  // The first name holds for the life of the process, since a restart by a request has no instance name.
  static const std::string service_name = GetRPCServiceName(instance_name);
  TQRPC_Start_Spawn(service_name, std::make_shared<LibraryActions>());
}

void SetSubscriberHandler(OmbrelinSubscriberHandler handler) { EWSCallbackHandler = handler; }

void Subscribe(std::string_view postoffice, std::string_view mailbox, std::string_view instance_name) {
  const auto root = GetPhysicalStorePath(postoffice, mailbox, "");
  if (!root || !SetClientState(std::nullopt, *root, SubscriberConnection(instance_name), "X-SUBSCRIBE", "")) {
    DebugLog("TQ-WXXXX: Unable to subscribe to mailbox %s/%s\n", postoffice, mailbox);
  }
}

void Unsubscribe(std::string_view postoffice, std::string_view mailbox, std::string_view instance_name) {
  if (instance_name == kDefaultPool) instance_name = kWebServerService;
  if (const auto root = GetPhysicalStorePath(postoffice, mailbox, "")) {
    CloseClientState(std::nullopt, *root, SubscriberConnection(instance_name), ActivityWait::WithoutEnd);
  }
}

}  // namespace ombrelin
