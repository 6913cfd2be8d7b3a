#include "http/reloadable_settings.h"

#include <memory>
#include <mutex>

#include "foundation/settings.h"

namespace ombrelin {
namespace {

constexpr Milliseconds kReloadCheckInterval = Seconds(60);

uint32_t Number(std::string_view name, uint32_t fallback) {
  return GetRegistryWord(kServerKey, name).value_or(fallback);
}

std::string Text(std::string_view name) { return GetRegistryString(kServerKey, name).value_or(""); }

/// Constructing one reads the registry.
struct Values {
  bool ActiveSync = Number("ActiveSync", 0) == 1;
  bool RequirePolicy = Number("Require ActiveSync Policy", 0) == 1;
  uint32_t MaximumTimeOut = Number("Maximum Timeout", 3540);
  bool Debug = Number("ActiveSync Debug", 0) == 1;
  std::string DebugFilter = Text("ActiveSync Debug Filter");
  uint32_t DebugFilterMode = DebugFilter.empty() ? 0 : Number("ActiveSync Debug Filter Mode", 0);
  bool AutoDiscover = Number("AutoDiscover", 0) != 0;
  bool AutoDiscoverDebug = Number("AutoDiscoverDebug", 0) == 1;
  bool AutoDiscoverAuthentication = Number("AutoDiscover Authentication", 1) != 0;
  bool AutoDiscoverSSL = Number("AutoDiscover Report SSL", 0) == 1;
  uint32_t AutoDiscoverPort = Number("AutoDiscover Port", 0);
  uint32_t AutoDiscoverDomainMode = Number("AutoDiscover Domain Reporting Mode", 0);
  std::string AutoDiscoverDomain = Text("AutoDiscover Domain Value");
};

class ReloadableValues {
 public:
  std::shared_ptr<const Values> CheckForConfigurationReload() {
    const std::lock_guard lock(mutex_);
    if (!values_ || generation_ != RegistryGeneration() || AS_TimeToReloadValues()) {
      values_ = std::make_shared<Values>();
      generation_ = RegistryGeneration();
      checked_at_ = TickCount();
    }
    return values_;
  }

 private:
  bool AS_TimeToReloadValues() {
    if (TickCount() - checked_at_ <= kReloadCheckInterval.count()) return false;
    checked_at_ = TickCount();
    if (Number("ActiveSync Reload", 0) != 1) return false;
    SetRegistryWord(kServerKey, "ActiveSync Reload", 0);
    return true;
  }

  std::mutex mutex_;
  std::shared_ptr<const Values> values_;
  uint64_t generation_ = 0;
  int64_t checked_at_ = 0;
};

std::shared_ptr<const Values> Current() {
  static ReloadableValues values;
  return values.CheckForConfigurationReload();
}

}  // namespace

bool ActiveSyncEnabled() { return Current()->ActiveSync; }
bool AS_RequirePolicy() { return Current()->RequirePolicy; }
int AS_getSystemMaximumTimeOut() { return static_cast<int>(Current()->MaximumTimeOut); }
bool ActiveSyncLogTransactions() { return Current()->Debug; }
int DebugFilterMode() { return static_cast<int>(Current()->DebugFilterMode); }
std::string DebugFilterText() { return Current()->DebugFilter; }

bool AutoDiscoverEnabled() { return Current()->AutoDiscover; }
bool AutoDiscoverDebugEnabled() { return Current()->AutoDiscoverDebug; }
bool AutoDiscoverRequiresAuthentication() { return Current()->AutoDiscoverAuthentication; }
bool AutoDiscover_ReportSSL() { return Current()->AutoDiscoverSSL; }
int AutoDiscover_Port() { return static_cast<int>(Current()->AutoDiscoverPort); }
int AutoDiscover_DomainReportingMode() { return static_cast<int>(Current()->AutoDiscoverDomainMode); }

std::string AutoDiscover_DomainValue() {
  const std::string kept = Current()->AutoDiscoverDomain;
  return kept.empty() ? Text("AutoDiscover Domain Value") : kept;
}

}  // namespace ombrelin
