#include "foundation/strings.h"

#include <algorithm>
#include <charconv>

#include "foundation/settings.h"

namespace ombrelin {
namespace {

constexpr int kMostDelimitedItems = 1'000'000;

size_t Find(std::string_view text, std::string_view part, size_t from, Case match) {
  if (match == Case::Insensitive) return stristr(text, part, from);
  return part.empty() ? npos : text.find(part, from);
}

bool IsUnprintable(char c) { return IsEightBit(c) || (IsControl(c) && c != '\t' && c != '\n' && c != '\r'); }

std::optional<std::string_view> ValueOf(const std::optional<SubString>& found) {
  return found ? std::optional(found->Value) : std::nullopt;
}

bool RescanAllowed() {
  static KeptSetting<bool> allowed([] { return GetRegistryWord(kServerKey, "UseBufferAppendMode").value_or(1) != 1; });
  return allowed();
}

int ReplaceAndRescan(std::string& text, std::string_view find, std::string_view replacement, const ReplaceRule& rule) {
  int count = 0;
  for (size_t at = 0;
       (rule.MaxCount <= 0 || count < rule.MaxCount) && (at = Find(text, find, at, rule.Match)) != npos;) {
    text.replace(at, find.size(), replacement);
    ++count;
  }
  return count;
}

}  // namespace

size_t stristr(std::string_view haystack, std::string_view needle, size_t from) {
  if (needle.empty() || needle.size() > haystack.size()) return npos;
  const char upper = ToUpper(needle.front());
  const char lower = ToLower(needle.front());
  const char* const text = haystack.data();
  for (size_t at = from, last = haystack.size() - needle.size(); at <= last; ++at) {
    if ((text[at] == upper || text[at] == lower) && EqualsNoCase({text + at, needle.size()}, needle)) return at;
  }
  return npos;
}

bool EqualsAnyNoCase(std::string_view text, std::initializer_list<std::string_view> choices) {
  return std::ranges::any_of(choices, [&](std::string_view choice) { return EqualsNoCase(text, choice); });
}

std::optional<std::string_view> FindAfterSubString(std::string_view text, std::string_view marker,
                                                   std::string_view skip) {
  const size_t at = stristr(text, marker);
  if (at == npos) return std::nullopt;
  return TrimLeft(text.substr(at + marker.size()), skip);
}

size_t strchrn(std::string_view text, char c, int n) {
  size_t at = n > 0 ? text.find(c) : npos;
  while (at != npos && --n > 0) at = text.find(c, at + 1);
  return at;
}

size_t FindOutsideQuotes(std::string_view text, std::string_view chars) {
  bool quoted = false;
  for (size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '\\') {
      ++at;
    } else if (text[at] == '"') {
      quoted = !quoted;
    } else if (!quoted && chars.find(text[at]) != npos) {
      return at;
    }
  }
  return npos;
}

std::string_view SkipHeaderWhiteSpace(std::string_view text) { return TrimLeft(text, kBlanks); }

std::string_view SkipHeaderWhiteSpaceEx(std::string_view text) {
  while (true) {
    text = SkipHeaderWhiteSpace(text);
    const size_t line_end = text.starts_with("\r\n") ? 2 : text.starts_with('\n') ? 1 : 0;
    if (line_end == 0 || line_end == text.size() || kBlanks.find(text[line_end]) == npos) return text;
    text.remove_prefix(line_end);
  }
}

std::optional<SubString> GetSubStringEx(std::string_view text, std::string_view open, std::string_view close,
                                        size_t limit, IfTooLong too_long) {
  const size_t start = text.find(open);
  if (start == npos) return std::nullopt;
  text.remove_prefix(start + open.size());
  const size_t end = text.find(close, 1);
  if (end == npos || (end > limit && too_long == IfTooLong::Fail)) return std::nullopt;
  return SubString{text.substr(0, std::min(end, limit)), text.substr(end + close.size())};
}

std::optional<std::string_view> GetSubString(std::string_view text, std::string_view open, std::string_view close,
                                             size_t limit) {
  return ValueOf(GetSubStringEx(text, open, close, limit));
}

