// Reads one section of a stored message file, as the file area's downloads need it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace ombrelin {

class File;

/// The reader of one message file. The file area asks only for the section "TEXT": all that follows the header
/// block, or of a multipart message the preamble (as far as one allocation unit holds) and the parts up to and with
/// the closing delimiter.
class MESSAGEOBJECTTYPE {
 public:
  void SetFileName(std::string_view path) { path_ = path; }
  /// The file of that name, already open, which a fetch of pieces then reads instead of opening it. The caller keeps
  /// it open while the reader is used.
  void SetFile(const File& file) { file_ = &file; }

  /// False when the file cannot be read or the section is not known. Nothing is collected from a message that has no
  /// empty line after its headers.
  bool FetchMessagePart(std::string_view section);

  /// What the last fetch collected; nothing when it found no body at all, empty for an empty one.
  const std::optional<std::string>& Result() const { return result_; }
  std::optional<std::string> TakeResult() { return std::exchange(result_, std::nullopt); }

  /// What a fetch hands out, a piece at a time.
  using PieceTaker = std::function<void(std::string_view piece)>;

  /// The same section handed to `take` in order, in pieces of one allocation unit as they are read, so that it is
  /// never whole in memory; a multipart message's, or one behind a header block longer than a unit, comes in one
  /// piece. Nothing is collected: the answer is whether a body was found, and nothing is handed out without one.
  bool FetchMessagePart(std::string_view section, const PieceTaker& take);

  /// The file's start up to and with the first empty line, when the last fetch of pieces read that far; the
  /// download takes the content type from it without opening the file again.
  const std::optional<std::string>& HeaderLines() const { return header_lines_; }

 private:
  std::string path_;
  const File* file_ = nullptr;
  std::optional<std::string> result_;
  std::optional<std::string> header_lines_;
};

/// The setting "Message Part Allocation Unit" of the store provider, read once: 131072 when it is missing, 65536
/// when it is below 1024.
size_t GetMessagePartAllocationUnit();

}  // namespace ombrelin
