/*
 * Answers a device's request for its policy and, when the device is marked for it, adds the order
 * to wipe itself. AS_Cmd_Provision settles both questions before it starts the body, so that a
 * failure can still be answered with a bare status. WritePolicies and OrderWipe then add their
 * parts to the same writer.
 */
#include "protocols/activesync/commands/provision.h"

#include "foundation/errors.h"
#include "foundation/strings.h"
#include "protocols/activesync/device/device_cache.h"
#include "protocols/activesync/device/policy.h"
#include "protocols/activesync/device/remote_wipe.h"

namespace ombrelin {
namespace {

enum class ProvisionStatus { Success = 1, ProtocolError = 2, ServerError = 3 };

// Needs policy.Document to be set. The answers go to a writer of their own, so that "Policies" is
// left out when no entry names a type.
void WritePolicies(AS_Writer& xml, XmlNode provision, const AS_Policy& policy) {
  AS_Writer answers;
  for (const XmlNode asked : provision.SelectAll("Policies/Policy")) {
    const std::string type = asked.ChildText("PolicyType").value_or("");
    if (type.empty()) continue;
    const auto answer = answers.Nest("Policy");
    answers.Element("PolicyType", type);
    answers.Status(ProvisionStatus::Success);
    answers.Element("PolicyKey", policy.Key);
    // With the current key "7", a device that sends "3" or no key gets the document, and one that
    // sends "7" gets the status and key without it.
    const bool acknowledged = asked.ChildText("PolicyKey") == policy.Key;
    if (!acknowledged) answers.Open("Data").Append(*policy.Document).Close();
  }
  if (!answers.IsEmpty()) xml.Open("Policies").Append(answers).Close();
}

// A wiped device may never answer again, so its state goes when the order is sent.
void OrderWipe(AS_Writer& xml, DeviceCache& device) {
  // These names refer into the device's identity, so they are used before the cache is deleted.
  const auto& [postoffice, mailbox, device_id] = device.Identity();
  RaiseError(EventType::Information,
             Concat("Remote Wipe sequence occurred for ", postoffice, "/", mailbox, "/", StripLineBreaks(device_id)),
             "Tessaroute", kActiveSyncEventId);
  xml.Empty("RemoteWipe");
  device.DeleteEntireCache(RemoteWipeMark::Delete);
}

}  // namespace

HandlerResult AS_Cmd_Provision(AS_HTTPRequest& request, AS_HTTPResponse& response) {
  const XmlNode provision = request.Root();
  if (!provision) {
    response.SetStatusBody("Provision", ProvisionStatus::ProtocolError);
    return HandlerResult::Failed;
  }

  const auto policy = AS_PolicyManager::Current();
  const bool wipe = ClientNeedsToBeWiped(request.Device(), WipeStep::Provision);
  // A missing policy must not hold back a wipe, so it is an error only when none is due.
  if (!policy->Document && !wipe) {
    response.SetStatusBody("Provision", ProvisionStatus::ServerError);
    return HandlerResult::Failed;
  }

  AS_Writer xml = response.StartBody("Provision");
  xml.Status(ProvisionStatus::Success);
  if (provision.Child("DeviceInformation"))
    xml.Open("Settings:DeviceInformation").Element("Settings:Status", 1).Close();
  if (policy->Document) WritePolicies(xml, provision, *policy);
  if (wipe) OrderWipe(xml, request.Device());
  response.SetBody(std::move(xml));
  return HandlerResult::Handled;
}

}  // namespace ombrelin
