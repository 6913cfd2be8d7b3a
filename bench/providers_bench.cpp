// What the providers cost a request, on one thread and on many.
#include <optional>

#include <benchmark/benchmark.h>

#include "providers/logins.h"
#include "providers/options.h"
#include "support/account_sandbox.h"

namespace ombrelin {
namespace {

// Shared by all threads of a run. Being optional, it can be made and destroyed around each run
// instead of living as long as the process.
std::optional<AccountSandbox> sandbox;

// The library calls Setup before a run's threads start and Teardown after they have ended, so no
// thread sees the sandbox come or go.
void OpenAccounts(const benchmark::State&) { sandbox.emplace(); }
void CloseAccounts(const benchmark::State&) { sandbox.reset(); }

void ReadOption(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(GetOption(OptionScope::Mailbox, "po/jo", "DisplayName"));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ReadOption)->Setup(OpenAccounts)->Teardown(CloseAccounts)->Threads(1)->Threads(8)->UseRealTime();

void ValidateLogin(benchmark::State& state) {
  // Each thread builds its own login, outside the timed loop.
  const LOGINTYPE login{.UserName = "jo@example.test", .Password = AccountSandbox::Password("jo")};
  for (auto _ : state) benchmark::DoNotOptimize(LoginValidate(login));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ValidateLogin)->Setup(OpenAccounts)->Teardown(CloseAccounts)->Threads(1)->Threads(8)->UseRealTime();

}  // namespace
}  // namespace ombrelin
