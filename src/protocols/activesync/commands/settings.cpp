/*
 * Answers the parts of a Settings command that concern the user's addresses and the out-of-office
 * reply. Each part is looked up by its path, and those present are written in a fixed order into
 * the same body, each with its own status. The reply's text and its switch are read from and
 * written to the mailbox's auto responder, so nothing is held here between requests. A get is
 * handled before a set, so a request with both reads the old state.
 */
#include "protocols/activesync/commands/settings.h"

#include "foundation/errors.h"
#include "foundation/printf.h"
#include "foundation/strings.h"
#include "protocols/activesync/protocol_versions.h"
#include "providers/address_map.h"
#include "providers/auto_responder.h"
#include "providers/options.h"

namespace ombrelin {
namespace {

enum class SettingsStatus { Success = 1, ServerUnavailable = 4 };

constexpr std::string_view kReplySubject = "[AUTORESPONSE] Out Of Office";

constexpr int kAccountsTag = 0x24;

// 14.1 lists the user's accounts; before it, the answer holds the addresses alone.
void AS_Proc_Settings_UserInformation_Get(const AS_HTTPRequest& request, AS_Writer& xml) {
  const DeviceIdentity& owner = request.Identity;
  const std::string address = MailBoxSetting_GetDefaultAddress(owner.Postoffice, owner.Mailbox);
  const auto information = xml.Nest("UserInformation");
  xml.Status(SettingsStatus::Success);
  const auto get = xml.Nest("Get");
  if (!NamespaceIsSupported(request, AS_CodePage::Settings, kAccountsTag)) {
    const auto addresses = xml.Nest("EmailAddresses");
    AS_WriteProp(xml, "SmtpAddress", address);
    return;
  }
  // The nested objects live to the end of the function, so the addresses are written inside
  // Account, inside Accounts, inside Get.
  const auto accounts = xml.Nest("Accounts");
  const auto account = xml.Nest("Account");
  AS_WriteProp(xml, "AccountId", Concat(owner.Mailbox, "@", owner.Postoffice));
  AS_WriteProp(xml, "AccountName", owner.Postoffice);
  AS_WriteProp(xml, "UserDisplayName",
               MailBoxSetting_GetProperty(owner.Postoffice, owner.Mailbox, "DisplayName", owner.Mailbox));
  AS_WriteProp(xml, "SendDisabled", "0");
  const auto addresses = xml.Nest("EmailAddresses");
  AS_WriteProp(xml, "SmtpAddress", address);
  AS_WriteProp(xml, "PrimarySmtpAddress", address);
}

// Nothing of it can be changed from a device.
void AS_Proc_Settings_UserInformation_Set(AS_Writer& xml) {
  const auto information = xml.Nest("UserInformation");
  xml.Status(SettingsStatus::Success);
}

void AS_Proc_Settings_Oof_Get(const DeviceIdentity& owner, AS_Writer& xml) {
  const auto oof = xml.Nest("Oof");
  const auto reply = GetAutoResponderContent(owner.Postoffice, owner.Mailbox);
  // Without content there is no Get element, only the status.
  xml.Status(reply ? SettingsStatus::Success : SettingsStatus::ServerUnavailable);
  if (!reply) return;

  // There is a single switch, so the same value is both the overall state and that of the one
  // message.
  const int state = GetAutoResponderStatus(owner.Postoffice, owner.Mailbox) ? 1 : 0;
  const auto get = xml.Nest("Get");
  xml.Element("OofState", state);
  const auto message = xml.Nest("OofMessage");
  xml.Empty("AppliesToExternalUnknown").Element("Enabled", state);
  AS_WriteProp(xml, "ReplyMessage", reply->Content);
  AS_WriteProp(xml, "BodyType", "text");
}

// The server has one reply for everybody, so it takes the one meant for strangers. Empty when there is none.
std::string ExternalReply(XmlNode set) {
  std::string reply;
  for (const XmlNode message : set.Children("OofMessage")) {
    // An Enabled of 0 also counts as having the switch; a missing one is read as -1 and rules the
    // message out.
    const bool has_switch = ToInt(message.ChildText("Enabled").value_or("-1")) != -1;
    const bool external = message.Child("AppliesToExternalUnknown") || message.Child("AppliesToExternalKnown");
    std::string text = message.ChildText("ReplyMessage").value_or("");
    // A later message that qualifies replaces an earlier one.
    if (has_switch && external && !text.empty()) reply = std::move(text);
  }
  return reply;
}

bool StoreReply(const DeviceIdentity& owner, std::string_view reply) {
  // The address goes into header lines, where a line break within it would start a header of its
  // own.
  const std::string address = StripLineBreaks(MailBoxSetting_GetDefaultAddress(owner.Postoffice, owner.Mailbox));
  const std::string headers = Printf("From: %s\r\nSubject: %s\r\nReply-To: <%s>", address, kReplySubject, address);
  return SetAutoResponderText(owner.Postoffice, owner.Mailbox, headers, reply);
}

void AS_Proc_Settings_Oof_Set(const DeviceIdentity& owner, XmlNode set, AS_Writer& xml) {
  const std::string reply = ExternalReply(set);
  // Every number but 0 turns the reply on, so 1 and 2 have the same effect.
  const bool enabled = ToInt(set.ChildText("OofState").value_or("-1")) != 0;
  // The text is stored before the switch is set, and a failure there leaves the switch untouched.
  // An empty text is not stored, so a device can switch the existing reply on or off without
  // sending it again.
  const bool stored =
      (reply.empty() || StoreReply(owner, reply)) && SetAutoResponderStatus(owner.Postoffice, owner.Mailbox, enabled);
  const auto oof = xml.Nest("Oof");
  xml.Status(stored ? SettingsStatus::Success : SettingsStatus::ServerUnavailable);
}

}  // namespace

HandlerResult AS_Cmd_Settings(AS_HTTPRequest& request, AS_HTTPResponse& response) {
  return Reported([&] {
    if (!request.Root()) return HandlerResult::Failed;
    const XmlNode settings = request.Root("Settings");
    const DeviceIdentity& owner = request.Identity;

    AS_Writer xml = response.StartBody("Settings");
    xml.Status(SettingsStatus::Success);
    if (settings.Select("UserInformation/Get")) AS_Proc_Settings_UserInformation_Get(request, xml);
    if (settings.Select("UserInformation/Set")) AS_Proc_Settings_UserInformation_Set(xml);
    if (settings.Select("Oof/Get")) AS_Proc_Settings_Oof_Get(owner, xml);
    if (const XmlNode set = settings.Select("Oof/Set")) AS_Proc_Settings_Oof_Set(owner, set, xml);
    response.SetBody(std::move(xml));
    return HandlerResult::Handled;
  });
}

}  // namespace ombrelin
