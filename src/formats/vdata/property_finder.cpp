/*
 * Looks up properties in a list of content lines that VCALPropertyFinder splits once, and turns
 * the lines it finds into owned strings. GetVCALItem and its relatives pass through ReadItem,
 * which unfolds, decodes and resolves escapes. GetVCALPropertyValue decodes but leaves escapes
 * alone, and GetVPropFromData keeps the stored encoding. The finder's lines are views, so the text
 * must stay alive while they are read; the strings handed out do not depend on it.
 */
#include "formats/vdata/property_finder.h"

#include <algorithm>

#include "formats/vdata/property_encoding.h"
#include "foundation/strings.h"
#include "platform/process.h"

namespace ombrelin {
namespace {

// A line without a colon never matches. The group is cut off first, so "item1.TEL;HOME:123" is
// found both by "TEL" and by the prefix "TEL;HOME:", but not by "TEL:".
bool IsNamed(const VContentLine& line, std::string_view name) {
  if (!line.HasColon) return false;
  const size_t dot = line.Name.find('.');
  const size_t group_length = dot == npos ? 0 : dot + 1;
  if (name.find_first_of(":;") == npos) return EqualsNoCase(line.Name.substr(group_length), name);
  return StartsWithNoCase(TrimLeft(line.Text).substr(group_length), name);
}

/// Drops each backslash and keeps the character after it, except that "\n" is a line break.
std::string ResolveEscapes(std::string_view value, std::string_view line_break) {
  std::string text;
  text.reserve(value.size());
  for (size_t at = 0; at < value.size(); ++at) {
    if (value[at] != '\\') {
      text += value[at];
    } else if (++at < value.size()) {
      // "\N" counts as a line break too. A single backslash at the very end has no character to
      // keep and disappears.
      text += ToLower(value[at]) == 'n' ? line_break : value.substr(at, 1);
    }
  }
  return text;
}

// The value is still quoted-printable here, so an escaped line break is put in as the encoded
// bytes "=0D=0A" and not as a real CR LF.
std::string AsEncodedWords(std::string_view value, std::string_view attributes) {
  const std::string_view charset = GetVALAttribute(attributes, "CHARSET=").value_or("UTF-8");
  // Inside a word "?" could end it, and "_" would be read as a blank.
  const std::string text = ReplaceMultipleStrings(ResolveEscapes(value, "=0D=0A"),
                                                  {{"?", "=3F"}, {"_", "=5F"}, {"\r", "=0D"}, {"\n", "=0A"}});
  // The name is repeated for every component, so it must not be of any length.
  constexpr size_t kLongestCharsetName = 64;
  const std::string opening = Concat("=?", charset.substr(0, kLongestCharsetName), "?Q?");
  std::vector<std::string> words;
  for (const std::string_view component : SplitDelimitedString(text, ';')) {
    // Empty components stay empty and keep their place: "A;;B" becomes
    // "=?UTF-8?Q?A?=;;=?UTF-8?Q?B?=".
    words.push_back(component.empty() ? "" : Concat(opening, component, "?="));
  }
  return stringVectorJoin(words, ";");
}

// The order of the cases matters: a line without attributes is settled first, whatever the form,
// and is the only one whose value loses its leading blanks. WholeLine comes before the
// quoted-printable cases, so it returns such a value undecoded.
VCALItem ReadItem(const VContentLine& line, VCALValueForm form) {
  VCALItem item{.Value = JoinVValue(line), .Attributes = UnFoldValue(line.Attributes)};
  const bool quoted_printable = IsQuotedPrintableProperty(item.Attributes);

  if (item.Attributes.empty()) {
    item.Value = ResolveEscapes(TrimLeft(item.Value, kBlanks), "\r\n");
  } else if (form == VCALValueForm::WholeLine) {
    item.Value = ResolveEscapes(Concat(item.Attributes, ":", item.Value), "\r\n");
  } else if (quoted_printable && form == VCALValueForm::EncodedWords) {
    item.Value = AsEncodedWords(item.Value, item.Attributes);
  } else if (quoted_printable) {
    // Decoding comes before the escapes, so a backslash written as "=5C" takes part in them:
    // "=5Cn" ends up as CR LF.
    item.Value = ResolveEscapes(DecodeQuotedPrintableValue(item.Value, item.Attributes), "\r\n");
  } else {
    item.Value = ResolveEscapes(item.Value, "\r\n");
  }
  return item;
}

// `text` must be the text that the line was split from, because line.End is an offset into it. An
// empty line right after the block counts as its terminator.
std::string StoredBase64Value(const VContentLine& line, std::string_view text, VFolds folds, double version) {
  const std::string_view after = text.substr(line.End);
  const bool terminated = after.starts_with('\r') || after.starts_with('\n');
  if (!terminated && version < 3.0) {
    WriteDebugger("A Tag value was not terminated correctly for this version/format\r\n");
  }
  // Folds survive only in a terminated block. An unterminated one loses all its white space even
  // when the caller asked to keep the folds.
  return terminated && folds == VFolds::Keep ? std::string(line.Value) : RemoveCharacters(line.Value, kWhiteSpace);
}

std::string StoredTextValue(const VContentLine& line, VFolds folds, double version) {
  if (folds == VFolds::Keep) return std::string(line.Value);
  const std::string value = JoinVValue(line);
  // Without a version the value is only joined, and its escapes stay.
  if (version <= 0) return value;
  if (version != 2.1) return ReplaceMultipleStrings(value, {{"\\\\", "\\"}, {"\\,", ","}});
  return EqualsAnyNoCase(line.Name, {"N", "ADR", "ORG"}) ? StringReplaceAll(value, "\\,", ",") : value;
}

}  // namespace

VCALPropertyFinder::VCALPropertyFinder(std::string_view text) {
  // A hidden block's lines are dropped once its END is seen: without one it hides nothing.
  std::string_view hidden_block;
  size_t lines_before_block = 0;
  for (const VContentLine& line : SplitVContentLines(text)) {
    // While one block is hidden, a further BEGIN is not looked at, so only the END of the outer
    // block closes it.
    if (hidden_block.empty() && EqualsNoCase(line.Name, "BEGIN") &&
        EqualsAnyNoCase(Trim(line.Value), {"VALARM", "VTIMEZONE"})) {
      hidden_block = Trim(line.Value);
      lines_before_block = lines_.size();
    }
    lines_.push_back(line);
    if (!hidden_block.empty() && EqualsNoCase(line.Name, "END") && EqualsNoCase(Trim(line.Value), hidden_block)) {
      // The count was taken before the BEGIN line was added, so the shrink removes BEGIN, content
      // and END together.
      lines_.resize(lines_before_block);
      hidden_block = {};
    }
  }
}

// The pointer leads into lines_, which does not change after construction.
const VContentLine* VCALPropertyFinder::FindVCALProperty(std::string_view name) const {
  const auto found = std::ranges::find_if(lines_, [name](const VContentLine& line) { return IsNamed(line, name); });
  return found == lines_.end() ? nullptr : &*found;
}

std::vector<const VContentLine*> VCALPropertyFinder::FindVCALProperties(std::string_view name) const {
  std::vector<const VContentLine*> found;
  for (const VContentLine& line : lines_) {
    if (IsNamed(line, name)) found.push_back(&line);
  }
  return found;
}

std::optional<VCALItem> GetVCALItem(const VCALPropertyFinder& finder, std::string_view name, VCALValueForm form) {
  const VContentLine* line = finder.FindVCALProperty(name);
  if (!line) return std::nullopt;
  return ReadItem(*line, form);
}

std::vector<VCALItem> GetVCALItems(const VCALPropertyFinder& finder, std::string_view name, VCALValueForm form) {
  std::vector<VCALItem> items;
  for (const VContentLine* line : finder.FindVCALProperties(name)) items.push_back(ReadItem(*line, form));
  return items;
}

// A missing property and an empty one give the same result here; HasVCALProperty or GetVCALItem
// tells them apart.
std::string getVCALString(const VCALPropertyFinder& finder, std::string_view name) {
  return GetVCALItem(finder, name).value_or(VCALItem{}).Value;
}

std::vector<std::string> getVCALStrings(const VCALPropertyFinder& finder, std::string_view name) {
  std::vector<std::string> values;
  for (VCALItem& item : GetVCALItems(finder, name)) values.push_back(std::move(item.Value));
  return values;
}

bool HasVCALProperty(const VCALPropertyFinder& finder, std::string_view name) {
  return finder.FindVCALProperty(name) != nullptr;
}

std::optional<std::string> GetVCALPropertyValue(const VCALPropertyFinder& finder, std::string_view name,
                                                VCALColon colon) {
  const VContentLine* line = finder.FindVCALProperty(name);
  if (!line) return std::nullopt;
  std::string value = JoinVValue(*line);
  // With Last, "tel:555" gives "555"; with First it stays whole. The cut comes before decoding, so
  // a colon encoded as "=3A" is not seen.
  if (const size_t last = value.rfind(':'); colon == VCALColon::Last && last != npos) value.erase(0, last + 1);
  return IsQuotedPrintableProperty(line->Attributes) ? DecodeQuotedPrintableValue(value, line->Attributes) : value;
}

std::optional<VCALItem> GetVCALItem(std::string_view text, std::string_view name, VCALValueForm form) {
  // A temporary finder is enough, because VCALItem owns its strings. A VContentLine pointer could
  // not be returned this way.
  return GetVCALItem(VCALPropertyFinder(text), name, form);
}

std::string getVCALString(std::string_view text, std::string_view name) {
  return getVCALString(VCALPropertyFinder(text), name);
}

std::optional<VCALItem> GetVPropFromData(std::string_view name, std::string_view text, VFolds folds, double version) {
  const VCALPropertyFinder finder(text);
  const VContentLine* line = finder.FindVCALProperty(name);
  if (!line) return std::nullopt;
  // Matches "ENCODING=BASE64" as well as a bare "BASE64" parameter.
  const bool base64 = ContainsNoCase(line->Attributes, "BASE64");
  // The attributes are unfolded even when the value keeps its folds.
  return VCALItem{
      .Value = base64 ? StoredBase64Value(*line, text, folds, version) : StoredTextValue(*line, folds, version),
      .Attributes = UnFoldValue(line->Attributes)};
}

}  // namespace ombrelin
