// Reads one section of a stored message file, as the file area's downloads need it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ombrelin {

/// The reader of one message file. The file area asks only for the section "TEXT": all that follows the header
/// block, or of a multipart message the preamble (as far as one allocation unit holds) and the parts up to and with
/// the closing delimiter.
class MESSAGEOBJECTTYPE {
 public:
  void SetFileName(std::string_view path) { path_ = path; }

  /// False when the file cannot be read or the section is not known. Nothing is collected from a message that has no
  /// empty line after its headers.
  bool FetchMessagePart(std::string_view section);

  /// What the last fetch collected; nothing when it found no body at all, empty for an empty one.
  const std::optional<std::string>& Result() const { return result_; }

 private:
  std::string path_;
  std::optional<std::string> result_;
};

/// The setting "Message Part Allocation Unit" of the store provider, read once: 131072 when it is missing, 65536
/// when it is below 1024.
size_t GetMessagePartAllocationUnit();

}  // namespace ombrelin
