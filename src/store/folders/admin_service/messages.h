// The requests that the administration service understands, and the values in its replies.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ombrelin {

inline constexpr std::string_view kAdminPingRequest = "<DATA><METHOD>PING</METHOD></DATA>";
inline constexpr std::string_view kAdminQuitRequest = "<DATA><METHOD>QUIT</METHOD></DATA>";

/// What the reply to an accepted AUTH or LOAD contains.
inline constexpr std::string_view kAdminSuccessReply = "<DATA><STATUS>SUCCESS</STATUS></DATA>";

/// The request to log in.
std::string AdminServiceBuildAuth(std::string_view protocol, std::string_view credentials);

/// The request to load a library.
std::string AdminServiceBuildLoad(std::string_view library);

/// The request to run a function of the loaded library, as yet without parameters.
std::string AdminServiceBuildExec(std::string_view function);

/// Adds a parameter to such a request. They are numbered from 1.
void AdminServiceAddParameter(std::string& request, int ordinal, std::string_view data);

/// A value of a reply; value 0 is the function's result. Nothing when it is missing, empty, damaged or longer than
/// `max_size`.
std::optional<std::string> AdminServiceGetParameter(std::string_view reply, int ordinal, size_t max_size);

}  // namespace ombrelin
