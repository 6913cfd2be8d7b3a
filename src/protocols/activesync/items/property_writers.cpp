#include "protocols/activesync/items/property_writers.h"

#include <algorithm>

#include "formats/mime/recipients.h"
#include "formats/vdata/calendar_context.h"
#include "foundation/base64.h"
#include "foundation/dates.h"
#include "foundation/encoded_words.h"
#include "foundation/files.h"
#include "foundation/strings.h"
#include "store/index/item_properties.h"

namespace ombrelin {
namespace {

// The last second of 32-bit time, which the store writes for "no date".
constexpr int64_t kNoDateUnixTime = 2147483647;
// Longer pictures are not sent: some devices fail on them.
constexpr size_t kMaxPictureLength = 50176;
constexpr std::string_view kNoIndexDate = "2000-01-01T00:00:00";

/// A message's element that the row keeps as the device sent it.
struct DirectField {
  std::string_view Row;
  std::string_view Element;
};

constexpr DirectField kEnvelopeFields[] = {
    {"TO", "To"}, {"CC", "CC"}, {"FROM", "From"}, {"READ", "Read"}, {"RECEIVED", "DateReceived"},
};

bool IsNoTime(FileTime time) { return time.Ticks == 0 || UnixTimeFromFileTime(time) == kNoDateUnixTime; }

std::optional<FileTime> TimeOf(const PropertyValue& value) {
  if (const auto* time = std::get_if<FileTime>(&value)) return *time;
  return ConvertVCALTimetoFILETIME(PropertyAsText(value));
}

std::string CompactTime(const PropertyValue& value) {
  const std::optional<FileTime> time = TimeOf(value);
  return time && !IsNoTime(*time) ? Concat(FileTimeToGMTVCALTime(*time), "Z") : "";
}

std::string DelimitedTime(const PropertyValue& value) {
  const std::optional<FileTime> time = TimeOf(value);
  if (!time || IsNoTime(*time)) return {};
  const std::string text = FileTimeToGMTISOTime_Ex(*time);
  return text.empty() ? text : Concat(text, "Z");
}

std::string ClampedLevel(int32_t value) { return std::to_string(value >= 0 && value <= 3 ? value : 0); }

std::string ImportanceText(std::string_view stored) {
  if (stored == "3") return "1";
  if (stored == "1") return "2";
  if (stored == "5") return "0";
  return "1";
}

std::string PictureText(std::string_view stored) {
  const std::string_view data = TrimLeft(stored, ":");
  if (data.size() >= kMaxPictureLength) return {};
  const std::optional<std::string> image = FromBase64(data);
  return image && !GetImageType(*image).empty() ? std::string(data) : std::string();
}

std::string HeaderValueText(std::string_view stored) {
  return RemoveQPMarkup(TrimLeft(StripLineBreaks(stored), " \t"));
}

// The store's value as the device gets it.
std::string ValueText(PropCode code, const PropertyValue& value) {
  switch (code) {
    case PropCode::Text:
      return RemoveQPMarkup(PropertyAsText(value));
    case PropCode::Integer:
      return std::to_string(PropertyAsInteger(value));
    case PropCode::CompactTime:
      return CompactTime(value);
    case PropCode::Boolean:
      return PropertyAsInteger(value) != 0 ? "1" : "0";
    case PropCode::Level:
    case PropCode::LevelAlike:
      return ClampedLevel(PropertyAsInteger(value));
    case PropCode::PackedTime: {
      const FileTime time = ConvertFileTime64ToFileTime(static_cast<DosTime>(PropertyAsInteger(value)));
      return IsEmptyModificationDate(time) ? "" : Concat(FileTimeToGMTVCALTime(time), "Z");
    }
    case PropCode::Address: {
      std::string address = RemoveQPMarkup(PropertyAsText(value));
      return Contains(address, "@") ? address : "";
    }
    case PropCode::StoredText:
    case PropCode::Verbatim:
      return PropertyAsText(value);
    case PropCode::HeaderValue:
      return HeaderValueText(PropertyAsText(value));
    case PropCode::Picture:
      return PictureText(PropertyAsText(value));
    case PropCode::Importance:
      return ImportanceText(PropertyAsText(value));
    case PropCode::DelimitedTime:
      return DelimitedTime(value);
    case PropCode::Guid:
      return RemoveCharacters(PropertyAsText(value), "-");
    case PropCode::FirstAddress:
    case PropCode::AddressList:
    case PropCode::DisplayNames:
    case PropCode::SmsSender:
      break;
  }
  return {};
}

std::string Recipients(std::string_view stored, RecipientFormat format, std::string_view separator, bool first_only) {
  const RecipientSet all = AS_ParseRecipientString(stored, RecipientType::To, {.DecodeNames = true});
  if (!first_only || all.empty()) return GetRecipientListAsString(all, RecipientFilter::All, format, separator);
  return GetRecipientListAsString(RecipientSet{*all.begin()}, RecipientFilter::All, format, separator);
}

// The text of an index row as the device gets it.
std::string IndexText(PropCode code, std::string_view stored) {
  switch (code) {
    case PropCode::CompactTime:
    case PropCode::DelimitedTime:
      return Concat(stored.empty() ? kNoIndexDate : stored, ".000Z");
    case PropCode::Address:
      return Recipients(stored, RecipientFormat::NameAndAddress, ";", true);
    case PropCode::StoredText:
      return Recipients(stored, RecipientFormat::NameAndAddress, ";", false);
    case PropCode::FirstAddress:
      return Recipients(stored, RecipientFormat::Address, ",", true);
    case PropCode::AddressList:
      return Recipients(stored, RecipientFormat::Address, ",", false);
    case PropCode::DisplayNames:
      return Recipients(stored, RecipientFormat::DisplayName, ";", false);
    case PropCode::SmsSender: {
      const std::string value = RemoveQPMarkup(stored);
      return value.empty() ? value : Concat("\"", value, "\" [MOBILE:", value, "]");
    }
    default:
      return ValueText(code, RemoveQPMarkup(stored));
  }
}

std::string AddressInBrackets(std::string_view text) {
  const size_t open = text.find('<');
  if (open == npos) return std::string(text);
  const size_t close = text.find('>', open + 1);
  return std::string(text.substr(open + 1, close == npos ? npos : close - open - 1));
}

// "2024-03-05T14:07:09.000Z" as "20240305T140709Z"; any other text as it is.
std::string CompactedTimeText(std::string_view text) {
  if (text.size() < 19 || text[4] != '-' || text[10] != 'T') return std::string(text);
  std::string compact = RemoveCharacters(text.substr(0, 19), "-:");
  if (text.ends_with('Z')) compact += 'Z';
  return compact;
}

}  // namespace

bool AS_WriteProp(AS_Writer& xml, std::string_view tag, PropCode code, const PropertyValue& value) {
  return AS_WriteProp(xml, tag, ValueText(code, value));
}

bool AS_WriteProp(AS_Writer& xml, const IndexItem& item, std::string_view store_name, std::string_view tag,
                  PropCode code) {
  const std::optional<PropertyValue> value = StoreIndex_GetItemPropertyItem(item, store_name);
  return value && AS_WriteProp(xml, tag, code, *value);
}

bool AS_WritePropDirectFromIndex(AS_Writer& xml, const IndexItem& item, std::string_view index_name,
                                 std::string_view tag, PropCode code) {
  return AS_WriteProp(xml, tag, IndexText(code, item.GetPropertyAsString(index_name)));
}

PropertyValue AS_ConvertToStoreValue(std::string_view text, PropCode code) {
  switch (code) {
    case PropCode::Text:
      return QPEncodeBufferToString(text);
    case PropCode::Integer:
      return ToInt(text);
    case PropCode::CompactTime:
    case PropCode::DelimitedTime:
      return ConvertVCALTimetoFILETIME(CompactedTimeText(text)).value_or(FileTime());
    case PropCode::Boolean:
      return int32_t{text != "0"};
    case PropCode::Level:
    case PropCode::LevelAlike: {
      const int32_t level = ToInt(text);
      return level >= 0 && level <= 3 ? level : 0;
    }
    case PropCode::StoredText:
    case PropCode::Verbatim:
    case PropCode::Importance:
    case PropCode::SmsSender:
    case PropCode::Guid:
      return std::string(text);
    default:
      return AddressInBrackets(text);
  }
}

bool AS_SetProp(std::string_view store_name, std::string_view element, XmlNode container, STOREINDEXTYPE& index,
                IndexItem& item, std::string_view id, PropCode code, std::optional<std::string_view> absent) {
  const std::optional<std::string> text = container.ChildText(element);
  if (!text && !absent) return true;
  return StoreIndex_SetItemProperty(index, item, id, store_name, AS_ConvertToStoreValue(text ? *text : *absent, code));
}

bool AS_ClearProp(std::string_view store_name, STOREINDEXTYPE& index, IndexItem& item, std::string_view id) {
  return StoreIndex_SetItemProperty(index, item, id, store_name, std::string());
}

void AS_SetPropDirectToIndex(std::string_view index_name, std::string_view element, XmlNode container,
                             IndexItem& item) {
  if (const std::optional<std::string> text = container.ChildText(element)) item.SetNodeText(index_name, *text);
}

void AS_SetEnvelopeDirectToIndex(XmlNode data, IndexItem& item) {
  for (const DirectField& field : kEnvelopeFields) AS_SetPropDirectToIndex(field.Row, field.Element, data, item);
}

std::string FormatFileTimeAsDelimitedTimeString(FileTime time) { return Concat(FileTimeToISOTime(time), ".000Z"); }

std::optional<std::string> GetDelimitedTimeStringInUTC(const TQ_VCAL_TYPE& calendar, std::string_view text) {
  std::optional<FileTime> time = ConvertVCALTimetoFILETIME(text);
  if (!time) return std::nullopt;
  if (!text.ends_with('Z') && !text.ends_with('z')) {
    *time = FileTime_ApplyBias(*time, -VCalendar_GetApplicableOffset(calendar.TZ, *time, TimeBasis::WallClock));
  }
  return FormatFileTimeAsDelimitedTimeString(*time);
}

}  // namespace ombrelin
