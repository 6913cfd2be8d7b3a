// The content type that a file's name suggests.
#pragma once

#include <string_view>

namespace ombrelin {

/// By the text from the name's last ".", in any case; "application/octet-stream" for no "." or an unknown one.
std::string_view GetMimeTypeFromFilename(std::string_view name);

}  // namespace ombrelin
