#include "store/index/flag_list.h"

#include <algorithm>
#include <vector>

#include "foundation/strings.h"

namespace ombrelin {
namespace {

std::vector<std::string_view> SplitFlags(std::string_view flags) {
  std::vector<std::string_view> words = SplitDelimitedString(flags, ' ');
  std::erase(words, std::string_view());
  return words;
}

void RemoveFromFlagList(std::string& flags, std::string_view flag) {
  std::vector<std::string_view> words = SplitFlags(flags);
  const auto is_flag = [&](std::string_view word) { return EqualsNoCase(TrimLeft(word, "\\"), TrimLeft(flag, "\\")); };
  if (std::erase_if(words, is_flag) > 0) flags = stringVectorJoin(words, " ");
}

}  // namespace

bool AppendToFlagList(std::string& flags, std::string_view flag) {
  if (flag.empty() || ContainsNoCase(flags, flag)) return false;
  if (!flags.empty()) flags += ' ';
  if (flag[0] != '$' && flag[0] != '\\') flags += '\\';
  flags += flag;
  return true;
}

bool MergeItemFlagsWithNotifyFlags(std::string& flags, std::string_view change, FOLDERSTATUSTYPE* counters) {
  const std::vector<std::string_view> tokens = SplitFlags(change);
  if (tokens.empty()) return false;

  const std::string before = flags;
  if (tokens[0][0] != '+' && tokens[0][0] != '-') flags.clear();
  for (const std::string_view token : tokens) {
    if (token[0] == '-') {
      RemoveFromFlagList(flags, token.substr(1));
    } else {
      AppendToFlagList(flags, token.substr(token[0] == '+' ? 1 : 0));
    }
  }

  if (counters) {
    const auto gained = [&](std::string_view word) {
      return ContainsNoCase(flags, word) - ContainsNoCase(before, word);
    };
    counters->Seen += gained("SEEN");
    counters->Flagged += gained("FLAGGED");
    counters->Answered += gained("ANSWERED");
  }
  return flags != before;
}

}  // namespace ombrelin
