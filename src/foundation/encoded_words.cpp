#include "foundation/encoded_words.h"

#include <algorithm>
#include <optional>

#include "foundation/base64.h"
#include "foundation/charsets.h"
#include "foundation/quoted_printable.h"
#include "foundation/strings.h"

namespace ombrelin {
namespace {

struct EncodedWord {
  std::string_view Before;
  std::string_view Charset;
  bool IsBase64 = false;
  std::string_view Text;
  std::string_view After;
};

std::optional<EncodedWord> FindEncodedWord(std::string_view text) {
  for (size_t start = text.find("=?"); start != npos; start = text.find("=?", start + 1)) {
    const size_t letter = text.find('?', start + 2) + 1;
    if (letter == 0 || letter + 1 >= text.size()) break;
    const std::string_view charset = text.substr(start + 2, letter - start - 3);
    if (text[letter + 1] != '?' || charset.find_first_of(kWhiteSpace) != npos) continue;

    const size_t end = text.find("?=", letter + 2);
    if (end == npos) break;
    return EncodedWord{.Before = text.substr(0, start),
                       .Charset = TerminateAtChar(charset, '*'),  // a language may follow
                       .IsBase64 = ToUpper(text[letter]) == 'B',
                       .Text = text.substr(letter + 2, end - letter - 2),
                       .After = text.substr(end + 2)};
  }
  return std::nullopt;
}

void AppendPlain(std::string& result, std::string_view text, const EncodedWordOptions& options) {
  if (options.ConvertPlain) {
    ConvertCharsetStringAppend("UTF-8", text, result, options.TargetCharset);
  } else {
    result += text;
  }
}

void AppendWord(std::string& result, const EncodedWord& word, const EncodedWordOptions& options) {
  // A "Q" word without escapes or blanks, as the file area names nearly every file, is its own bytes.
  if (!word.IsBase64 && options.Decode &&
      std::ranges::none_of(word.Text, [](char c) { return c == '_' || c == '='; })) {
    ConvertCharsetStringAppend(word.Charset, word.Text, result, options.TargetCharset);
    return;
  }
  std::string text = word.IsBase64 ? std::string(word.Text) : ReplaceCharacter(word.Text, '_', ' ');
  if (!word.IsBase64 && options.UnderscoreRule) text = StringReplaceAll(text, "=5F", " ");
  if (!options.Decode) {
    result += text;
    return;
  }
  const std::string bytes = word.IsBase64 ? FromBase64(text).value_or("") : QP_Decode(text);
  ConvertCharsetStringAppend(word.Charset, bytes, result, options.TargetCharset);
}

}  // namespace

std::string QPEncodeBufferToString(std::string_view text) {
  if (StringIsValidASCII(text)) return std::string(text);
  return Concat("=?UTF-8?Q?", Encode_QuotedPrintable(text, {.UnderscoreForSpace = true, .EncodeLineBreaks = true}),
                "?=");
}

std::string DecodeEncodedWords(std::string_view text, const EncodedWordOptions& options) {
  std::string result;
  text = TrimLeft(text, "\r\n ");
  while (const auto word = FindEncodedWord(text)) {
    // White space between two words only separates them.
    if (!TrimLeft(word->Before).empty()) AppendPlain(result, word->Before, options);
    AppendWord(result, *word, options);
    text = word->After;
  }
  AppendPlain(result, text, options);
  return result;
}

std::string RemoveQPMarkup(std::string_view text) { return DecodeEncodedWords(text); }

}  // namespace ombrelin
