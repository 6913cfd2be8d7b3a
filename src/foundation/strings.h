// Searching, cutting and replacing in 8-bit text. A returned view points into the text that was passed.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ascii.h"

namespace ombrelin {

enum class Case { Sensitive, Insensitive };

inline constexpr size_t npos = std::string_view::npos;
inline constexpr std::string_view kBlanks = " \t";
inline constexpr std::string_view kWhiteSpace = " \t\r\n";

// Searching

/// Where `needle` first occurs at or after `from`, without regard to case. `npos` for none, and for an empty needle.
size_t stristr(std::string_view haystack, std::string_view needle, size_t from = 0);

inline bool Contains(std::string_view text, std::string_view part) { return text.find(part) != npos; }
inline bool ContainsNoCase(std::string_view text, std::string_view part) { return stristr(text, part) != npos; }

/// Whether `text` is one of the `choices`, without regard to case.
bool EqualsAnyNoCase(std::string_view text, std::initializer_list<std::string_view> choices);

/// What follows the first `marker` (in any case), less any leading bytes that are in `skip`.
std::optional<std::string_view> FindAfterSubString(std::string_view text, std::string_view marker,
                                                   std::string_view skip = {});

/// Where `c` occurs for the n-th time, counted from 1; `npos` when it does not.
size_t strchrn(std::string_view text, char c, int n);

/// Where the first of `chars` stands outside double quotes, a backslash escaping the byte after it; `npos` for none.
size_t FindOutsideQuotes(std::string_view text, std::string_view chars);

/// `text` without its leading blanks and tabs.
std::string_view SkipHeaderWhiteSpace(std::string_view text);

/// The same, passing over folded line breaks too.
std::string_view SkipHeaderWhiteSpaceEx(std::string_view text);

// Text between markers

struct SubString {
  std::string_view Value;
  std::string_view Rest;  ///< what follows the closing marker
  bool Closed = true;     ///< whether there was one
};

enum class IfTooLong { Cut, Fail };

/// The text between `open` (empty: the start) and `close`, in exact case. It has at least one character, as `close` is
/// sought from the second. Nothing when a marker is missing. `limit` is the greatest length allowed.
std::optional<SubString> GetSubStringEx(std::string_view text, std::string_view open, std::string_view close,
                                        size_t limit = npos, IfTooLong too_long = IfTooLong::Cut);

/// Only the value of `GetSubStringEx`.
std::optional<std::string_view> GetSubString(std::string_view text, std::string_view open, std::string_view close,
                                             size_t limit = npos);

/// The text between the markers, or all that follows `start` when `end` is missing, less any leading bytes that are in
/// `skip`. Nothing without `start`.
std::optional<SubString> ReturnSubStringEx(std::string_view text, std::string_view start, std::string_view end,
                                           Case match = Case::Sensitive, std::string_view skip = {});

/// Only the value of `ReturnSubStringEx`.
std::optional<std::string_view> ReturnSubString(std::string_view text, std::string_view start, std::string_view end,
                                                Case match = Case::Sensitive);

/// The text between two tags, which may be empty. Nothing when a tag is missing.
std::optional<SubString> GetTaggedString(std::string_view text, std::string_view open, std::string_view close);

/// What stands before the first `c`; all of `text` without one.
inline std::string_view TerminateAtChar(std::string_view text, char c) { return text.substr(0, text.find(c)); }

/// What stands before and after the first `separator`; nothing without one.
std::optional<std::pair<std::string_view, std::string_view>> SplitOnce(std::string_view text,
                                                                       std::string_view separator);

// Delimited lists

/// 0 for an empty list, otherwise one more than there are delimiters, and at most a million.
int GetNumDelimitedItemsEx(std::string_view list, std::string_view delimiter);

/// The index-th item of a delimited list, counted from 1.
std::optional<std::string_view> GetDelimitedItemEx(std::string_view list, std::string_view delimiter, int index,
                                                   Case match = Case::Sensitive);

/// Takes every item that equals `item`, in any case, out of the list. True when there was one.
bool RemoveDelimitedItem(std::string& list, std::string_view item, std::string_view delimiter);

/// All items, empty ones too; none for an empty text. With a positive `max_items` the last holds the rest.
std::vector<std::string_view> SplitDelimitedString(std::string_view text, char delimiter, int max_items = 0);

/// The same, but text in double quotes stays whole and loses its quotes.
std::vector<std::string> SplitQuotedDelimitedString(std::string_view text, char delimiter);

template <typename Texts>
std::string stringVectorJoin(const Texts& items, std::string_view separator) {
  std::string joined;
  std::string_view before;
  for (const auto& item : items) joined.append(std::exchange(before, separator)).append(item);
  return joined;
}

/// The name=value pairs of a list. Values may be in double quotes; the first of two with one name holds.
std::map<std::string, std::string, LessNoCase> GetNamedProperyMap(std::string_view text, char separator);

/// The pieces, one after the other.
template <typename... Texts>
std::string Concat(const Texts&... pieces) {
  std::string joined;
  joined.reserve((std::string_view(pieces).size() + ...));
  (joined.append(pieces), ...);
  return joined;
}

// Replacing

struct ReplaceRule {
  Case Match = Case::Sensitive;
  int MaxCount = 0;     ///< above 0: stop after so many
  bool Rescan = false;  ///< let a shorter replacement be matched again, where "UseBufferAppendMode" is off
};

/// Replaces occurrences of `find` from left to right and tells how many.
int stringReplace(std::string& text, std::string_view find, std::string_view replacement, ReplaceRule rule = {});

/// A copy with every occurrence replaced.
std::string StringReplaceAll(std::string_view text, std::string_view find, std::string_view replacement,
                             Case match = Case::Sensitive);

using Replacement = std::pair<std::string_view, std::string_view>;

/// One pass that never looks at replaced text again. Where several match at one place, the first listed wins.
std::string ReplaceMultipleStrings(std::string_view text, std::initializer_list<Replacement> replacements);

std::string ReplaceCharacter(std::string_view text, char from, char to);

/// A copy without the bytes that are in `set`.
std::string RemoveCharacters(std::string_view text, std::string_view set);

/// A copy without CR, LF and NUL: safe as the value of a header or of any other line.
std::string StripLineBreaks(std::string_view text);

/// Whether the text has an 8-bit byte, or a control byte other than tab, CR and LF.
bool HasControlCharacters(std::string_view text);

/// A copy with "_" for each such byte.
std::string ReplaceControlCharacters(std::string_view text);

// Trimming

std::string_view TrimLeft(std::string_view text, std::string_view set = kWhiteSpace);
std::string_view TrimRight(std::string_view text, std::string_view set = kWhiteSpace);
std::string_view Trim(std::string_view text, std::string_view set = kWhiteSpace);

inline std::string_view TrimTrailingSpaces(std::string_view text) { return TrimRight(text, " "); }
inline std::string_view RemoveTrailingSlashes(std::string_view path) { return TrimRight(path, "/\\"); }

/// At most `limit` bytes, ending between two UTF-8 characters.
std::string_view CutUtf8(std::string_view text, size_t limit);

// Tests and numbers

/// One digit or more, and nothing else.
bool IsNumericString(std::string_view text);

/// Every byte is below 128.
bool StringIsValidASCII(std::string_view text);

/// There is an "@" with a "." somewhere after it.
bool ValidEmail(std::string_view text);

/// The number at the start of the text, after any white space; 0 without one. Too large a number gives the limit.
int32_t ToInt(std::string_view text);
int64_t ToInt64(std::string_view text);

/// The number that the whole text spells; nothing when it holds anything else or the number does not fit.
std::optional<int64_t> ParseInteger(std::string_view text, int base = 10);

/// Two upper-case hexadecimal digits for each byte.
std::string ConvertBinaryToHexString(std::string_view data);

}  // namespace ombrelin
