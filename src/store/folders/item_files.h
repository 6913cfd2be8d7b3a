// Item files, reached without their folder's index.
#pragma once

#include <string_view>

namespace ombrelin {

/// "IPM.Note" for a ".MAI" file, "IPM.Contact" for a ".VCF" file, else "IPM.Appointment".
std::string_view GetMessageClassFromFilePath(std::string_view path);

/// Sets or adds a header in an item's file. False for a refused name or a failed write.
[[nodiscard]] bool SetHeaderItem(std::string_view postoffice, std::string_view mailbox, std::string_view folder,
                                 std::string_view message_id, std::string_view header_name,
                                 std::string_view header_value);

}  // namespace ombrelin
