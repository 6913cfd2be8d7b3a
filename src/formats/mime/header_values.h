// Reads header values out of messages, HTTP requests and vCalendar text. Names match without regard to case.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ombrelin {

enum class HeaderExtent {
  Unfolded,    ///< All its lines, joined with nothing in between.
  ToSemicolon  ///< Its first line, up to the first ";".
};

/// The value of a header of the text's header block, without leading white space. The colon of the name is optional.
std::optional<std::string> GetHeader(std::string_view text, std::string_view name,
                                     HeaderExtent extent = HeaderExtent::Unfolded);

/// The value of an HTTP request header ("Content-Length:"): the rest of its line after one optional blank.
/// The name counts only at the start of a line of the header block. Nothing for a value above `max_length` bytes.
std::optional<std::string_view> GetHeaderItem(std::string_view request, std::string_view name,
                                              std::size_t max_length = std::string_view::npos);

/// What follows the first colon of a line and the white space after it; nothing for a line without a colon.
std::optional<std::string_view> GetHeaderLineValue(std::string_view line);

struct HeaderValueOptions {
  std::string_view Terminator = "\n";  ///< What ends a piece. A CR before the default one is dropped.
  bool JoinSoftBreaks = false;         ///< A piece is continued when it ends in "=", not when white space follows it.
};

struct HeaderValueMatch {
  std::string Value;
  std::size_t End = 0;  ///< The offset in the text just after the last terminator.
};

/// The value that follows a marker ("To:") standing at the start of any line of the text, or, for an empty marker,
/// the value with which the text starts. Continuation lines are joined without their leading white space.
std::optional<HeaderValueMatch> RFC822_GetHeaderValueFromBuffer(std::string_view text, std::string_view marker,
                                                                const HeaderValueOptions& options = {});

/// The text with "\(" and "\)" turned into plain parentheses.
std::string UnescapeCommentParentheses(std::string_view text);

/// Which parts count as attachments.
enum class AttachmentRule {
  Marked = 0,           ///< Those whose disposition says so.
  MarkedOrNotText = 1,  ///< Also those whose content type is not textual.
};

/// Whether a content type is empty or begins with "text" or "html".
bool IsTextualContentType(std::string_view content_type);

/// Whether the header block of a part makes it an attachment.
bool IsAttachmentPart(std::string_view part, AttachmentRule rule = AttachmentRule::Marked);

}  // namespace ombrelin
