/*
 * Converts by searching and replacing strings, without building a document tree. On the way to
 * text, the input is narrowed to the body, the tags are taken out one by one, and entities are
 * decoded last, so that a "<" written as an entity is not mistaken for a tag.
 */
#include "foundation/html_text.h"

#include "foundation/strings.h"

namespace ombrelin {
namespace {

std::string_view BodyOf(std::string_view html) {
  const size_t start = stristr(html, "<body");
  if (start != npos) html.remove_prefix(start);
  // The opening body tag stays in and is dropped later like any other. Without a closing tag the
  // text runs to the end.
  return html.substr(0, stristr(html, "</body>"));
}

// `tag` is what stands between the angle brackets.
bool BreaksTheLine(std::string_view tag) {
  // The name ends at a blank or slash, so "br/" and "p class=x" match. "/p" gives an empty name,
  // so a closing tag adds no second break.
  return EqualsAnyNoCase(tag.substr(0, tag.find_first_of(" \t\r\n/")), {"p", "br"});
}

std::string DecodeEntities(std::string_view text) {
  return ReplaceMultipleStrings(text, {{"&nbsp;", " "},
                                       {"&zwnj;", "\u200C"},
                                       {"&reg;", "\u00AE"},
                                       {"&euro;", "\u20AC"},
                                       {"&yen;", "\u00A5"},
                                       {"&pound;", "\u00A3"},
                                       {"&cent;", "\u00A2"},
                                       {"&amp;", "&"},
                                       {"&lt;", "<"},
                                       {"&gt;", ">"}});
}

}  // namespace

std::string ConvertTextToHTML(std::string_view text) {
  return ReplaceMultipleStrings(text, {{"&", "&amp;"}, {"<", "&lt;"}, {">", "&gt;"}, {"\r\n", "<br>"}, {"\n", "<br>"}});
}

std::string ConvertHtmlToText(std::string_view html) {
  html = BodyOf(html);
  std::string text;
  while (const auto tag = GetTaggedString(html, "<", ">")) {
    text += TerminateAtChar(html, '<');
    if (BreaksTheLine(tag->Value)) text += "\r\n";
    html = tag->Rest;
  }
  return DecodeEntities(text.append(html));
}

}  // namespace ombrelin
