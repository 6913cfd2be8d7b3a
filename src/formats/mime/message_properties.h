// Reads the subject or one of the bodies out of a message file, by the name of its store property.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ombrelin {

struct MimePropertyOptions {
  bool Decode = true;  ///< Undo the transfer encoding or the encoded words, and convert to UTF-8.
  bool SkipAttachments = true;
  bool PartOnly = false;  ///< A message that is not multipart must have the wanted content type too.
};

struct MimePropertyText {
  std::string Text;
  std::string Charset;  ///< As the part declares it.
};

/// "PR_SUBJECT" is the subject, "PR_BODY" the plain text, "PR_BODY_HTML" the HTML, and any other name the calendar
/// part. Nothing when the file cannot be read or has no such header or part.
std::optional<MimePropertyText> ParseMimeMessageProperties(std::string_view path, std::string_view property,
                                                           const MimePropertyOptions& options = {});

/// The same for a message that is in memory.
std::optional<MimePropertyText> GetMimeMessageProperty(std::string_view message, std::string_view property,
                                                       const MimePropertyOptions& options = {});

}  // namespace ombrelin
