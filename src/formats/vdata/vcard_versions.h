// The differences between the properties of vCard 2.1 and 3.0. ReformatVData applies them to whole cards.
#pragma once

#include "formats/vdata/vdata_element.h"

namespace ombrelin {

/// Gives a 2.1 property its 3.0 name and types; its value is still to be decoded. An anniversary is added to `card`
/// once more, as Apple's clients read it.
void UpgradeVCardProperty(VDataProperty& property, VDataSection& card);

/// Gives a 3.0 property its 2.1 name, types and encoding.
void DowngradeVCardProperty(VDataProperty& property);

}  // namespace ombrelin
