// The settings of the HTTP service, described in docs/settings/http.md. Each is read once and kept, unless it is marked
// "live". Any thread may call. The ActiveSync and Autodiscover switches are in "http/reloadable_settings.h".
#pragma once

#include <cstdint>
#include <string>

namespace ombrelin {

// Services.

/// "CALDAV Status": CalDAV, task and WebCal URLs are recognised.
bool CalDAVStatus();
/// "CardDAV Status": contact and address-list URLs are recognised.
bool CardDAVStatus();
/// "GroupDAV Status": the root is GroupDAV's.
bool GroupDAVStatus();
/// "File Root Enabled" (live): the file area exists.
bool HTTPFileRootEnabled();
/// "Public Folders Enabled" of the service's key (live): HTTPMail shows the public folders.
bool HTTPPublicFoldersEnabled();

// DAV features.

bool SchedulingStatus();
bool AdvertiseSchedulingStatus();
bool AddressBookStatus();
bool AddressBookSchedulingStatus();
/// "Max resource size" (live), in bytes.
std::uint32_t GetMaxResourceSize();
/// "VCARD Target Version"; empty when it is not set.
std::string GetVCARDTargetVersionAsString();
/// The same as a number; 3.0 when it is not set.
double GetVCARDTargetVersion();
/// "Publish Access Mode" for every mailbox; 0 leaves it to each.
int GetPublishAccessMode();

// Logins.

bool AllowBasicAuthentication();
bool AllowDigestAuthentication();
bool AllowTokenAuthentication();
bool AllowSoapAutodiscovery();
bool AllowMailboxImpersonation();
/// "Account Binding Mode": a failed login keeps its postoffice.
bool GetAccountBindingMode();
/// "Credential Cache TimeOut" (live), in seconds.
std::int64_t GetCredentialCacheTimeOut();
/// "Digest Nonce TimeOut" (live), in seconds.
std::int64_t GetDigestNonceTimeOut();

// Mail.

/// "Connector Root Directory": where messages are spooled.
std::string GetConnectorRootDirectory();
/// "Local Domain Name" of the SMTP connector.
std::string GetLocalDomainName();
/// "Hide Header Addresses" (live): sent mail does not show the client's address.
bool GetHideHeaderIP();

// The process.

/// "Remote Notification Mode": unless it is 0, the notification server runs.
int GetRemoteNotificationMode();
/// Whether requests are entered in the connection status, which takes a mode of exactly 1.
bool GetSessionTracking();
bool GetStartupAndShutdownLoggingEnabled();

// Transaction dumps.

/// "DAV Debug", read again after a minute.
bool CALDAV_LogTransactions();
/// Where DAV dumps go. Creates the folder.
std::string initDAVLogDirectoryRoot();
/// "SYNCML Debug". When it is on, the first call creates the dumps' folder.
bool SYNCML_LogTransactions();
/// Where SyncML dumps go.
std::string SYNCML_LogDIR();

}  // namespace ombrelin
