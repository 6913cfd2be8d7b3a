/*
 * Reads the ActiveSync settings from the registry, each with a default for when its value is
 * missing. Nearly all getters pass a small lambda to `Kept`, which holds the value, so that calls
 * made on every request need not go back to the registry. The installation state is the exception,
 * because it is written here as well as read. Values come from the server key unless a getter
 * names another one, and nothing here checks their range.
 */
#include "protocols/activesync/activesync_settings.h"

#include "foundation/settings.h"
#include "platform/paths.h"

namespace ombrelin {
namespace {

constexpr std::string_view kProtocolKey = "Services\\HTTPMail\\ActiveSync";
constexpr std::string_view kInstallationState = "EAS App Pool State";
// The pieces join into one text, so each but the last must end with a comma. A list in the
// registry replaces this one as a whole and is not added to it.
constexpr std::string_view kDefaultCommands =
    "Sync,SendMail,SmartForward,SmartReply,Settings,GetAttachment,FolderSync,FolderCreate,FolderDelete,FolderUpdate,"
    "MoveItems,GetItemEstimate,MeetingResponse,Search,Ping,ItemOperations,Provision,ResolveRecipients,ValidateCert";

// What `read` gives on its first call. Each lambda is a type of its own, and so has a value of its own.
template <typename Read>
auto Kept(Read read) {
  // The static belongs to the type of `read`, not to the call. If the getters passed a
  // std::function<int()>, the connection limit and the window size would share one value, set by
  // whichever was asked first. For the same reason a lambda must not capture a name or key that
  // differs between calls.
  static KeptSetting<decltype(read())> setting(read);
  return setting();
}

int Number(std::string_view name, std::uint32_t fallback, std::string_view key = kServerKey) {
  // The registry word is unsigned, so one above 2147483647 turns negative: 0xFFFFFFFF comes out as
  // -1.
  return static_cast<int>(GetRegistryWord(key, name).value_or(fallback));
}

std::string Advertised(std::string_view name, std::string_view fallback) {
  return GetRegistryString(kProtocolKey, name).value_or(std::string(fallback));
}

MailServicePort ServicePort(std::string_view key, std::uint32_t default_port) {
  // The default port stands in only for a missing value; a stored 0 is given as 0. SSL is off
  // unless the value is exactly 1.
  return {Number("Listen Port", default_port, key), Number("Listen Port SSL Enabled", 0, key) == 1};
}

std::string ReadDumpRoot() {
  // The first value found wins. With no debug path and an activity log directory of "D:\Logs", the
  // dumps go to the folder "ActiveSync" within it.
  if (const auto path = GetRegistryString(kServerKey, "ActiveSync Debug Path")) return *path;
  if (const auto logs = GetRegistryString(kServerKey, "Activity Log Directory")) return JoinPath(*logs, "ActiveSync");
  return "C:\\ActiveSync";
}

}  // namespace

int AS_DeviceConnectionLimit() {
  return Kept([] { return Number("ActiveSync Device Connection Limit", 10); });
}

int AS_GetMaximumWindowSize() {
  return Kept([] { return Number("ActiveSync Maximum Window Size", 512); });
}

int AS_RecentSyncRequestWindow() {
  return Kept([] { return Number("ActiveSync Recent Request Window", 0); });
}

int PermitPreviousSyncKey() {
  return Kept([] { return Number("ActiveSync Permit Previous SyncKey", 2); });
}

bool TreatRepeatSyncAsNewSync() {
  // Switches are compared in two ways, which differ for values other than 0 and 1: a stored 2
  // turns this one on, but leaves `CollectionCacheMode`, which asks for 1, off.
  return Kept([] { return Number("ActiveSync Lost Sync As New", 0) != 0; });
}

bool UseIncrementalSyncKeys() {
  return Kept([] { return Number("ActiveSync Use Incremental Sync Keys", 1) != 0; });
}

bool CollectionCacheMode() {
  return Kept([] { return Number("ActiveSync Collection Cache Mode", 0) == 1; });
}

std::int64_t MaximumCollectionResponseLength() {
  return Kept([] {
    // Given as stored, with no conversion. The 64 bits leave room for arithmetic: the default
    // times 1024 is 21474836480, too much for 32.
    return std::int64_t{GetRegistryWord(kServerKey, "ActiveSync Collection Response Max KB").value_or(20971520)};
  });
}

bool InitialFolderSyncResetsCache() {
  return Kept([] { return Number("ActiveSync Initial FolderSync Resets Cache", 0) != 0; });
}

bool GetBackUpStateDocs() {
  return Kept([] { return Number("Backup State Docs", 0, kHttpServiceKey) != 0; });
}

bool AllowConcurrentMonitoringRequests() {
  return Kept([] { return Number("ActiveSync Concurrent Sync", 1) != 0; });
}

std::uint32_t AS_PingMaxTimeOut() {
  // Read without `Number`, so that the word stays unsigned and a large one does not turn negative.
  return Kept([] { return GetRegistryWord(kServerKey, "ActiveSync Maximum Ping Interval").value_or(900); });
}

bool ConcurrentPingMonitoring() {
  return Kept([] { return Number("ActiveSync Concurrent Ping Monitoring", 1) != 0; });
}

bool OverlappedPing() {
  return Kept([] { return Number("ActiveSync Overlapped Ping", 1) == 1; });
}

bool LogActiveSyncPing() {
  return Kept([] { return Number("Log ActiveSync Ping", 0) == 1; });
}

bool IISExceptionMode() {
  return Kept([] { return Number("IIS Exception Mode", 1) == 1; });
}

bool PingMonitorsFolderChange() {
  return Kept([] { return Number("Ping Monitors Folder", 0) != 0; });
}

// Not kept, so that a change made by `AS_ClearInstallationPending` shows on the next call. 2 means
// pending; a missing value counts as 1, which does not.
bool AS_InstallationPending() { return Number(kInstallationState, 1) == 2; }

void AS_ClearInstallationPending() { SetRegistryWord(kServerKey, kInstallationState, 1); }

int GetEnforcedPlainTextTruncationSize() {
  return Kept([] { return Number("ActiveSync Plain Text Truncation Size", 0); });
}

bool UseHTMLTruncationSizeForText() {
  return Kept([] { return Number("Use HTML TruncationSize for Text", 1) == 1; });
}

bool AllowAttachments() {
  return Kept([] { return Number("ActiveSync Allow Attachments", 1) == 1; });
}

int CategoriesSupport() {
  return Kept([] { return Number("Categories Support", 0); });
}

bool ActiveSyncReplaceFromHeader() {
  return Kept([] { return Number("ActiveSync Replace From Header", 0) != 0; });
}

bool EnsureMessageId() {
  return Kept([] { return Number("ActiveSync Ensure MessageId", 1) == 1; });
}

int GetTextualContentInclusionMode() {
  return Kept([] { return Number("ActiveSync Original Content Mode", 1); });
}

bool GetIncludeOriginalAsHTMLAttachment() {
  return Kept([] { return Number("ActiveSync Original As Attachment", 1) != 0; });
}

bool GetGenerateOriginalReplyHeaders() {
  return Kept([] { return Number("ActiveSync Generate Original Reply Headers", 1) != 0; });
}

bool AutodiscoverBestGuessEnabled() {
  return Kept([] { return Number("Autodiscover Best Guess", 1) == 1; });
}

bool EWSEnabled() {
  return Kept([] { return Number("EWS", 0, "Services\\Protocol") == 1; });
}

MailServicePort GetIMAPPort() {
  return Kept([] { return ServicePort("SERVICES\\IMAP", 143); });
}

MailServicePort GetPOPPort() {
  return Kept([] { return ServicePort("SERVICES\\POP", 110); });
}

MailServicePort GetSMTPPort() {
  return Kept([] { return ServicePort("CONNECTORS\\SMTP", 25); });
}

std::string AS_GetVersion() {
  return Kept([] { return Advertised("MS-ASProtocolVersion", "14.0"); });
}

std::string AS_MS_ASProtocolVersions() {
  return Kept([] { return Advertised("MS-ASProtocolVersions", "2.5,12.0,12.1,14.0"); });
}

std::string GetSupportedProtocolCommands() {
  return Kept([] { return Advertised("MS-ASProtocolCommands", kDefaultCommands); });
}

bool UseLargeMemory() {
  return Kept([] { return Number("ActiveSync Large Memory", 1) == 1; });
}

bool ProfileUserTransactions() {
  return Kept([] { return Number("Profile User Transactions", 1, kHttpServiceKey) != 0; });
}

bool DebugStatefulCache() {
  return Kept([] { return Number("ActiveSync Debug Stateful Cache", 0) != 0; });
}

std::string initActiveSyncLogDirectory() {
  // The lambda matters even though it only forwards: a plain pointer to `ReadDumpRoot` would share
  // its type, and so its kept value, with any other function of that signature passed to `Kept`.
  return Kept([] { return ReadDumpRoot(); });
}

}  // namespace ombrelin
