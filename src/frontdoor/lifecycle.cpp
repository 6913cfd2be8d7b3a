#include "frontdoor/lifecycle.h"

#include <atomic>
#include <mutex>

#include "access/credential_cache.h"
#include "foundation/debug_log.h"
#include "foundation/errors.h"
#include "foundation/service_state.h"
#include "foundation/settings.h"
#include "frontdoor/notifications.h"
#include "http/configuration.h"
#include "http/logs/log_files.h"
#include "platform/fault_rules.h"
#include "platform/process.h"
#include "protocols/activesync/activesync_handler.h"
#include "protocols/activesync/activesync_settings.h"
#include "protocols/activesync/push/ping_manager.h"
#include "providers/provider_set.h"
#include "store/items/store_library.h"
#include "store/notify/notification_provider.h"
#include "store/notify/service_uid.h"

namespace ombrelin {
namespace {

void LoadConfiguration() {
  SetDebugLoggingLevel(static_cast<int>(GetRegistryWord(kHttpServiceKey, "Debug Logging Level").value_or(5)));
  LoadProviders();
  CredentialCache().InitialiseCache();
  WriteStandardOutput(Printf("Server Instance: %s\n", ServiceUID()));
  LoadNotificationProviderConfiguration();
  bServiceTerminating = false;
}

void CheckDomainProvider() {
  if (!CurrentProviders()->Domains) DebugMessage("TQ-EXXXX: Unable to Load TQAISM Configuration Provider\n");
}

void LogStarted() {
  if (GetStartupAndShutdownLoggingEnabled()) DebugMessage("Ombrelin_Init Module Initialized\n");
}

void LogStopped() {
  if (GetStartupAndShutdownLoggingEnabled()) DebugMessage("Ombrelin_Uninit Module Uninitialized\n");
}

using Step = void (*)();

constexpr Step kStartSteps[] = {
    AS_ClearInstallationPending,  //
    LoadConfiguration,            //
    OpenLogFiles,                 //
    CheckDomainProvider,          //
    StoreLibrary_Init,            //
    PingMapManager_Init,          //
    Initialize_ActiveSync,        //
    LogStarted,                   //
};

// These also follow a start that failed half-way, so each must do no harm where its counterpart has not run.
constexpr Step kStopSteps[] = {
    PingMapManager_UnInit,                    //
    UnInitialize_ActiveSync,                  //
    UnloadProviders,                          //
    UnLoadNotificationProviderConfiguration,  //
    LogStopped,                               //
    CloseLogFiles,                            //
};

std::mutex lifecycle_mutex;  // Held throughout a start or a stop.
bool is_running = false;
// While the library runs and no stop has begun, a use need not take the mutex that every request would queue on. A
// use counts itself before it looks, and a stop clears this before it counts the uses, so that neither misses the
// other.
std::atomic<bool> may_use_at_once = false;
std::atomic<int> uses = 0;

void RunStopSteps() {
  for (const Step step : kStopSteps) Guarded(step);
}

void StartLocked(std::string_view instance_name) {
  if (is_running) return;
  if (const auto reason = EnsureRegistryOpen()) throw Exception(*reason);
  InstallFaultRulesFromEnvironment();
  try {
    for (const Step step : kStartSteps) step();
    StartNotificationServer(instance_name);
  } catch (...) {
    RunStopSteps();
    throw;
  }
  is_running = true;
  may_use_at_once = true;
}

}  // namespace

void StartLibrary(std::string_view instance_name) {
  const std::lock_guard lock(lifecycle_mutex);
  StartLocked(instance_name);
}

void StopLibrary() {
  const std::lock_guard lock(lifecycle_mutex);
  if (!is_running) return;
  may_use_at_once = false;
  bServiceTerminating = true;
  // Another service can ask for a stop while the host is still serving.
  for (int left = uses; left > 0; left = uses) uses.wait(left);
  RunStopSteps();
  is_running = false;
}

LibraryUse::LibraryUse() {
  ++uses;
  if (may_use_at_once) return;
  if (--uses == 0) uses.notify_all();
  const std::lock_guard lock(lifecycle_mutex);
  StartLocked({});
  ++uses;
}

LibraryUse::~LibraryUse() {
  if (--uses == 0) uses.notify_all();
}

}  // namespace ombrelin