std::optional<SubString> ReturnSubStringEx(std::string_view text, std::string_view start, std::string_view end,
                                           Case match, std::string_view skip) {
  const size_t from = start.empty() ? 0 : Find(text, start, 0, match);
  if (from == npos) return std::nullopt;
  text = TrimLeft(text.substr(from + start.size()), skip);
  const size_t to = Find(text, end, 0, match);
  if (to == npos) return SubString{.Value = text, .Rest = text.substr(text.size()), .Closed = false};
  return SubString{text.substr(0, to), text.substr(to + end.size())};
}

std::optional<std::string_view> ReturnSubString(std::string_view text, std::string_view start, std::string_view end,
                                                Case match) {
  return ValueOf(ReturnSubStringEx(text, start, end, match));
}

std::optional<SubString> GetTaggedString(std::string_view text, std::string_view open, std::string_view close) {
  const auto found = ReturnSubStringEx(text, open, close);
  return found && found->Closed ? found : std::nullopt;
}

std::optional<std::pair<std::string_view, std::string_view>> SplitOnce(std::string_view text,
                                                                       std::string_view separator) {
  const size_t at = text.find(separator);
  if (at == npos) return std::nullopt;
  return std::pair(text.substr(0, at), text.substr(at + separator.size()));
}

int GetNumDelimitedItemsEx(std::string_view list, std::string_view delimiter) {
  int count = list.empty() ? 0 : 1;
  for (size_t at = 0; count < kMostDelimitedItems && (at = Find(list, delimiter, at, Case::Sensitive)) != npos; ++at) {
    ++count;
  }
  return count;
}

std::optional<std::string_view> GetDelimitedItemEx(std::string_view list, std::string_view delimiter, int index,
                                                   Case match) {
  if (list.empty() || index < 1) return std::nullopt;
  while (--index > 0) {
    const size_t at = Find(list, delimiter, 0, match);
    if (at == npos) return std::nullopt;
    list.remove_prefix(at + delimiter.size());
  }
  return list.substr(0, Find(list, delimiter, 0, match));
}

bool RemoveDelimitedItem(std::string& list, std::string_view item, std::string_view delimiter) {
  std::vector<std::string_view> kept;
  bool removed = false;
  for (size_t start = 0, end = 0; end != npos && !list.empty(); start = end + delimiter.size()) {
    end = Find(list, delimiter, start, Case::Sensitive);
    const std::string_view candidate = std::string_view(list).substr(start, end - start);
    if (EqualsNoCase(candidate, item)) {
      removed = true;
    } else {
      kept.push_back(candidate);
    }
  }
  if (removed) list = stringVectorJoin(kept, delimiter);
  return removed;
}

std::vector<std::string_view> SplitDelimitedString(std::string_view text, char delimiter, int max_items) {
  std::vector<std::string_view> items;
  if (text.empty()) return items;
  for (size_t at = 0; std::ssize(items) + 1 != max_items && (at = text.find(delimiter)) != npos;) {
    items.push_back(text.substr(0, at));
    text.remove_prefix(at + 1);
  }
  items.push_back(text);
  return items;
}

std::vector<std::string> SplitQuotedDelimitedString(std::string_view text, char delimiter) {
  std::vector<std::string> items(text.empty() ? 0 : 1);
  bool quoted = false;
  for (const char c : text) {
    if (c == '"') {
      quoted = !quoted;
    } else if (c == delimiter && !quoted) {
      items.emplace_back();
    } else {
      items.back() += c;
    }
  }
  return items;
}

std::map<std::string, std::string, LessNoCase> GetNamedProperyMap(std::string_view text, char separator) {
  std::map<std::string, std::string, LessNoCase> values;
  for (const std::string& item : SplitQuotedDelimitedString(text, separator)) {
    if (const auto pair = SplitOnce(item, "=")) values.emplace(Trim(pair->first), pair->second);
  }
  return values;
}

int stringReplace(std::string& text, std::string_view find, std::string_view replacement, ReplaceRule rule) {
  if (rule.Rescan && replacement.size() < find.size() && RescanAllowed()) {
    return ReplaceAndRescan(text, find, replacement, rule);
  }
  std::string replaced;
  int count = 0;
  size_t copied = 0;
  for (size_t at = 0;
       (rule.MaxCount <= 0 || count < rule.MaxCount) && (at = Find(text, find, copied, rule.Match)) != npos;) {
    replaced.append(text, copied, at - copied).append(replacement);
    copied = at + find.size();
    ++count;
  }
  if (count > 0) text = std::move(replaced.append(text, copied));
  return count;
}

