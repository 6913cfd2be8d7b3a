// The ActiveSync settings that are read once and kept, described in docs/settings/activesync.md. Those that can be
// reloaded are in "http/reloadable_settings.h". Any thread may call.
#pragma once

#include <cstdint>
#include <string>

namespace ombrelin {

// Devices and Sync.

/// "ActiveSync Device Connection Limit": how many requests of one device may run at once; 0 for no limit.
int AS_DeviceConnectionLimit();
/// "ActiveSync Maximum Window Size": the most changes in one answer.
int AS_GetMaximumWindowSize();
/// "ActiveSync Recent Request Window": the seconds within which another Sync is refused; 0 for none.
int AS_RecentSyncRequestWindow();
/// "ActiveSync Permit Previous SyncKey": above 0 a lost answer may be asked for again, above 1 more than once.
int PermitPreviousSyncKey();
/// "ActiveSync Lost Sync As New": a repeated Sync whose answer is gone starts the collection over.
bool TreatRepeatSyncAsNewSync();
/// "ActiveSync Use Incremental Sync Keys": resume keys carry a counter.
bool UseIncrementalSyncKeys();
/// "ActiveSync Collection Cache Mode" is 1: a collection's index stays loaded between Syncs.
bool CollectionCacheMode();
/// "ActiveSync Collection Response Max KB": the most bytes of items in one Sync answer. Counted in bytes, as it stands.
std::int64_t MaximumCollectionResponseLength();
/// "ActiveSync Initial FolderSync Resets Cache".
bool InitialFolderSyncResetsCache();
/// "Backup State Docs": a collection's state document is copied for every key answered.
bool GetBackUpStateDocs();

// Waiting requests.

/// "ActiveSync Concurrent Sync": a device may have several.
bool AllowConcurrentMonitoringRequests();
/// "ActiveSync Maximum Ping Interval": the longest that one may wait, in seconds.
std::uint32_t AS_PingMaxTimeOut();
/// "ActiveSync Concurrent Ping Monitoring": a pass looks at them on several threads.
bool ConcurrentPingMonitoring();
/// "ActiveSync Overlapped Ping": one that is superseded gets its changes (Sync) or status 3 (Ping).
bool OverlappedPing();
/// "Log ActiveSync Ping": each pass logs a line.
bool LogActiveSyncPing();
/// "IIS Exception Mode": a host that makes the passes itself is not told when one fails.
bool IISExceptionMode();
/// "Ping Monitors Folder": the wait, not Sync, keeps a collection's last change key.
bool PingMonitorsFolderChange();
/// "EAS App Pool State" is 2: the server is about to be upgraded. Read on every call.
bool AS_InstallationPending();
void AS_ClearInstallationPending();

// Items.

/// "ActiveSync Plain Text Truncation Size", in bytes; 0 for none.
int GetEnforcedPlainTextTruncationSize();
/// "Use HTML TruncationSize for Text".
bool UseHTMLTruncationSizeForText();
/// "ActiveSync Allow Attachments": they are listed and served.
bool AllowAttachments();
/// "Categories Support": above 0 mail categories are synchronised, above 1 also written into the message.
int CategoriesSupport();

// Sending mail.

/// "ActiveSync Replace From Header": sent mail gets the account's own.
bool ActiveSyncReplaceFromHeader();
/// "ActiveSync Ensure MessageId": sent mail without one gets one.
bool EnsureMessageId();
/// "ActiveSync Original Content Mode": a smart reply quotes the original as HTML (1) or as text.
int GetTextualContentInclusionMode();
/// "ActiveSync Original As Attachment".
bool GetIncludeOriginalAsHTMLAttachment();
/// "ActiveSync Generate Original Reply Headers".
bool GetGenerateOriginalReplyHeaders();

// Autodiscover.

/// "Autodiscover Best Guess": a domain without an answer file gets a built answer.
bool AutodiscoverBestGuessEnabled();
/// "EWS": that answer names an EWS endpoint.
bool EWSEnabled();

/// Where one of the server's mail services listens.
struct MailServicePort {
  int Port = 0;
  bool UseSSL = false;
};

MailServicePort GetIMAPPort();
MailServicePort GetPOPPort();
MailServicePort GetSMTPPort();

// The protocol.

/// "MS-ASProtocolVersion": the version in every answer.
std::string AS_GetVersion();
/// "MS-ASProtocolVersions" and "MS-ASProtocolCommands": what OPTIONS advertises.
std::string AS_MS_ASProtocolVersions();
std::string GetSupportedProtocolCommands();
/// "ActiveSync Large Memory": the encoder takes room for a whole answer at once.
bool UseLargeMemory();

// Diagnosis.

/// "Profile User Transactions": commands are counted for the connection status.
bool ProfileUserTransactions();
/// "ActiveSync Debug Stateful Cache": every read and save of a state document goes to the event log.
bool DebugStatefulCache();
/// The root of the transaction dumps.
std::string initActiveSyncLogDirectory();

}  // namespace ombrelin
