/*
 * Cuts XML text into start, empty and end tags by eating `rest_` from the front, with no tree and
 * no look back. Each step finds the next markup, classifies it and, for a start tag, takes the
 * text that follows it. Skipping an element and finding one by name are loops over that same step,
 * so both end when the text does.
 */
#include "formats/wbxml/tag_scanner.h"

#include <algorithm>

namespace ombrelin {
namespace {

constexpr std::string_view kCDataStart = "<![CDATA[";
constexpr std::string_view kCDataEnd = "]]>";

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view NameOf(std::string_view markup) {
  const auto ends_name = [](char c) { return IsBlank(c) || c == '/'; };
  return {markup.begin(), std::find_if(markup.begin(), markup.end(), ends_name)};
}

}  // namespace

bool HasChildContent(std::string_view text) { return !text.starts_with("</"); }

// Consumes the terminator too; without one, everything that is left.
std::string_view TagScanner::TakeUntil(std::string_view terminator) {
  // With no terminator, `find` gives npos: `substr` takes everything, and the `min` keeps the cut
  // inside `rest_`.
  const std::string_view taken = rest_.substr(0, rest_.find(terminator));
  rest_.remove_prefix(std::min(rest_.size(), taken.size() + terminator.size()));
  return taken;
}

std::string_view TagScanner::TakeCData() {
  rest_.remove_prefix(kCDataStart.size());
  const std::string_view first = TakeUntil(kCDataEnd);
  if (!rest_.starts_with(kCDataStart)) return first;

  // The contents of neighbouring sections do not lie side by side in the input, so they are joined
  // in a member, which outlives this call.
  joined_ = first;
  while (rest_.starts_with(kCDataStart)) {
    rest_.remove_prefix(kCDataStart.size());
    joined_ += TakeUntil(kCDataEnd);
  }
  return joined_;
}

// What stands between the angle brackets of the next start or end tag.
std::optional<std::string_view> TagScanner::NextMarkup() {
  for (std::size_t open = rest_.find('<'); open != std::string_view::npos; open = rest_.find('<')) {
    rest_.remove_prefix(open + 1);
    // CDATA and comments are tested before the general '!' case, since a '>' inside them must not
    // end them.
    if (rest_.starts_with("![CDATA[")) {
      TakeUntil(kCDataEnd);
    } else if (rest_.starts_with("!--")) {
      TakeUntil("-->");
    } else if (rest_.starts_with('?') || rest_.starts_with('!')) {
      TakeUntil(">");
    } else {
      while (!rest_.empty() && IsBlank(rest_.front())) rest_.remove_prefix(1);
      return TakeUntil(">");
    }
  }
  return std::nullopt;
}

std::optional<ScannedTag> TagScanner::Next() {
  const auto markup = NextMarkup();
  if (!markup) return std::nullopt;

  ScannedTag tag;
  if (markup->starts_with('/')) {
    tag.Name = NameOf(markup->substr(1));
    return tag;
  }
  tag.Name = NameOf(*markup);
  if (markup->ends_with('/')) {
    tag.Type = ScannedTag::Kind::Empty;
  } else if (!HasChildContent(rest_)) {
    tag.Type = ScannedTag::Kind::Empty;
    // The end tag is eaten here, so that an Empty has no End of its own to follow.
    TakeUntil(">");
  } else if (rest_.starts_with(kCDataStart)) {
    tag.Type = ScannedTag::Kind::Start;
    tag.Text = TakeCData();
    tag.TextIsCData = true;
  } else {
    tag.Type = ScannedTag::Kind::Start;
    tag.Text = rest_.substr(0, rest_.find('<'));
    rest_.remove_prefix(tag.Text.size());
  }
  return tag;
}

void TagScanner::SkipElement() {
  // The Start already returned counts as 1. With a filled b and then an empty c inside a, depth
  // goes 1, 2, 1, 0.
  for (std::size_t depth = 1; depth > 0;) {
    const auto tag = Next();
    if (!tag) return;
    if (tag->Type == ScannedTag::Kind::Start) ++depth;
    if (tag->Type == ScannedTag::Kind::End) --depth;
  }
}

std::optional<std::string> FindElementBytes(std::string_view xml, std::string_view name) {
  TagScanner scanner(xml);
  while (const auto tag = scanner.Next()) {
    // Copied, because the text may lie in the `joined_` of the local scanner.
    if (tag->Type != ScannedTag::Kind::End && tag->Name == name) return std::string(tag->Text);
  }
  return std::nullopt;
}

}  // namespace ombrelin
