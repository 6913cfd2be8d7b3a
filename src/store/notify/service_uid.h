// The identifier by which the server's other services know this run of the process.
#pragma once

#include <string>

namespace ombrelin {

/// 32 upper-case hexadecimal digits, made on first use and kept for the life of the process.
const std::string& ServiceUID();

}  // namespace ombrelin
