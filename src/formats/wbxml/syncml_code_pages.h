// The tag tables of SyncML 1.1 and 1.2: the SyncML and MetInf pages of a message, and the DevInf page of a
// device-information document. Each version of each page has a table for elements with content and one for empty
// elements.
#pragma once

#include <string_view>

#include "formats/wbxml/primitives.h"
#include "formats/wbxml/syncml_codec.h"

namespace ombrelin {

/// The row that stands for token 0x30 of the SyncML page, which names no element.
inline constexpr std::string_view kReservedSyncMLTag = "Reserved for future use";

/// The table of a page in "1.1" or "1.2"; null for any other version.
const WbxmlTagTable* GetSyncMLTagTable(SyncMLWbxmlPage page, std::string_view version, bool has_content);

/// Whether the element never has content, whatever its token says.
bool IsAlwaysEmptySyncMLTag(std::string_view name);

}  // namespace ombrelin
