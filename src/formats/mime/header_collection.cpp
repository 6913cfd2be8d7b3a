#include "formats/mime/header_collection.h"

#include <algorithm>

#include "formats/mime/header_block.h"
#include "foundation/charsets.h"
#include "foundation/encoded_words.h"
#include "foundation/strings.h"
#include "foundation/xml_text.h"

namespace ombrelin {
namespace {

constexpr size_t kFoldWidth = 76;
constexpr std::string_view kFold = "\r\n ";

bool HasParameters(std::string_view name) { return EqualsAnyNoCase(name, {"Content-Type", "Content-Disposition"}); }

std::string EncodeNonAsciiWords(std::string_view value) {
  std::string encoded;
  bool after_encoded_word = false;
  while (!value.empty()) {
    const size_t gap = std::min(value.find_first_not_of(' '), value.size());
    const std::string_view gap_and_word = value.substr(0, value.find(' ', gap));
    const bool is_ascii = StringIsValidASCII(gap_and_word);
    if (after_encoded_word && !is_ascii) {
      // Readers drop what stands between two encoded words, so the blanks go inside.
      encoded += " " + QPEncodeBufferToString(gap_and_word);
    } else {
      encoded += Concat(value.substr(0, gap), QPEncodeBufferToString(gap_and_word.substr(gap)));
    }
    after_encoded_word = !is_ascii;
    value.remove_prefix(gap_and_word.size());
  }
  return encoded;
}

// A fold is read as a blank, which would spoil a parameter, an address, an identifier or an encoded word.
bool MustStayWhole(std::string_view header_name, std::string_view word) {
  return HasParameters(header_name) || EqualsNoCase(header_name, "Thread-Index") || word.find_first_of("@<") != npos ||
         Contains(word, "=?");
}

std::string Fold(std::string_view header_name, std::string_view text) {
  std::string folded;
  while (text.size() > kFoldWidth) {
    size_t cut = text.substr(0, kFoldWidth).find_last_of(kBlanks);
    if (cut == npos || cut == 0) {
      cut = std::min(text.find_first_of(kBlanks, 1), text.size());
      const bool whole = MustStayWhole(header_name, text.substr(0, cut));
      for (; !whole && cut > kFoldWidth; cut -= kFoldWidth) {
        folded += Concat(text.substr(0, kFoldWidth), kFold);
        text.remove_prefix(kFoldWidth);
      }
      if (cut == text.size()) break;
    }
    folded += Concat(text.substr(0, cut), kFold);
    text.remove_prefix(cut + 1);
  }
  folded += text;
  return folded;
}

std::string SerialiseHeader(const Header& header) {
  const std::string value = Fold(header.Name, EncodeNonAsciiWords(StripLineBreaks(header.Value)));
  const size_t first_fold = value.find(kFold);
  const bool starts_on_own_line = first_fold != npos && header.Name.size() + 2 + first_fold > kFoldWidth;
  return Concat(header.Name, ": ", starts_on_own_line ? kFold : "", value);
}

}  // namespace

std::string Header::toUtf8(std::string text) {
  if (StringIsValidASCII(text) || UTF8_Validate(text).size() == text.size()) return text;
  return ConvertCharset("windows-1252", text).value_or(text);
}

void HeaderCollection::Load(std::string_view header_text, EncodedWords words) {
  if (header_text.empty()) return;
  headers_.clear();
  for (const HeaderField& field : SplitHeaderFields(header_text)) {
    if (!field.Name.empty()) Add(field.Name, UnfoldHeaderValue(field.Value), words);
  }
}

std::string HeaderCollection::Serialise() const {
  std::vector<std::string> lines;
  lines.reserve(headers_.size());
  for (const Header& header : headers_) lines.push_back(SerialiseHeader(header));
  return stringVectorJoin(lines, "\r\n");
}

const Header* HeaderCollection::Find(std::string_view name) const {
  const auto found = std::ranges::find_if(headers_, [name](const Header& one) { return EqualsNoCase(one.Name, name); });
  return found == headers_.end() ? nullptr : &*found;
}

void HeaderCollection::SetHeaderValue(std::string_view name, std::string_view value) {
  const Header* found = Find(name);
  if (!found) return Add(StripLineBreaks(name), StripLineBreaks(TrimLeft(value)), EncodedWords::Keep);

  Header& header = headers_[found - headers_.data()];
  header.Value = Header::toUtf8(StripLineBreaks(value));
  header.Parameters.clear();
  modified_ = true;
}

void HeaderCollection::Add(std::string_view name, std::string value, EncodedWords words) {
  Header& header = headers_.emplace_back();
  header.Name = name;
  header.Value = Header::toUtf8(std::move(value));
  header.NotDecoded = words == EncodedWords::Keep;
  if (!header.NotDecoded) header.Value = DecodeEncodedWords(header.Value);
  if (HasParameters(name)) header.Parameters = ParseHeaderParameters(header.Value);
  modified_ = true;
}

}  // namespace ombrelin
