#include "providers/address_map.h"

#include "foundation/strings.h"
#include "providers/options.h"
#include "providers/provider_set.h"

namespace ombrelin {
namespace {

constexpr std::string_view kSmtpPrefix = "[SMTP:";

}  // namespace

std::string SmtpAddressText(std::string_view address) { return Concat(kSmtpPrefix, address, "]"); }

std::string MailboxAddressText(std::string_view postoffice, std::string_view mailbox) {
  return Concat("[SF:", postoffice, "/", mailbox, "]");
}

std::optional<AddressMapping> GetAddressMap(const AddressMapping& wanted) {
  const auto provider = CurrentProviders()->AddressMap;
  return provider ? provider->AddressMapGet(wanted) : std::nullopt;
}

std::optional<MailboxDetails> GetMailboxDetailsFromEMailAddress(std::string_view address) {
  const bool is_wrapped = StartsWithNoCase(address, kSmtpPrefix);
  const auto mapping = GetAddressMap({.Source = is_wrapped ? std::string(address) : SmtpAddressText(address)});
  if (!mapping) return std::nullopt;

  // An address that is forwarded elsewhere has a mapping, but no mailbox.
  const auto mailbox = GetSubString(mapping->Destination, "/", "]");
  if (!mailbox) return std::nullopt;
  return MailboxDetails{.Postoffice = mapping->Account, .Mailbox = std::string(*mailbox)};
}

std::string MailBoxSetting_GetDefaultAddress(std::string_view postoffice, std::string_view mailbox) {
  std::string address = MailBoxSetting_GetProperty(postoffice, mailbox, "DefaultAddress");
  if (!address.empty()) return address;

  const auto mapping =
      GetAddressMap({.Account = std::string(postoffice), .Destination = MailboxAddressText(postoffice, mailbox)});
  if (!mapping) return {};
  return std::string(GetSubString(mapping->Source, kSmtpPrefix, "]").value_or(""));
}

bool MailboxOwnsAddress(std::string_view postoffice, std::string_view mailbox, std::string_view address) {
  if (address.empty()) return false;
  return GetAddressMap({.Source = SmtpAddressText(address), .Destination = MailboxAddressText(postoffice, mailbox)}) ||
         EqualsNoCase(address, MailBoxSetting_GetDefaultAddress(postoffice, mailbox));
}

std::string SenderAddress(std::string_view postoffice, std::string_view mailbox, std::string_view sender) {
  if (MailboxOwnsAddress(postoffice, mailbox, sender)) return std::string(sender);
  return MailBoxSetting_GetDefaultAddress(postoffice, mailbox);
}

}  // namespace ombrelin
