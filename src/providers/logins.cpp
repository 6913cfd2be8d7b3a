#include "providers/logins.h"

#include "foundation/errors.h"
#include "providers/provider_set.h"

namespace ombrelin {

LoginAnswer LoginValidate(const LOGINTYPE& login) {
  const auto provider = CurrentProviders()->Logins;
  if (!provider) return {};
  return Guarded({LoginResult::Error, {}}, [&] { return provider->LoginValidate(login); });
}

LoginAnswer LoginGet(const LOGINTYPE& login) {
  const auto provider = CurrentProviders()->Logins;
  if (!provider) return {};
  return Guarded({LoginResult::Error, {}}, [&] { return provider->LoginGet(login); });
}

}  // namespace ombrelin
