// The three names of a contact's property: the MAPI-style one, the row's, and that of its vCard line.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "store/index/property_types.h"

namespace ombrelin {

/// The row names of the store's three e-mail addresses, in the order of their places.
constexpr std::string_view kEmailRowNames[] = {"EMAIL_PREF_INTERNET", "EMAIL_WORK_INTERNET", "EMAIL_OTHER_INTERNET"};

/// Where a contact keeps the property; nothing for an unknown name.
std::optional<TQ_PROPMAP> MAPIPropNameToVCFPropName(std::string_view name);

/// The row name of a vCard line. It undoes IndexNameToVCardName.
std::string VCardNameToIndexName(std::string_view name, std::string_view attributes);

/// The name and parameters of the vCard 2.1 line for a row name.
std::string IndexNameToVCardName(std::string_view row_name);

/// Whether a contact's file may set this row property.
bool IsContactIndexPropertyName(std::string_view row_name);

/// Whether the row property is the index's own, and never written to the file.
bool IsIndexOnlyContactProperty(std::string_view row_name);

/// Whether the row property is a list of ";"-separated fields.
bool IsStructuredContactProperty(std::string_view row_name);

}  // namespace ombrelin
