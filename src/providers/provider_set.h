// The providers of this process: everything that the rest of the mail server knows and we ask.
//
// Each provider's header has its interface and the plain functions that the library calls. For all of them:
// - any thread may call at any time, and a change made by another process shows at the next call;
// - names are compared without regard to (ASCII) case;
// - a provider that is not loaded knows nothing;
// - a provider that cannot reach its data throws `Exception`, so that a failure never passes for "not set".
#pragma once

#include <memory>
#include <string_view>

namespace ombrelin {

class AddressMapProvider;
class AutoResponderProvider;
class DirectoryProvider;
class DomainProvider;
class LoginProvider;
class OptionProvider;
class PostofficeProvider;

/// A provider that could not be loaded is null.
struct ProviderSet {
  std::shared_ptr<LoginProvider> Logins;
  std::shared_ptr<PostofficeProvider> Postoffices;
  std::shared_ptr<DomainProvider> Domains;
  std::shared_ptr<AddressMapProvider> AddressMap;
  std::shared_ptr<OptionProvider> Options;
  std::shared_ptr<DirectoryProvider> Directory;
  std::shared_ptr<AutoResponderProvider> AutoResponders;
};

/// Where `LoadProviders` says how it went: the library's start-up prints it, a command that the user runs logs it.
using StartupReport = void (*)(std::string_view line);

/// Opens the account database that the settings name and makes its providers the current ones. Tells `report`
/// whether the authentication and postoffice providers loaded (standard output unless told). Never throws.
void LoadProviders(StartupReport report = nullptr);

/// Makes other providers the current ones.
void InstallProviders(ProviderSet providers);

/// Lets go of the current providers. Calls that are running keep theirs until they end.
void UnloadProviders();

/// The current providers; never null, but empty before `LoadProviders`.
std::shared_ptr<const ProviderSet> CurrentProviders();

}  // namespace ombrelin
