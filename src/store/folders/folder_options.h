// A folder's options, such as "container-class", "displayname" and "calendar-color".
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ombrelin {

/// The text of an option. Nothing when a name is empty or refused, or the option is not set.
/// A `root` that is not empty stands in for the mail root.
std::optional<std::string> GetFolderOption(std::string_view postoffice, std::string_view mailbox,
                                           std::string_view folder, std::string_view option,
                                           std::string_view root = {});

/// Sets an option and keeps the others. False for an empty or refused name, an option that is no
/// XML name, or a file that cannot be read or written.
[[nodiscard]] bool SetFolderOption(std::string_view postoffice, std::string_view mailbox, std::string_view folder,
                                   std::string_view option, std::string_view value, std::string_view root = {});

}  // namespace ombrelin
