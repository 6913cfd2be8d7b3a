#include "protocols/activesync/device/remote_wipe.h"

#include "foundation/errors.h"
#include "protocols/activesync/device/device_cache.h"
#include "protocols/activesync/protocol_versions.h"
#include "protocols/activesync/response.h"

namespace ombrelin {
namespace {

constexpr int kStatusRemoteWipeRequested = 140;

std::string NextMark(std::string mark, WipeStep step) {
  if (step == WipeStep::Provision) return "Wiped";
  if (mark == "Pending") return "Requested";
  // It was sent to Provision, and came back without going there.
  if (mark == "Requested") return "Device does not support Remote Wipe";
  return mark;
}

}  // namespace

bool ClientNeedsToBeWiped(DeviceCache& device, WipeStep step) {
  return Guarded(false, [&] {
    return device.UpdateRemoteWipeMark([step](std::string mark) { return NextMark(std::move(mark), step); });
  });
}

bool RedirectDeviceToBeWiped(AS_HTTPResponse& response, std::string_view root) {
  if (!ClientNeedsToBeWiped(response.Request.Device(), WipeStep::StatusCheck)) return false;
  if (CapabilityIsSupported(response.Request, AS_Capability::WipeStatusInBody)) {
    response.SetStatusBody(root, kStatusRemoteWipeRequested);
  } else {
    response.SetRetryAfterProvision();
  }
  return true;
}

}  // namespace ombrelin
