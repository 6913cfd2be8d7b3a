// Hands a message to the server's connectors: the message file, then a command file that says whom it is for.
// See docs/formats/spool.md.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ombrelin {

/// One message's place in the spool. The queue's directories must exist.
struct SpoolLocation {
  std::string ConnectorRoot{};  ///< The setting "Connector Root Directory".
  std::string FileName{};       ///< The message id.
  std::string ConnectorCode = "SF";
  std::string Queue = "Inbound";  ///< Empty means "Outgoing".
};

/// The values of a command file; each format writes some of them. Line breaks in them are dropped.
struct SpoolCommand {
  std::string Recipients{};  ///< "[SMTP:a@example.test];[SMTP:b@example.test]"
  std::string Server{};
  std::string Sender{};   ///< "[SMTP:jo@example.test]"
  std::string Account{};  ///< The submitter's postoffice.
  std::string User{};     ///< The submitter's login name.
  std::string Subject{};
  std::int64_t TimeAcquired = 0;  ///< Seconds since 1970; 0 when not known.
  std::string ClientIP{};
  std::string Status = "Undelivered";
};

/// The path of the message file.
std::string GetSpoolMessagePath(const SpoolLocation& location);

/// Writes the message file, whole or not at all.
[[nodiscard]] bool WriteSpoolMessage(const SpoolLocation& location, std::string_view message);

// A command file appears whole, replacing an earlier one. The writers answer false, and write none, when the message
// file is not there, when there is no recipient, when an address holds a bracket, and when writing fails.

/// The command file of a message that a user submitted.
[[nodiscard]] bool WriteCommandMessage(const SpoolLocation& location, const SpoolCommand& command);

/// Writes a message, unless one of that name is there already, and then its inbound command file.
[[nodiscard]] bool SystemSendMessage(const SpoolLocation& location, const SpoolCommand& command,
                                     std::string_view message);

/// The command file of a notice from the server itself. An empty server or account is left out.
[[nodiscard]] bool WriteQueueCommandFile(const SpoolLocation& location, const SpoolCommand& command);

}  // namespace ombrelin
