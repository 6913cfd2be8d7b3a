#include "formats/mime/header_parameters.h"

#include <vector>

#include "foundation/charsets.h"
#include "foundation/strings.h"
#include "foundation/url_coding.h"

namespace ombrelin {
namespace {

constexpr std::string_view kWordEnds = "; \t\r\n";
constexpr std::string_view kValueEnds = ";\r\n";
constexpr std::string_view kNameEnds = "; \t\r\n=\",:";

struct WrittenParameter {
  std::string_view Name;  // without a final "*"
  std::string_view Value;
  bool Extended = false;
};

// Removes and gives the text before the first of the given characters.
std::string_view TakeUntil(std::string_view& text, std::string_view ends) {
  const std::string_view taken = text.substr(0, text.find_first_of(ends));
  text.remove_prefix(taken.size());
  return taken;
}

bool TakeCharacter(std::string_view& text, char c) {
  const bool present = text.starts_with(c);
  if (present) text.remove_prefix(1);
  return present;
}

std::string_view TakeValue(std::string_view& text, std::string_view unquoted_ends) {
  text = SkipHeaderWhiteSpace(text);
  if (!TakeCharacter(text, '"')) return TrimRight(TakeUntil(text, unquoted_ends));
  const std::string_view value = TakeUntil(text, "\"");
  TakeCharacter(text, '"');
  return value;
}

// Goes from value to value, so that no name is found inside a longer one or inside a quoted value.
std::vector<WrittenParameter> SplitParameters(std::string_view text, std::string_view unquoted_ends) {
  std::vector<WrittenParameter> parameters;
  for (text = TrimLeft(text, kNameEnds); !text.empty(); text = TrimLeft(text, kNameEnds)) {
    std::string_view name = TakeUntil(text, kNameEnds);
    text = SkipHeaderWhiteSpace(text);
    if (!TakeCharacter(text, '=')) continue;
    const bool extended = name.ends_with('*');
    if (extended) name.remove_suffix(1);
    parameters.push_back({name, TakeValue(text, unquoted_ends), extended});
  }
  return parameters;
}

HeaderParameter JoinPieces(const std::string& name, const std::map<int32_t, WrittenParameter>& pieces) {
  HeaderParameter parameter;
  parameter.Name = name;
  parameter.Extended = pieces.begin()->second.Extended;
  for (const auto& [number, piece] : pieces) {
    std::string_view text = piece.Value;
    if (piece.Extended && number == pieces.begin()->first) {
      if (const auto fields = SplitDelimitedString(text, '\'', 3); fields.size() == 3) {
        parameter.Charset = fields[0];
        parameter.Language = fields[1];
        text = fields[2];
      }
    }
    parameter.Value += piece.Extended ? DecodeURLHexChars(text) : std::string(text);
  }
  if (auto converted = ConvertCharset(parameter.Charset, parameter.Value)) parameter.Value = std::move(*converted);
  return parameter;
}

}  // namespace

std::optional<HeaderTagValue> RFC822_GetHeaderTagValueFromBufferAsString(std::string_view text, std::string_view name) {
  for (const WrittenParameter& parameter : SplitParameters(text, kWordEnds)) {
    if (EqualsNoCase(parameter.Name, name)) return HeaderTagValue{std::string(parameter.Value), parameter.Extended};
  }
  return std::nullopt;
}

std::optional<std::string_view> GetHeaderParameterFromBuffer(std::string_view text, std::string_view marker) {
  auto rest = FindAfterSubString(text, marker, " ");
  if (!rest) return std::nullopt;
  const bool quoted = TakeCharacter(*rest, '"');
  return TakeUntil(*rest, quoted ? "\";\r\n" : kValueEnds);
}

std::map<std::string, HeaderParameter> ParseHeaderParameters(std::string_view header_value) {
  TakeUntil(header_value, ";");
  std::map<std::string, std::map<int32_t, WrittenParameter>> pieces_by_name;
  for (const WrittenParameter& written : SplitParameters(header_value, kValueEnds)) {
    const auto numbered = SplitOnce(written.Name, "*");
    const bool is_piece = numbered && IsNumericString(numbered->second);
    auto& pieces = pieces_by_name[ToLower(is_piece ? numbered->first : written.Name)];
    const auto [place, is_new] = pieces.emplace(is_piece ? ToInt(numbered->second) : 0, written);
    // Beside an extended value, a plain one is only the fallback for old readers.
    if (!is_new && (is_piece || written.Extended)) place->second = written;
  }

  std::map<std::string, HeaderParameter> parameters;
  for (const auto& [name, pieces] : pieces_by_name) parameters.emplace(name, JoinPieces(name, pieces));
  return parameters;
}

}  // namespace ombrelin