std::string StringReplaceAll(std::string_view text, std::string_view find, std::string_view replacement, Case match) {
  std::string copy(text);
  stringReplace(copy, find, replacement, {.Match = match});
  return copy;
}

std::string ReplaceMultipleStrings(std::string_view text, std::initializer_list<Replacement> replacements) {
  bool starts_a_key[256] = {};
  for (const auto& [find, replacement] : replacements) {
    if (!find.empty()) starts_a_key[static_cast<unsigned char>(find.front())] = true;
  }
  std::string replaced;
  replaced.reserve(text.size());
  size_t copied = 0;
  for (size_t at = 0; at < text.size(); ++at) {
    if (!starts_a_key[static_cast<unsigned char>(text[at])]) continue;
    const auto* match = std::ranges::find_if(replacements, [&](const Replacement& entry) {
      return !entry.first.empty() && text.substr(at).starts_with(entry.first);
    });
    if (match == replacements.end()) continue;
    replaced.append(text, copied, at - copied).append(match->second);
    copied = at + match->first.size();
    at = copied - 1;
  }
  replaced.append(text, copied);
  return replaced;
}

std::string ReplaceCharacter(std::string_view text, char from, char to) {
  std::string copy(text);
  std::ranges::replace(copy, from, to);
  return copy;
}

std::string RemoveCharacters(std::string_view text, std::string_view set) {
  std::string copy(text);
  for (const char c : set) std::erase(copy, c);
  return copy;
}

std::string StripLineBreaks(std::string_view text) { return RemoveCharacters(text, {"\r\n\0", 3}); }

bool HasControlCharacters(std::string_view text) { return std::ranges::any_of(text, IsUnprintable); }

std::string ReplaceControlCharacters(std::string_view text) {
  std::string copy(text);
  std::ranges::replace_if(copy, IsUnprintable, '_');
  return copy;
}

std::string_view TrimLeft(std::string_view text, std::string_view set) {
  return text.substr(std::min(text.find_first_not_of(set), text.size()));
}

std::string_view TrimRight(std::string_view text, std::string_view set) {
  return text.substr(0, text.find_last_not_of(set) + 1);
}

std::string_view Trim(std::string_view text, std::string_view set) { return TrimRight(TrimLeft(text, set), set); }

std::string_view CutUtf8(std::string_view text, size_t limit) {
  if (text.size() <= limit) return text;
  const auto is_continuation = [&](size_t at) { return (text[at] & 0xC0) == 0x80; };
  size_t end = limit;
  while (end > 0 && limit - end < 3 && is_continuation(end)) --end;
  return text.substr(0, is_continuation(end) ? limit : end);
}

bool IsNumericString(std::string_view text) { return !text.empty() && std::ranges::all_of(text, IsDigit); }

bool StringIsValidASCII(std::string_view text) { return std::ranges::none_of(text, IsEightBit); }

bool ValidEmail(std::string_view text) { return text.find('.', text.find('@')) != npos; }

int32_t ToInt(std::string_view text) {
  return static_cast<int32_t>(std::clamp<int64_t>(ToInt64(text), INT32_MIN, INT32_MAX));
}

int64_t ToInt64(std::string_view text) {
  text = TrimLeft(text);
  if (text.starts_with('+')) text.remove_prefix(1);
  int64_t number = 0;
  if (std::from_chars(text.data(), text.data() + text.size(), number).ec != std::errc::result_out_of_range)
    return number;
  return text.starts_with('-') ? INT64_MIN : INT64_MAX;
}

std::optional<int64_t> ParseInteger(std::string_view text, int base) {
  int64_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number, base);
  return error == std::errc() && end == text.data() + text.size() ? std::optional(number) : std::nullopt;
}

std::string ConvertBinaryToHexString(std::string_view data) {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  std::string text;
  text.reserve(2 * data.size());
  for (const unsigned char byte : data) text.append({kDigits[byte >> 4], kDigits[byte & 15]});
  return text;
}

}  // namespace ombrelin
