// Entering a connection in a directory's activity table, and taking it out again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "store/notify/calling_request.h"
#include "store/notify/service_uid.h"

namespace ombrelin {

/// A connection as the table knows it. Its lines are those of the same server, address and port;
/// an empty server or address, or port -1, matches any.
struct ClientConnection {
  std::string Server{};
  std::string IPAddress{};
  int32_t PortNumber = -1;
  std::string Protocol{};
  std::string ServerSession = ServiceUID();
};

/// Adds the connection's line to the table of `folder_path`, or refreshes it, and sweeps out the
/// lines of the service's earlier runs. An empty `folder` watches every folder. Waits for the
/// table's lock without end. False for an empty status, or when the table was not written.
[[nodiscard]] bool SetClientState(const std::optional<CallingRequest>& request, std::string_view folder_path,
                                  const ClientConnection& connection, std::string_view status, std::string_view folder);

/// How long to wait for a table's lock.
enum class ActivityWait { Limited, WithoutEnd };

/// What became of a connection's lines.
enum class CloseClientResult { TimedOut = -1, Failed = 0, Done = 1 };

/// Removes the connection's lines and those of the service's earlier runs, and the table with its
/// last line. Done also when there is no table; Failed when it could not be rewritten.
CloseClientResult CloseClientState(const std::optional<CallingRequest>& request, std::string_view folder_path,
                                   const ClientConnection& connection, ActivityWait wait);

}  // namespace ombrelin
