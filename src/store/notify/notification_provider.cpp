#include "store/notify/notification_provider.h"

#include <atomic>
#include <vector>

#include "foundation/item_ids.h"
#include "foundation/settings.h"
#include "foundation/strings.h"
#include "platform/local_rpc.h"
#include "platform/paths.h"
#include "store/folders/store_path.h"

namespace ombrelin {
namespace {

constexpr Seconds kDeliveryTimeOut(5);
constexpr size_t kMaxServiceName = 63;

std::atomic<bool> provider_loaded = false;

RpcCall NotificationCall(std::string text) {
  return {static_cast<uint8_t>(NotificationProcedure::ProcessNotification), std::move(text)};
}

std::vector<RpcCall> SplitIntoCalls(std::string_view text) {
  if (text.size() <= kMaxRpcTextLength) return {NotificationCall(std::string(text))};

  const std::string key = Concat(kPartKeyPrefix, GetGUID(), "}");
  const size_t room = kMaxRpcTextLength - key.size();
  std::vector<RpcCall> calls;
  // The short part goes first. A cut among the closing line ends would complete the text a part early.
  for (size_t length = (text.size() - 1) % room + 1; !text.empty(); length = room) {
    calls.push_back(NotificationCall(Concat(key, text.substr(0, length))));
    text.remove_prefix(length);
  }
  return calls;
}

// A host subscribes under its bare instance name, or as "HTTP(IIS)" without one, but may listen under another.
std::vector<std::string> ServiceNamesOf(std::string_view protocol) {
  if (EqualsAnyNoCase(protocol, {"HTTP(IIS)", "TessarouteEASPool"})) return {"HTTP(IIS)", "HTTP"};
  return {std::string(protocol), Concat("HTTP(", protocol, ")")};
}

}  // namespace

bool LoadNotificationProviderConfiguration() {
  provider_loaded = true;
  return true;
}

void UnLoadNotificationProviderConfiguration() { provider_loaded = false; }

std::optional<int> NotifyRemote(std::string_view server, std::string_view protocol, std::string_view text) {
  if (!provider_loaded) return std::nullopt;
  RpcStatus status = RpcStatus::ServerUnavailable;
  if (!server.empty() && !EqualsNoCase(server, GetNodeNetBIOSName())) return static_cast<int>(status);

  const std::vector<RpcCall> calls = SplitIntoCalls(text);
  for (const std::string& service_name : ServiceNamesOf(protocol)) {
    if (const auto endpoint = GetNotificationEndpoint(service_name)) {
      status = CallLocalRpc(*endpoint, calls, kDeliveryTimeOut);
    }
    if (status != RpcStatus::ServerUnavailable) break;
  }
  return static_cast<int>(status);
}

std::optional<std::string> GetNotificationEndpoint(std::string_view service_name) {
  if (service_name.empty() || service_name.size() > kMaxServiceName) return std::nullopt;
  return AppendStoreName(JoinPath(DataFolder(), "pipe"), Concat("TQ-", service_name));
}

}  // namespace ombrelin
