// An administrator orders a device wiped by marking its state document. Commands then send the device to Provision,
// which passes the order on.
#pragma once

#include <string_view>

namespace ombrelin {

class AS_HTTPResponse;
class DeviceCache;

enum class WipeStep {
  StatusCheck,  ///< The device is about to be sent to Provision.
  Provision,    ///< It is about to be given the order.
};

/// Whether the device is marked. The mark then records the step. Never throws.
bool ClientNeedsToBeWiped(DeviceCache& device, WipeStep step);

/// When the device is marked, makes the response send it to Provision and gives true: the command is then done.
/// `root` is the root element of the command's answer.
bool RedirectDeviceToBeWiped(AS_HTTPResponse& response, std::string_view root);

}  // namespace ombrelin
