// The ActiveSync and Autodiscover settings that can change while the server runs. They keep their
// values until "ActiveSync Reload" is set to 1, which is looked for at most once a minute.
// Any thread may call these.
#pragma once

#include <string>

namespace ombrelin {

/// "ActiveSync": ActiveSync is served at all.
bool ActiveSyncEnabled();
/// "Require ActiveSync Policy": commands need the current policy key.
bool AS_RequirePolicy();
/// "Maximum Timeout": the longest heartbeat or wait, in seconds.
int AS_getSystemMaximumTimeOut();
/// "ActiveSync Debug": transactions are dumped.
bool ActiveSyncLogTransactions();
/// "ActiveSync Debug Filter Mode": which of them; 0 while the filter text is empty.
int DebugFilterMode();
/// "ActiveSync Debug Filter".
std::string DebugFilterText();

/// "AutoDiscover": Autodiscover is served.
bool AutoDiscoverEnabled();
/// "AutoDiscoverDebug": its transactions are dumped.
bool AutoDiscoverDebugEnabled();
/// "AutoDiscover Authentication": every request for it needs a login.
bool AutoDiscoverRequiresAuthentication();
/// "AutoDiscover Report SSL": the URLs that it hands out are https.
bool AutoDiscover_ReportSSL();
/// "AutoDiscover Port": their port, or 0 for none.
int AutoDiscover_Port();
/// "AutoDiscover Domain Reporting Mode": how their host is formed.
int AutoDiscover_DomainReportingMode();
/// "AutoDiscover Domain Value": their host, or its first label.
std::string AutoDiscover_DomainValue();

}  // namespace ombrelin
