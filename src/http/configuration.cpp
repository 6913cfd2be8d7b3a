#include "http/configuration.h"

#include <charconv>
#include <memory>

#include "foundation/settings.h"
#include "platform/file_system.h"
#include "platform/paths.h"

namespace ombrelin {
namespace {

constexpr Seconds kDavDebugLifetime(60);

uint32_t ServiceNumber(std::string_view name, uint32_t fallback) {
  return GetRegistryWord(kHttpServiceKey, name).value_or(fallback);
}

std::string Text(std::string_view key, std::string_view name) { return GetRegistryString(key, name).value_or(""); }

/// The settings that are read once. Constructing one reads the registry.
struct HttpSettings {
  bool CalDAV = ServiceNumber("CALDAV Status", 0) != 0;
  bool CardDAV = ServiceNumber("CardDAV Status", 0) != 0;
  bool GroupDAV = ServiceNumber("GroupDAV Status", 0) != 0;

  bool Scheduling = ServiceNumber("Scheduling Status", 1) == 1;
  bool AdvertiseScheduling = ServiceNumber("Advertise Scheduling Status", 1) == 1;
  bool AddressBook = ServiceNumber("Address Book Status", 1) == 1;
  bool AdvertiseAddressBook = ServiceNumber("Address Book Scheduling Status", 1) == 1;
  std::string VCardVersion = Text(kHttpServiceKey, "VCARD Target Version");
  uint32_t PublishAccessMode = ServiceNumber("Publish Access Mode", 0);

  bool Basic = ServiceNumber("Allow Basic Authentication", 1) != 0;
  bool Digest = ServiceNumber("Allow Digest Authentication", 1) != 0;
  bool Token = ServiceNumber("Allow Token Authentication", 0) != 0;
  bool SoapAutodiscovery = ServiceNumber("Allow SOAP Autodiscovery", 0) != 0;
  bool Impersonation = ServiceNumber("Allow Mailbox Impersonation", 0) != 0;
  bool AccountBinding = GetRegistryWord("Bindings", "Account Binding Mode").value_or(0) != 0;

  std::string ConnectorRoot = Text("CONNECTORS", "Connector Root Directory");
  std::string LocalDomain = Text("CONNECTORS\\SMTP", "Local Domain Name");

  uint32_t RemoteNotificationMode = ServiceNumber("Remote Notification Mode", 1);
  bool StartupLogging = ServiceNumber("Startup And Shutdown Logging Enabled", 0) == 1;
};

std::shared_ptr<const HttpSettings> Kept() {
  static KeptSetting<std::shared_ptr<const HttpSettings>> settings(
      [] { return std::make_shared<const HttpSettings>(); });
  return settings();
}

}  // namespace

bool CalDAVStatus() { return Kept()->CalDAV; }
bool CardDAVStatus() { return Kept()->CardDAV; }
bool GroupDAVStatus() { return Kept()->GroupDAV; }
bool HTTPFileRootEnabled() { return ServiceNumber("File Root Enabled", 0) != 0; }
bool HTTPPublicFoldersEnabled() { return ServiceNumber("Public Folders Enabled", 1) != 0; }

bool SchedulingStatus() { return Kept()->Scheduling; }
bool AdvertiseSchedulingStatus() { return Kept()->AdvertiseScheduling; }
bool AddressBookStatus() { return Kept()->AddressBook; }
bool AddressBookSchedulingStatus() { return Kept()->AdvertiseAddressBook; }
std::uint32_t GetMaxResourceSize() { return ServiceNumber("Max resource size", 102400); }
std::string GetVCARDTargetVersionAsString() { return Kept()->VCardVersion; }
int GetPublishAccessMode() { return static_cast<int>(Kept()->PublishAccessMode); }

double GetVCARDTargetVersion() {
  const std::string text = GetVCARDTargetVersionAsString();
  double version = 3.0;
  std::from_chars(text.data(), text.data() + text.size(), version);
  return version;
}

bool AllowBasicAuthentication() { return Kept()->Basic; }
bool AllowDigestAuthentication() { return Kept()->Digest; }
bool AllowTokenAuthentication() { return Kept()->Token; }
bool AllowSoapAutodiscovery() { return Kept()->SoapAutodiscovery; }
bool AllowMailboxImpersonation() { return Kept()->Impersonation; }
bool GetAccountBindingMode() { return Kept()->AccountBinding; }
std::int64_t GetCredentialCacheTimeOut() { return ServiceNumber("Credential Cache TimeOut", 1800); }
std::int64_t GetDigestNonceTimeOut() { return ServiceNumber("Digest Nonce TimeOut", 300); }

std::string GetConnectorRootDirectory() { return Kept()->ConnectorRoot; }
std::string GetLocalDomainName() { return Kept()->LocalDomain; }
bool GetHideHeaderIP() { return ServiceNumber("Hide Header Addresses", 0) != 0; }

int GetRemoteNotificationMode() { return static_cast<int>(Kept()->RemoteNotificationMode); }
bool GetSessionTracking() { return GetRemoteNotificationMode() == 1; }
bool GetStartupAndShutdownLoggingEnabled() { return Kept()->StartupLogging; }

bool CALDAV_LogTransactions() {
  static KeptSetting<bool> on([] { return GetRegistryWord(kServerKey, "DAV Debug") == 1u; }, kDavDebugLifetime);
  return on();
}

std::string initDAVLogDirectoryRoot() {
  const std::string logs = GetLoggingDirectory();
  const std::string directory =
      GetRegistryString(kServerKey, "DAV Debug Path").value_or(logs.empty() ? "C:\\DAV" : JoinPath(logs, "DAV"));
  CreateDirectories(directory);
  return directory;
}

bool SYNCML_LogTransactions() {
  static KeptSetting<bool> on([] {
    const bool wanted = GetRegistryWord(kServerKey, "SYNCML Debug") == 1u;
    if (wanted) CreateDirectories(SYNCML_LogDIR());
    return wanted;
  });
  return on();
}

std::string SYNCML_LogDIR() { return GetRegistryString(kServerKey, "SYNCML Debug Path").value_or("C:\\SYNCML"); }

}  // namespace ombrelin
