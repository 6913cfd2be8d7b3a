// The server's own device information: two data stores, contacts and calendar, with what the server accepts and
// sends, and the properties that it understands. SyncML 1.2 puts each content type's capabilities inside its data
// store; 1.1 lists them all, flat, in one `CTCap` after the stores.
#include <span>
#include <vector>

#include "foundation/strings.h"
#include "foundation/xml_writer.h"
#include "protocols/syncml/sessions/device_info.h"

namespace ombrelin {
namespace {

using Values = std::vector<std::string_view>;

struct CapParam {
  std::string_view Name;
  std::string_view DisplayName;  ///< in the 1.1 form only
  bool DataType = false;         ///< "<DataType/>" in the 1.1 form
  Values Enum{};                 ///< in the 1.2 form only
};

struct CapProperty {
  std::string_view Name;
  Values Enum{};
  bool DataType = false;  ///< the 1.1 form's "<DataType/>"
  bool Size = false;      ///< the 1.1 form's "<Size>256</Size>"
  std::string_view DisplayName{};
  std::vector<CapParam> Params{};
};

struct CapType {
  std::string_view Type;
  std::string_view Version;  ///< in the 1.2 form only
  std::vector<CapProperty> Properties;
};

// Contacts. The same properties in two orders; the 1.1 form names each parameter, the 1.2 form lists TYPE values.
CapProperty ContactProperty(std::string_view name, std::string_view card_version, bool modern) {
  static const std::vector<CapParam> kEmail11 = {{"HOME", "Home email", true}, {"WORK", "Work email", true}};
  static const std::vector<CapParam> kTel11 = {{"HOME", "Home telephone"},     {"WORK", "Work telephone"},
                                               {"VOICE", "Voice mail number"}, {"FAX", "Fax telephone"},
                                               {"CELL", "Cellular number"},    {"CAR", "Car telephone"},
                                               {"PREF", "Default number"},     {"PAGER", "Pager number"}};
  static const std::vector<CapParam> kAdr11 = {{"HOME", "Home address", true}, {"WORK", "Work address", true}};
  const bool is21 = card_version == "2.1";
  auto type_param = [](Values values) { return std::vector<CapParam>{{.Name = "TYPE", .Enum = std::move(values)}}; };

  struct Plain {
    std::string_view Name;
    std::string_view DisplayName;
  };
  static constexpr Plain kPlain[] = {{"REV", "Revision"},
                                     {"N", "Name"},
                                     {"FN", "FullName"},
                                     {"NICKNAME", "Nickname"},
                                     {"TITLE", "Title"},
                                     {"BDAY", "Birthday"},
                                     {"ORG", "Organisation"},
                                     {"URL", "URL address"},
                                     {"NOTE", "Note"},
                                     {"X-ASSISTANT", "Assistant name"},
                                     {"X-EPOCSECONDNAME", "Nickname"}};
  for (const Plain& plain : kPlain) {
    if (plain.Name == name) return {.Name = name, .DataType = true, .Size = true, .DisplayName = plain.DisplayName};
  }
  if (name == "BEGIN") return {.Name = name, .Enum = {"VCARD"}, .DisplayName = "Begin"};
  if (name == "END") return {.Name = name, .Enum = {"VCARD"}, .DisplayName = "End"};
  if (name == "VERSION") return {.Name = name, .Enum = {card_version}, .DisplayName = "Version"};
  if (name == "EMAIL") {
    Values types = {"HOME", "WORK"};
    if (is21) types.insert(types.end(), {"INTERNET", "INTERNET,WORK", "INTERNET,HOME"});
    return {.Name = name,
            .DataType = true,
            .Size = true,
            .DisplayName = "Email address",
            .Params = modern ? type_param(types) : kEmail11};
  }
  if (name == "TEL") {
    const Values types = {"HOME",       "WORK",     "VOICE",           "FAX",        "CELL",      "CAR",
                          "PREF",       "PAGER",    "WORK,VOICE,CELL", "WORK,VOICE", "WORK,CELL", "HOME,VOICE,CELL",
                          "HOME,VOICE", "HOME,CELL"};
    return {.Name = name,
            .DataType = true,
            .Size = true,
            .DisplayName = "Telephone number",
            .Params = modern ? type_param(types) : kTel11};
  }
  if (name == "ADR") {
    return {.Name = name,
            .DataType = true,
            .Size = true,
            .DisplayName = "Address",
            .Params = modern ? type_param({"HOME", "WORK"}) : kAdr11};
  }
  // PHOTO: its 1.1 form is written by `WriteFlatPhoto`.
  return {.Name = name, .Params = type_param({"JPEG"})};
}

constexpr std::string_view kVCard21Order[] = {
    "BEGIN", "END",         "VERSION",          "REV",   "N",   "FN",  "NICKNAME", "TITLE", "BDAY", "ORG", "URL",
    "NOTE",  "X-ASSISTANT", "X-EPOCSECONDNAME", "EMAIL", "TEL", "ADR", "PHOTO"};
constexpr std::string_view kVCard30Order[] = {
    "BEGIN", "END",  "VERSION", "REV", "N",    "NICKNAME", "FN",  "X-ASSISTANT", "X-EPOCSECONDNAME",
    "TITLE", "BDAY", "ORG",     "URL", "NOTE", "EMAIL",    "TEL", "ADR",         "PHOTO"};

std::vector<CapType> ContactTypes(bool modern) {
  std::vector<CapType> types = {{"text/x-vcard", "2.1", {}}, {"text/vcard", "3.0", {}}};
  for (std::string_view name : kVCard21Order) types[0].Properties.push_back(ContactProperty(name, "2.1", modern));
  for (std::string_view name : kVCard30Order) types[1].Properties.push_back(ContactProperty(name, "3.0", modern));
  return types;
}

// Calendar: three types.
std::vector<CapType> CalendarTypes(bool modern) {
  Values begin20 = {"VCALENDAR", "VEVENT", "VTASK"};
  if (modern) begin20.push_back("VTODO");
  CapType vcalendar20{"text/x-vcalendar", "2.0", {}};
  vcalendar20.Properties = {{.Name = "BEGIN", .Enum = begin20, .DisplayName = "Begin"},
                            {.Name = "END", .Enum = begin20, .DisplayName = "End"},
                            {.Name = "VERSION", .Enum = {"2.0"}}};
  // A client that keeps only the properties listed here must keep what ties a series together: its UID, its
  // exclusions and the recurrence id of a moved instance.
  for (std::string_view name : {"DTSTART", "DTEND", "SUMMARY", "DESCRIPTION", "LOCATION", "RRULE", "ATTENDEE", "DUE",
                                "UID", "EXDATE", "RECURRENCE-ID"}) {
    const bool location = name == "LOCATION";
    vcalendar20.Properties.push_back({.Name = name, .Size = location, .DisplayName = location ? "Location" : ""});
  }

  CapType vcalendar10{"text/x-vcalendar", "1.0", {}};
  const Values begin10 = {"VCALENDAR", "VEVENT", "VTODO"};
  vcalendar10.Properties = {{.Name = "BEGIN", .Enum = begin10, .DisplayName = "Begin"},
                            {.Name = "END", .Enum = begin10, .DisplayName = "End"},
                            {.Name = "VERSION", .Enum = {"1.0"}, .DisplayName = "Version"}};
  struct Named {
    std::string_view Name;
    std::string_view DisplayName;
  };
  static constexpr Named kVCalendar10[] = {{"UID", "Uid"},
                                           {"SUMMARY", "Summary"},
                                           {"DESCRIPTION", "Description"},
                                           {"DTSTART", "Dstart"},
                                           {"DTEND", "Dtend"},
                                           {"AALARM", "Aalarm"},
                                           {"CLASS", "Class"},
                                           {"LOCATION", "Location"},
                                           {"LAST-MODIFIED", "Last Modified"},
                                           {"PRIORITY", "Priority"},
                                           {"STATUS", "Status"},
                                           {"RRULE", "Rrule"},
                                           {"COMPLETED", "Completed"},
                                           {"DCREATED", "Dcreated"},
                                           {"DUE", "Due"},
                                           {"EXDATE", "ExDate"},
                                           {"CATEGORIES", "Categories"},
                                           {"SEQUENCE", "Sequence"},
                                           {"TZ", "TZ"},
                                           {"DAYLIGHT", "Daylight"},
                                           {"RDATE", "RDate"},
                                           {"ATTENDEE", "Attendee"},
                                           {"X-RECURRENCE-ID", "Recurrence"},
                                           {"X-METHOD", "Method"},
                                           {"X-SYMBIAN-LUID", "Local UID"},
                                           {"X-SYMBIAN-DTSTAMP", "Time stamp"},
                                           {"X-EPOCAGENDAENTRYTYPE", "X-Epoc Agenda Entry Type"}};
  for (const Named& named : kVCalendar10) {
    CapProperty property{.Name = named.Name, .DataType = true, .Size = true, .DisplayName = named.DisplayName};
    if (named.Name == "CLASS")
      property = {.Name = named.Name, .Enum = {"PUBLIC", "PRIVATE", "CONFIDENTIAL"}, .DisplayName = named.DisplayName};
    if (named.Name == "ATTENDEE") {
      property.Params = {{"ROLE", "Role", true},   {"STATUS", "Status", true},    {"X-CN", "X-CN", true},
                         {"X-ROLE", "Role", true}, {"X-SENTBY", "Sent by", true}, {"X-STATUS", "Sent by", true}};
    }
    vcalendar10.Properties.push_back(std::move(property));
  }

  CapType icalendar{"text/calendar", "1.0", {}};
  const Values components = {"VCALENDAR", "VEVENT", "VTODO", "VJOURNAL", "VFREEBUSY", "VTIMEZONE", "VALARM"};
  icalendar.Properties = {{.Name = "BEGIN", .Enum = components},
                          {.Name = "END", .Enum = components},
                          {.Name = "VERSION", .Enum = {"1.0"}},
                          {.Name = "ATTACH", .Enum = {"URI", "BINARY"}},
                          {.Name = "CLASS", .Enum = {"PUBLIC", "PRIVATE", "CONFIDENTIAL"}},
                          {.Name = "ACTION", .Enum = {"AUDIO", "DISPLAY", "EMAIL", "PROCEDURE"}},
                          {.Name = "RELTYPE", .Enum = {"PARENT", "CHILD", "SIBLING"}},
                          {.Name = "ATTENDEE", .Params = {{"PARTSTAT"}, {"CN"}, {"ROLE"}, {"RSVP"}, {"SENT-BY"}}},
                          {.Name = "ORGANISER", .Params = {{"CN"}, {"SENT-BY"}}}};
  return {vcalendar20, vcalendar10, icalendar};
}

void WriteValues(XmlWriter& xml, const Values& values) {
  for (std::string_view value : values) xml.Element("ValEnum", value);
}

/// The 1.2 form: one `CTCap` for each type.
void WriteNested(XmlWriter& xml, const std::vector<CapType>& types) {
  for (const CapType& type : types) {
    const auto cap = xml.Nest("CTCap");
    xml.Element("CTType", type.Type).Element("VerCT", type.Version);
    for (const CapProperty& property : type.Properties) {
      const auto element = xml.Nest("Property");
      xml.Element("PropName", property.Name);
      WriteValues(xml, property.Enum);
      for (const CapParam& param : property.Params) {
        const auto nested = xml.Nest("PropParam");
        xml.Element("ParamName", param.Name);
        WriteValues(xml, param.Enum);
      }
    }
  }
}

void WriteFlatPhoto(XmlWriter& xml) {
  xml.Element("PropName", "PHOTO").Element("ParamName", "TYPE").Element("ValEnum", "JPEG");
  xml.Empty("DataType").Element("DisplayName", "Photo");
}

/// The 1.1 form: the types one after another, each starting with its `CTType`.
void WriteFlat(XmlWriter& xml, const std::vector<CapType>& types) {
  for (const CapType& type : types) {
    xml.Element("CTType", type.Type);
    for (const CapProperty& property : type.Properties) {
      if (property.Name == "PHOTO") {
        WriteFlatPhoto(xml);
        continue;
      }
      xml.Element("PropName", property.Name);
      WriteValues(xml, property.Enum);
      if (property.DataType) xml.Empty("DataType");
      if (property.Size) xml.Element("Size", "256");
      if (!property.DisplayName.empty()) xml.Element("DisplayName", property.DisplayName);
      for (const CapParam& param : property.Params) {
        xml.Element("ParamName", param.Name);
        if (param.DataType) xml.Empty("DataType");
        if (!param.DisplayName.empty()) xml.Element("DisplayName", param.DisplayName);
      }
    }
  }
}

void WriteTypes(XmlWriter& xml, std::string_view element, std::string_view type, std::string_view version) {
  const auto scope = xml.Nest(element);
  xml.Element("CTType", type).Element("VerCT", version);
}

void WriteSyncCap(XmlWriter& xml) {
  const auto scope = xml.Nest("SyncCap");
  for (int type = 1; type <= 7; ++type) xml.Element("SyncType", type);
}

}  // namespace

std::string GetServerDevInf(std::string_view devinf_uri) {
  const bool modern = EqualsNoCase(devinf_uri, "./devinf12");
  XmlWriter xml(XmlReader::Store);
  xml.Open("DevInf").Attribute("xmlns", "syncml:devinf");
  xml.Element("VerDTD", modern ? "1.2" : "1.1");
  xml.Element("Man", "Tessaroute").Element("Mod", "Tessaroute SyncML Server 1.0").Element("OEM", "Tessaroute");
  xml.Element("FwV", "1.0").Element("SwV", "1.0").Element("HwV", "1.0");
  xml.Element("DevID", "TQSyncMLServer").Element("DevTyp", "server");
  xml.Empty("UTC").Empty("SupportLargeObjs").Empty("SupportNumberOfChanges");

  const std::vector<CapType> contacts = ContactTypes(modern);
  const std::vector<CapType> calendar = CalendarTypes(modern);
  {
    const auto store = xml.Nest("DataStore");
    xml.Element("SourceRef", "card").Element("DisplayName", "Contacts");
    WriteTypes(xml, "Rx-Pref", "text/x-vcard", "2.1");
    WriteTypes(xml, "Rx", "text/vcard", "3.0");
    WriteTypes(xml, "Tx-Pref", "text/x-vcard", "2.1");
    WriteTypes(xml, "Tx", "text/vcard", "3.0");
    if (modern) WriteNested(xml, contacts);
    WriteSyncCap(xml);
  }
  {
    constexpr std::string_view kCalendarTypes[] = {"text/x-vcalendar", "text/calendar", "text/x-s4j-sife",
                                                   "text/x-s4j-sift"};
    const auto store = xml.Nest("DataStore");
    xml.Element("SourceRef", "cal").Element("DisplayName", "Calendar");
    WriteTypes(xml, "Rx-Pref", "text/x-vcalendar", "2.0");
    for (std::string_view type : kCalendarTypes) WriteTypes(xml, "Rx", type, "1.0");
    WriteTypes(xml, "Tx-Pref", "text/x-vcalendar", "2.0");
    for (std::string_view type : kCalendarTypes) WriteTypes(xml, "Tx", type, "1.0");
    if (modern) WriteNested(xml, calendar);
    WriteSyncCap(xml);
  }
  if (!modern) {
    const auto cap = xml.Nest("CTCap");
    WriteFlat(xml, contacts);
    WriteFlat(xml, calendar);
  }
  return xml.Finish();
}

}  // namespace ombrelin
