// Rough conversion between plain text and HTML, for message bodies.
#pragma once

#include <string>
#include <string_view>

namespace ombrelin {

/// Escapes "&", "<" and ">", and turns line breaks into "<br>".
std::string ConvertTextToHTML(std::string_view text);

/// The body's text (the whole text's, without a body tag): paragraphs and breaks become CR LF, other tags are dropped,
/// and the commonest entities are decoded to UTF-8.
std::string ConvertHtmlToText(std::string_view html);

}  // namespace ombrelin
