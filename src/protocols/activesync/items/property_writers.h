// The typed writers that turn store properties into elements, and the readers that turn a device's elements into
// store properties. One set of codes serves both directions.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "foundation/xml_document.h"
#include "protocols/activesync/body_writer.h"
#include "store/index/property_types.h"
#include "store/index/store_index.h"

namespace ombrelin {

/// How a value is converted on its way to the device, or to the store. The numbers are the ones the item tables use.
enum class PropCode {
  Text = 0,            ///< out: encoded words decoded; in: kept as an encoded word when not ASCII
  Integer = 1,         ///< a 32-bit number in decimal
  CompactTime = 2,     ///< out: "yyyymmddThhmmssZ"; in: that or "yyyy-mm-ddThh:mm:ss.sssZ", as a time
  Boolean = 3,         ///< "1" or "0"
  Level = 4,           ///< a number from 0 to 3, anything else 0 (sensitivity)
  LevelAlike = 5,      ///< the same
  PackedTime = 6,      ///< out: a packed DOS time as "yyyymmddThhmmssZ"; in: the address in "<...>", if any
  Address = 7,         ///< out: written only when it holds "@"; index: the first recipient with its name
  StoredText = 8,      ///< as stored; index: every recipient with its name, separated by ";"
  HeaderValue = 9,     ///< out: unfolded, without leading blanks, words decoded
  FirstAddress = 10,   ///< index: the first recipient's address
  AddressList = 11,    ///< index: every recipient's address, separated by ","
  Picture = 12,        ///< out: base64 of a JPEG, GIF, PNG or BMP that is not too long
  Importance = 13,     ///< the store's 3, 1 and 5 as "1", "2" and "0"
  DisplayNames = 14,   ///< index: every recipient's name without quotes, separated by ";"
  DelimitedTime = 15,  ///< out: "yyyy-mm-ddThh:mm:ss.sssZ"; in: as `CompactTime`
  SmsSender = 16,      ///< index: "\"value\" [MOBILE:value]"
  Guid = 17,           ///< out: without its "-"
  Verbatim = 18,       ///< in: the element's text, unencoded (bodies)
};

/// Writes a store value by its code, as UTF-8; an empty result is left out. False when nothing was written.
bool AS_WriteProp(AS_Writer& xml, std::string_view tag, PropCode code, const PropertyValue& value);

/// Writes an item's property, read by its store name; nothing when the item lacks it.
bool AS_WriteProp(AS_Writer& xml, const IndexItem& item, std::string_view store_name, std::string_view tag,
                  PropCode code);

/// Writes a property of the item's index row by the index form of its code.
bool AS_WritePropDirectFromIndex(AS_Writer& xml, const IndexItem& item, std::string_view index_name,
                                 std::string_view tag, PropCode code);

/// What a device's element becomes in the store by its code.
PropertyValue AS_ConvertToStoreValue(std::string_view text, PropCode code);

/// Stores the text of the child `element` of `container` by its code, through the item kind's own properties. An
/// absent element stores `absent`, or nothing without it. `id`, when given, selects or creates the row first. False
/// when the kind refused the value.
bool AS_SetProp(std::string_view store_name, std::string_view element, XmlNode container, STOREINDEXTYPE& index,
                IndexItem& item, std::string_view id, PropCode code,
                std::optional<std::string_view> absent = std::nullopt);

/// Removes a property's value, as a device's leaving out its element does to it. False when the kind refused.
bool AS_ClearProp(std::string_view store_name, STOREINDEXTYPE& index, IndexItem& item, std::string_view id);

/// Makes the text of the child `element`, when there is one, the text of the row's `index_name`.
void AS_SetPropDirectToIndex(std::string_view index_name, std::string_view element, XmlNode container, IndexItem& item);

/// The same for a message's To, CC, From, Read and DateReceived.
void AS_SetEnvelopeDirectToIndex(XmlNode data, IndexItem& item);

/// "yyyy-mm-ddThh:mm:ss.000Z".
std::string FormatFileTimeAsDelimitedTimeString(FileTime time);

struct TQ_VCAL_TYPE;

/// A calendar's compact time text in the form above. Unless it ends in "Z" it is local to the calendar's zone, and
/// moved to UTC by the offset in force then. Nothing when it is no time.
std::optional<std::string> GetDelimitedTimeStringInUTC(const TQ_VCAL_TYPE& calendar, std::string_view text);

}  // namespace ombrelin
