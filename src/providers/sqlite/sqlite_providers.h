// The providers that answer from the account database (docs/formats/accounts.md).
#pragma once

#include "providers/provider_set.h"

namespace ombrelin {

/// All providers, over the database and key that the settings name. Without the database there are none;
/// without the key there is no login provider.
ProviderSet OpenSqliteProviders();

}  // namespace ombrelin
