// What the index keeps of a message, read from its file into plain values. Any thread may call these functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

/// A message file that a thread has just written whole, with the time that it gave it.
struct WrittenFile {
  std::string Path;
  std::string_view Contents;
  FileTime Modified;
};

/// While one lives on a thread, `GetMessageHeaders` there takes each file added to it from what the thread wrote
/// instead of reading it back, where each read is a trip to a network file system's server: files that the thread has
/// just renamed into place under their folder's lock. One at a time on a thread; the texts that it is handed must
/// outlive it.
class WrittenMessageFiles {
 public:
  WrittenMessageFiles();
  ~WrittenMessageFiles();
  WrittenMessageFiles(const WrittenMessageFiles&) = delete;
  WrittenMessageFiles& operator=(const WrittenMessageFiles&) = delete;

  void Add(WrittenFile file) { files_.push_back(std::move(file)); }

  /// The file at `path` as added, on the thread of the one that lives there; nothing for another.
  static const WrittenFile* Find(std::string_view path);

 private:
  std::vector<WrittenFile> files_;
};

/// Reads a message file with the reader that "New Indexing" selects. Nothing when the file cannot be read (or, for the
/// structured reader, is empty).
std::optional<MessageSummary> GetMessageHeaders(std::string_view path, const MessageSummaryOptions& options);

/// The structured reader, on a message text: it looks into every MIME part for attachments and meeting messages.
MessageSummary SummariseMessage(std::string_view message, const MessageSummaryOptions& options = {});

/// The line reader, on a message text: it goes by the first 301 header lines, and knows no MIME structure.
MessageSummary SummariseMessageByLines(std::string_view message, const MessageSummaryOptions& options = {});

}  // namespace ombrelin
