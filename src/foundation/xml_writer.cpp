/*
 * Builds XML by appending to one string, with a stack of the names still open. A start tag is left
 * without its ">" until content, a child or an end tag arrives, which is what lets attributes
 * follow and lets an empty element be closed short. Values are copied in runs of ordinary bytes,
 * and each other byte is written according to where it stands and who will read it. Names are
 * repaired before they are written, and the repaired form is what the end tag repeats.
 */
#include "foundation/xml_writer.h"

#include <algorithm>
#include <array>

#include "foundation/errors.h"
#include "foundation/printf.h"
#include "foundation/strings.h"
#include "platform/code_pages.h"

namespace ombrelin {
namespace {

// Where a value lands. In CDATA nothing can be written as a reference; in an attribute, line ends
// and the double quote must be.
enum class Place { Text, Attribute, CData };

// The bytes that can be copied to any place without a second look.
constexpr std::array<bool, 256> kIsOrdinary = [] {
  std::array<bool, 256> ordinary = {};
  // ">" is left out because it may complete a "]]>"; control bytes and 8-bit bytes stay false,
  // since their treatment depends on the reader.
  for (int c = ' '; c < 128; ++c) ordinary[c] = c != '&' && c != '<' && c != '>' && c != '"';
  return ordinary;
}();

// The cast matters where char is signed: an 8-bit byte would otherwise be a negative index.
bool IsOrdinary(char c) { return kIsOrdinary[static_cast<unsigned char>(c)]; }
constexpr bool IsNameStart(char c) { return IsLetter(c) || c == '_' || IsEightBit(c); }
constexpr bool IsNamePart(char c) { return IsNameStart(c) || IsDigit(c) || c == ':' || c == '-' || c == '.'; }

// The length of the 8-bit character that starts `text`; 0 when a strict parser would refuse it.
size_t AllowedSequenceLength(std::string_view text) {
  // U+FFFE and U+FFFF are well-formed UTF-8, but XML does not allow them.
  return text.starts_with("\xEF\xBF\xBE") || text.starts_with("\xEF\xBF\xBF") ? 0 : Utf8SequenceLength(text);
}

// ASCII names that need no second look, as nearly every name is: a start byte, then part bytes.
constexpr std::array<bool, 256> kIsPlainNamePart = [] {
  std::array<bool, 256> part = {};
  for (int c = 0; c < 128; ++c) part[c] = IsNamePart(static_cast<char>(c));
  return part;
}();

bool IsOrdinaryName(std::string_view name) {
  // IsNameStart lets 8-bit bytes through, but the table does not, so a name with any of them takes
  // the slower path of AppendSafeName.
  return !name.empty() && IsNameStart(name.front()) &&
         std::ranges::all_of(name, [](char c) { return kIsPlainNamePart[static_cast<unsigned char>(c)]; });
}

void AppendSafeName(std::string& xml, std::string_view name) {
  if (IsOrdinaryName(name)) {
    xml += name;
    return;
  }
  // The name is copied first and mended in place. Each bad byte becomes exactly one "_", which
  // keeps positions in `xml` and `name` in step: "1a b" ends as "_a_b".
  const size_t start = xml.size();
  xml += name.empty() ? "_" : name;
  for (size_t at = 0; start + at < xml.size();) {
    const char c = xml[start + at];
    const bool fits = at == 0 ? IsNameStart(c) : IsNamePart(c);
    const size_t length = IsEightBit(c) ? AllowedSequenceLength(name.substr(at)) : fits;
    if (length == 0) xml[start + at] = '_';
    at += std::max<size_t>(length, 1);
  }
}

std::string SafeName(std::string_view name) {
  std::string safe;
  AppendSafeName(safe, name);
  return safe;
}

void AppendControl(std::string& xml, char c, Place place, XmlReader reader) {
  const bool is_space = c == '\t' || c == '\n' || c == '\r';
  if (c == '\0' || (!is_space && reader == XmlReader::Client)) return;
  // No reference is decoded inside CDATA, so the byte goes in raw. In an attribute a parser would
  // turn a raw tab or line end into a blank, hence "&#xa;" for a line feed there.
  if (place == Place::CData || (is_space && place == Place::Text)) {
    xml += c;
  } else {
    xml += Printf("&#x%x;", static_cast<int>(c));
  }
}

void AppendReserved(std::string& xml, char c, Place place) {
  if (place == Place::CData) {
    // Looking at what was written, not at the source: a dropped byte may have stood between the brackets.
    if (c == '>' && xml.ends_with("]]")) xml += "]]><![CDATA[";
    xml += c;
  } else {
    xml += c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : place == Place::Attribute ? "&quot;" : "\"";
  }
}

void AppendValue(std::string& xml, std::string_view value, Place place, XmlReader reader) {
  while (true) {
    const auto* special = std::ranges::find_if_not(value, IsOrdinary);
    xml.append(value.data(), special - value.data());
    value = {special, value.end()};
    if (value.empty()) return;

    size_t length = 1;
    if (IsControl(*special)) {
      AppendControl(xml, *special, place, reader);
    } else if (!IsEightBit(*special)) {
      AppendReserved(xml, *special, place);
    } else {
      // For the other readers each 8-bit byte is copied singly, well-formed or not. For a client,
      // length 0 appends nothing, and the bad byte is then skipped.
      if (reader == XmlReader::Client) length = AllowedSequenceLength(value);
      xml.append(special, length);
    }
    value.remove_prefix(std::max<size_t>(length, 1));
  }
}

// Inside a CDATA section, which is split before the ">" of each "]]>".
void AppendEveryByte(std::string& xml, std::string_view value) {
  // "x]]>y" becomes "x]]", the end and new start of a section, then ">y". Searching the source is
  // enough here, because no byte is dropped.
  for (size_t end = value.find("]]>"); end != npos; end = value.find("]]>")) {
    xml.append(value.substr(0, end + 2)).append("]]><![CDATA[");
    value.remove_prefix(end + 2);
  }
  xml += value;
}

}  // namespace

XmlWriter& XmlWriter::Open(std::string_view name) {
  EndStartTag();
  xml_ += '<';
  xml_ += open_.emplace_back(SafeName(name));
  in_start_tag_ = true;
  return *this;
}

XmlWriter& XmlWriter::Element(std::string_view name, std::string_view text) {
  // Text may have to choose CDATA for this reader, which the short way below does not do.
  if (reader_ == XmlReader::Wbxml) return Open(name).Text(text).Close();
  // Rows of an index are written this way by the hundred thousand, so the name is written once and copied.
  EndStartTag();
  xml_ += '<';
  // A position rather than a pointer, because `xml_` may move in memory while the value is
  // appended.
  const size_t name_at = xml_.size();
  AppendSafeName(xml_, name);
  const size_t name_length = xml_.size() - name_at;
  xml_ += '>';
  AppendValue(xml_, text, Place::Text, reader_);
  xml_.reserve(xml_.size() + name_length + 3);
  xml_.append("</").append(xml_, name_at, name_length).append(">");
  return *this;
}

XmlWriter& XmlWriter::Attribute(std::string_view name, std::string_view value) {
  if (!in_start_tag_) throw Exception("An attribute was written outside a start tag");
  xml_ += ' ';
  AppendSafeName(xml_, name);
  xml_ += "=\"";
  AppendValue(xml_, value, Place::Attribute, reader_);
  xml_ += '"';
  return *this;
}

XmlWriter& XmlWriter::Close() {
  // With nothing open this does nothing, so a Scope that ends after Finish is harmless.
  if (open_.empty()) return *this;
  EndStartTag();
  xml_.append("</").append(open_.back()).append(">");
  open_.pop_back();
  return *this;
}

XmlWriter& XmlWriter::CloseShort() {
  // Clearing the flag here keeps EndStartTag from adding a ">" before the "/>". A set flag implies
  // an open element, as only Open sets it.
  if (!std::exchange(in_start_tag_, false)) return Close();
  xml_ += "/>";
  open_.pop_back();
  return *this;
}

XmlWriter& XmlWriter::Text(std::string_view text) {
  if (reader_ == XmlReader::Wbxml && !std::ranges::all_of(text, IsOrdinary)) return CData(text);
  // An empty text leaves the start tag open, so attributes may still follow and CloseShort can
  // still write "/>".
  if (!text.empty()) EndStartTag();
  AppendValue(xml_, text, Place::Text, reader_);
  return *this;
}

XmlWriter& XmlWriter::CData(std::string_view text) {
  Markup("<![CDATA[");
  if (reader_ == XmlReader::Wbxml) {
    AppendEveryByte(xml_, text);
  } else {
    AppendValue(xml_, text, Place::CData, reader_);
  }
  return Markup("]]>");
}

XmlWriter& XmlWriter::Markup(Literal markup) {
  EndStartTag();
  xml_ += markup.Text;
  return *this;
}

XmlWriter& XmlWriter::Append(const XmlWriter& fragment) {
  if (!fragment.open_.empty()) throw Exception("A fragment was appended with an element still open");
  // An empty fragment counts as no content and leaves the start tag open. Otherwise the text is
  // copied as it stands, already escaped for the fragment's own reader.
  if (!fragment.xml_.empty()) EndStartTag();
  xml_ += fragment.xml_;
  return *this;
}

std::string XmlWriter::Finish() {
  while (!open_.empty()) Close();
  // Leaves the writer empty with nothing open, so it can start another document.
  return std::exchange(xml_, {});
}

void XmlWriter::EndStartTag() {
  if (std::exchange(in_start_tag_, false)) xml_ += '>';
}

}  // namespace ombrelin
