#include "providers/provider_set.h"

#include <mutex>
#include <utility>

#include "platform/process.h"
#include "providers/sqlite/sqlite_providers.h"

namespace ombrelin {
namespace {

struct CurrentSet {
  std::mutex Guard;
  std::shared_ptr<const ProviderSet> Providers = std::make_shared<ProviderSet>();
};

// Never destroyed: the library's own threads may still ask while the process exits.
CurrentSet& Current() {
  static auto& current = *new CurrentSet;
  return current;
}

}  // namespace

void LoadProviders(StartupReport report) {
  if (!report) report = WriteStandardOutput;
  ProviderSet providers = OpenSqliteProviders();
  if (!providers.Logins) report("Unable to Load Authentication Provider\n");
  report(providers.Postoffices ? "Loaded Postoffice Configuration Provider\n"
                               : "Unable to Postoffice Configuration Provider\n");
  InstallProviders(std::move(providers));
}

void InstallProviders(ProviderSet providers) {
  std::shared_ptr<const ProviderSet> other = std::make_shared<ProviderSet>(std::move(providers));
  const std::lock_guard lock(Current().Guard);
  Current().Providers.swap(other);
}

void UnloadProviders() { InstallProviders({}); }

std::shared_ptr<const ProviderSet> CurrentProviders() {
  const std::lock_guard lock(Current().Guard);
  return Current().Providers;
}

}  // namespace ombrelin
