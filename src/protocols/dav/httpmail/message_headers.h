// The header fields of a message file that HTTPMail lists, and its read flag.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ombrelin {

/// What a listing shows of one message. Texts are as the file holds them: the XML writer escapes them.
struct MessageHeaders {
  std::string Subject;     ///< at most 1023 bytes
  std::string Sender;      ///< "From:", at most 511 bytes
  std::string Recipients;  ///< "To:" with its continuation lines; read only where asked for
  bool ReadFlag = false;   ///< a line "X-Read: 1": how the message's row starts out
  std::string MessageDate;
  int64_t MessageSize = 0;
};

enum class WithRecipients { No, Yes };

/// Reads the header block, up to its first empty line, with lines of at most 2048 bytes. The answer is kept for the
/// file's version, so that a folder listed again costs no reading. Nothing for a file that cannot be read.
std::optional<MessageHeaders> GetMessageHeaders(std::string_view path, WithRecipients recipients);

/// Whether a message has been read; false too when it cannot be read.
bool GetMessageReadStatus(std::string_view path);

/// "Tue, 09 Feb 1999 00:17:36 +0100" as "1999-02-08T23:17:36" on a server that keeps UTC. Nothing when a piece is
/// missing.
std::optional<std::string> HTTPFormatDate(std::string_view date);

}  // namespace ombrelin
