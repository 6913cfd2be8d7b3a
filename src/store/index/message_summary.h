// What the index keeps of a message, read from its file into plain values. Any thread may call these functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace ombrelin {

/// Texts are unfolded and keep their encoded words.
struct MessageSummary {
  std::string HeaderBlock{};  ///< Only the line reader fills it.
  std::string To{};
  std::string Cc{};
  std::string From{};
  std::string Sender{};
  std::string ReplyTo{};
  std::string MessageId{};
  std::string Subject{};
  std::string Keywords{};
  std::string ThreadIndex{};
  std::string Class{};
  std::string TempFlags{};     ///< A flag list.
  std::string MessageDate{};   ///< ISO 8601, local time.
  std::string ReceivedDate{};  ///< Likewise.
  bool HasAttachments = false;
  bool Read = false;
  std::int32_t Importance = 3;
  std::optional<std::uint32_t> BrandedUid{};  ///< From an X-UID header with the folder's validity (line reader only).
  std::uint32_t Modified = 0;                 ///< The file's last write, as a packed DOS time.
  FileTime Written{};                         ///< The same, to the tick.
  std::uint64_t Size = 0;                     ///< The file's size in bytes.
};

struct MessageSummaryOptions {
  std::string TempFlags{};  ///< The flags to start from; empty clears them.
  bool UidBranding = false;
  std::uint32_t FolderUidValidity = 0;
  bool IgnoreXRead = false;
};

/// Reads a message file with the reader that "New Indexing" selects. Nothing when the file cannot be read (or, for the
/// structured reader, is empty).
std::optional<MessageSummary> GetMessageHeaders(std::string_view path, const MessageSummaryOptions& options);

/// The structured reader, on a message text: it looks into every MIME part for attachments and meeting messages.
MessageSummary SummariseMessage(std::string_view message, const MessageSummaryOptions& options = {});

/// The line reader, on a message text: it goes by the first 301 header lines, and knows no MIME structure.
MessageSummary SummariseMessageByLines(std::string_view message, const MessageSummaryOptions& options = {});

}  // namespace ombrelin
