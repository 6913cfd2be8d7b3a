// Making text fit for XML, and turning it back. Documents are written through foundation/xml_writer.h.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ombrelin {

enum class Quotes { Keep, Escape };

/// The stored form of a text: entities for "&", "<", ">" and, if asked, both quotes; then the references of
/// `EscapeExtendedCharactersInXMLData`. Not for clients, whose parsers refuse those references.
std::string EscapeReservedXmlCharacters(std::string_view text, Quotes quotes = Quotes::Keep);

/// Numeric references for the UTF-16 units that XML does not allow, so two for a character above U+FFFF. Bytes that are
/// not UTF-8 stay as they are.
std::string EscapeExtendedCharactersInXMLData(std::string_view text);

/// Undoes both in one pass, so that what one reference yields is never read as another.
std::string UnescapeReservedXmlCharacters(std::string_view text, Quotes quotes = Quotes::Escape);

/// In spite of its name, XML escaping: entities for "&", "<", ">" and the double quote, and "&#64;" for "@".
std::string URLEncode(std::string_view text);

/// Whether the text has a control byte (tab and line ends too), an 8-bit byte, "<", ">" or "&".
bool NeedsXMLEscaping(std::string_view text);

/// A copy without control bytes other than tab, CR and LF.
std::string PrepareCppStringSafeForXML(std::string_view text);

/// A copy with a blank for each such control byte.
std::string MakeStringSafeForXML(std::string_view text);

/// A copy with a blank for each such control byte and each 8-bit byte.
std::string PrepareStringSafeForXML(std::string_view text);

/// A copy without the bytes that belong to no well-formed UTF-8 character.
std::string UTF8_Validate(std::string_view text);

/// The text between two tags, found without parsing and still escaped.
std::optional<std::string_view> GetXMLDataEx(std::string_view xml, std::string_view open_tag,
                                             std::string_view close_tag);

}  // namespace ombrelin
