// Where appointments and tasks keep their properties.
#pragma once

#include <optional>
#include <string_view>

#include "store/index/property_types.h"

namespace ombrelin {

/// Nothing for a name that appointments do not have.
std::optional<TQ_PROPMAP> MAPIPropNameToCALPropName(std::string_view name);

/// Nothing for a name that tasks do not have.
std::optional<TQ_PROPMAP> MAPIPropNameToTaskPropName(std::string_view name);

}  // namespace ombrelin
