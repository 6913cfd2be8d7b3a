// How the file area stores a file: a single-part message whose subject is the client's name for it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/file.h"

namespace ombrelin {

/// Whether a name comes wrapped as an encoded word.
enum class Markup { Without, With };

/// The name quoted-printable: "=", "?", "_", control and 8-bit bytes as "=" and two hexadecimal digits. With markup
/// it is wrapped as "=?UTF-8?Q?" ... "?=" and its blanks are written as "_". Every stored name has that form.
std::string StringToQP_UTF(std::string_view name, Markup markup = Markup::With);

/// The message file of an upload: "Subject:", an empty "Date:", the content type and the attachment's name, base64
/// as the transfer encoding, an empty line and the data in base64 lines of 72 characters. Without a content type,
/// the name's extension decides. CR and LF never reach a header from the name.
std::string RFC822_EncodeBuffer(std::string_view client_name, std::string_view data,
                                std::optional<std::string_view> content_type = std::nullopt);

/// What `RFC822_EncodeBuffer` gives, written through a working copy as the data comes: between pieces it holds only
/// the bytes short of a whole base64 line, so that neither the file nor its base64 text is ever whole in memory.
class StoredFileWriter {
 public:
  /// Begins the working copy of `path`, whose directory must exist.
  static FileResult<StoredFileWriter> Begin(std::string_view path, std::string_view client_name,
                                            const ReplaceOptions& options = {});

  /// The next bytes of the file. A failure is remembered and reported by `Commit`.
  void Write(std::string_view data);

  /// Writes the last line and renames the copy over the file that it began for.
  [[nodiscard]] FileStatus Commit();
  /// Writes the last line and flushes the copy with `modified` as its time, before the name that it takes is known.
  [[nodiscard]] FileStatus FlushAhead(FileTime modified);

  /// Renames the copy over `path`, another file of the same directory (with `new_name`, one just made up), with
  /// `modified` as its time. The directory's flush is the caller's.
  [[nodiscard]] FileStatus CommitLeavingDirectory(std::string_view path, FileTime modified, bool new_name);

  /// As `WorkingCopy::WrittenWhole`, once flushed or committed.
  std::optional<std::string_view> WrittenWhole() const { return copy_.WrittenWhole(); }

 private:
  explicit StoredFileWriter(WorkingCopy copy) : copy_(std::move(copy)) {}
  void WriteLines(std::string_view first, std::string_view lines);
  void Finish();

  WorkingCopy copy_;
  std::string rest_;  ///< the bytes short of a whole line
  std::string text_;  ///< the text of a batch of lines
  bool has_lines_ = false;
};

/// Creates or replaces `path` with what `RFC822_EncodeBuffer` gives, through a `StoredFileWriter`.
[[nodiscard]] FileStatus WriteStoredFile(std::string_view path, std::string_view client_name, std::string_view data,
                                         const ReplaceOptions& options = {});

}  // namespace ombrelin
