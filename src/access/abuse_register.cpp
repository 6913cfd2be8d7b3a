/*
 * Counts failed logins by client address in one process-wide table and answers whether an address
 * is to be turned away. A failure enters through AbuseRegister_AddEntry, which passes over exempt
 * addresses, lets the table purge itself, counts the failure and then reports either a block or a
 * plain failed login. AbuseRegister_IsBlocked reads the same table, and ProcessAbuseCommand lets
 * text commands change it or write it to a file. The functions that use the table fetch it through
 * AbuseRegister and must be ready for null.
 */
#include "access/abuse_register.h"

#include <memory>
#include <string>

#include "access/abuse_register_map.h"
#include "access/ip_white_list.h"
#include "foundation/debug_log.h"
#include "foundation/settings.h"
#include "foundation/strings.h"
#include "http/logs/audit_log.h"
#include "http/logs/log_text.h"
#include "http/logs/status_file.h"
#include "http/logs/system_messages.h"

namespace ombrelin {
namespace {

constexpr std::string_view kSecurityKey = "Security";
constexpr size_t kMaxCommandItemLength = 63;
constexpr int kFailedLoginMessageId = 3;
constexpr int kFailedLoginAuditLevel = 5;

/// Null while the register is off.
KeptSetting<std::shared_ptr<AbuseRegisterMap>> AbuseRegister([]() -> std::shared_ptr<AbuseRegisterMap> {
  // A missing value also means off, because an empty optional differs from 1. The limits are read
  // when the table is made and stay fixed for its lifetime.
  if (GetRegistryWord(kSecurityKey, "Abuse Detection Status") != 1U) return nullptr;
  return std::make_shared<AbuseRegisterMap>(
      AbuseLimits{.Threshold = GetRegistryWord(kSecurityKey, "Abuse Instance Threshold").value_or(10),
                  .MaximumAge = GetRegistryWord(kSecurityKey, "Abuse Instance Maximum Age").value_or(3600),
                  .PurgeFrequency = GetRegistryWord(kSecurityKey, "Abuse Instance Purge Frequency").value_or(3600),
                  .AllowRetries = GetRegistryWord(kSecurityKey, "Abuse Allow Retries").value_or(1) == 1U});
});

bool IsExempt(std::string_view address) {
  return address.empty() || (IPWhiteListingStatus() && IsWhitelisted(address));
}

/// The words and then the value, or nothing at all for an empty value.
std::string Clause(std::string_view words, std::string_view value) {
  return value.empty() ? std::string() : Concat(words, LogField(value));
}

std::string_view CommandItem(std::string_view parameters, int index) {
  // An item over the limit becomes empty instead of being cut, so a shortened address cannot stand
  // for a different one. An empty action matches no command.
  const std::string_view item = GetDelimitedItemEx(parameters, "\t", index).value_or("");
  return item.size() <= kMaxCommandItemLength ? item : "";
}

bool UnblockAddress(std::string_view address) {
  const auto table = AbuseRegister();
  const bool removed = table && table->RemoveEntry(address);
  DebugLog("ExecuteRPCAction:: %s| Result:%ld\n", address, removed ? 1 : 0);
  return removed;
}

bool BlockAddress(std::string_view address) {
  const AbuseResult result = AbuseRegister_AddEntry(address, "[SYSTEM]", "", "");
  if (result == AbuseResult::Exempt) {
    DebugLog("Received message to block IP %s but failed (error %ld).\n", address, result);
    return false;
  }
  DebugLog("Received message to block IP %s.\n", address);
  return true;
}

bool WriteRegister(std::string_view protocol) {
  const auto table = AbuseRegister();
  // The protocol becomes part of the file name, so it is checked against the three known words
  // first: "SMTP" gives "AD-SMTP.TXT", while another word writes nothing.
  return table && EqualsAnyNoCase(protocol, {"IMAP", "SMTP", "POP"}) &&
         WriteStatusFile(Concat("AD-", protocol, ".TXT"), table->DumpEntries());
}

}  // namespace

AbuseResult AbuseRegister_AddEntry(std::string_view address, std::string_view context, std::string_view user,
                                   std::string_view postoffice, std::string_view password_digest) {
  // The local shared pointer keeps the table alive until the call ends, whatever happens to the
  // setting meanwhile.
  const auto table = AbuseRegister();
  if (!table) return AbuseResult::Recorded;
  if (IsExempt(address)) return AbuseResult::Exempt;

  // AddEntry never removes anything itself, so this call is what holds back the table's growth.
  // When a purge is due, an expired entry of this same address goes too, and the failure then
  // starts a new count.
  table->PurgeEntries();
  if (table->AddEntry(address, user, postoffice, password_digest)) {
    // An empty value takes its words with it: without a user, the text ends after the context.
    const std::string text = Concat(Clause("Temporarily blocked IP address ", address),
                                    Clause(" for abuse of ", context), Clause(" with username ", user));
    SystemMessages_Append(kAddressBlockedMessageId, text, SystemMessageSeverity::Warning);
    return AbuseResult::Blocked;
  }

  const std::string text =
      Concat(Clause("Invalid authorisation attempt from ", address), Clause(" by ", context), Clause(" for ", user));
  WriteAuditEntry({.MessageId = kFailedLoginMessageId,
                   .Postoffice = postoffice,
                   .User = user,
                   .Text = text,
                   .ClientAddress = address,
                   .Level = kFailedLoginAuditLevel,
                   .Category = AuditCategory::Abuse});
  return AbuseResult::Recorded;
}

bool AbuseRegister_IsBlocked(std::string_view address) {
  const auto table = AbuseRegister();
  // The white list is asked last, and just for addresses that the table calls blocked. An address
  // that was listed after its block therefore passes, although its entry is still there.
  return table && table->GetEntry(address) && !IsExempt(address);
}

bool ProcessAbuseCommand(std::string_view parameters) {
  // Items are numbered from 1, and the first is ignored here. For example, the items "x",
  // "ABUSE-WRITE" and "POP", joined by tabs, write "AD-POP.TXT".
  const std::string_view action = CommandItem(parameters, 2);
  const std::string_view argument = CommandItem(parameters, 3);
  if (EqualsNoCase(action, "ABUSE-UNBLOCKIP")) return UnblockAddress(argument);
  if (EqualsNoCase(action, "ABUSE-BLOCKIP")) return BlockAddress(argument);
  if (EqualsNoCase(action, "ABUSE-WRITE")) return WriteRegister(argument);
  return false;
}

}  // namespace ombrelin
