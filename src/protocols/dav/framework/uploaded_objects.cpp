#include "protocols/dav/framework/uploaded_objects.h"

#include <algorithm>
#include <set>
#include <span>

#include "formats/vdata/content_lines.h"
#include "foundation/strings.h"
#include "protocols/dav/framework/methods.h"
#include "protocols/dav/properties/dav_namespaces.h"

namespace ombrelin {
namespace {

/// The conditions of one kind of collection, by the names that CalDAV and CardDAV give them.
struct ObjectRules {
  std::string_view Namespace;
  std::string_view Prefix;
  std::string_view Block;
  std::span<const std::string_view> MediaTypes;
  std::string_view SupportedData;   ///< the media type is not served
  std::string_view ValidData;       ///< the text is not one object of that kind
  std::string_view ValidResource;   ///< a calendar holds what one item cannot
  std::string_view SupportedKinds;  ///< a calendar holds neither an event nor a task
};

constexpr std::string_view kCalendarTypes[] = {"text/calendar"};
constexpr std::string_view kCardTypes[] = {"text/vcard", "text/x-vcard", "text/directory"};

constexpr ObjectRules kCalendarRules{
    .Namespace = kCalDAVNamespace,
    .Prefix = "C",
    .Block = "VCALENDAR",
    .MediaTypes = kCalendarTypes,
    .SupportedData = "supported-calendar-data",
    .ValidData = "valid-calendar-data",
    .ValidResource = "valid-calendar-object-resource",
    .SupportedKinds = "supported-calendar-component",
};

constexpr ObjectRules kCardRules{
    .Namespace = kCardDAVNamespace,
    .Prefix = "V",
    .Block = "VCARD",
    .MediaTypes = kCardTypes,
    .SupportedData = "supported-address-data",
    .ValidData = "valid-address-data",
};

/// The components that one calendar item may hold besides its zones.
constexpr std::string_view kStoredComponents[] = {"VEVENT", "VTODO"};

bool IsServedMediaType(const ObjectRules& rules, const MESSAGECOMMANDPACK& command) {
  const auto type = command.Header("Content-Type");
  if (!type) return true;
  const std::string_view media = Trim(TerminateAtChar(*type, ';'));
  return media.empty() ||
         std::ranges::any_of(rules.MediaTypes, [&](std::string_view served) { return EqualsNoCase(media, served); });
}

/// A tab, and the line ends between content lines, are the only control bytes that a text may hold.
bool HoldsControlByte(std::string_view body) {
  return std::ranges::any_of(body, [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && c != '\t' && c != '\r' && c != '\n') || byte == 0x7F;
  });
}

/// The body holds exactly one block of the object, and nothing but blank lines around it.
bool IsOneObject(const ObjectRules& rules, std::string_view body) {
  const auto blocks = FindVSections(body, rules.Block);
  if (blocks.size() != 1) return false;
  return Trim(body.substr(0, blocks[0].Begin)).empty() && Trim(body.substr(blocks[0].End)).empty();
}

/// What one calendar holds at its top level.
struct CalendarContent {
  bool HasMethod = false;
  std::set<std::string, std::less<>> Kinds;
  std::set<std::string, std::less<>> UIDs;
};

CalendarContent ReadCalendarContent(std::string_view calendar) {
  CalendarContent content;
  std::string component;
  int depth = 0;
  for (const VContentLine& line : SplitVContentLines(calendar)) {
    const std::string name = ToUpper(Trim(line.Name));
    if (name == "BEGIN") {
      if (++depth == 2) component = ToUpper(Trim(line.Value));
      if (depth == 2 && component != "VTIMEZONE") content.Kinds.insert(component);
    } else if (name == "END") {
      --depth;
    } else if (depth == 1 && name == "METHOD") {
      content.HasMethod = true;
    } else if (depth == 2 && name == "UID" && component != "VTIMEZONE") {
      content.UIDs.insert(std::string(Trim(line.Value)));
    }
  }
  return content;
}

/// The condition that a calendar's content fails, if any.
std::optional<std::string_view> FailedCalendarCondition(std::string_view calendar) {
  const CalendarContent content = ReadCalendarContent(calendar);
  const bool stored_kinds_only = std::ranges::all_of(content.Kinds, [](std::string_view kind) {
    return std::ranges::find(kStoredComponents, kind) != std::end(kStoredComponents);
  });
  if (content.Kinds.empty() || !stored_kinds_only) return kCalendarRules.SupportedKinds;
  if (content.HasMethod || content.Kinds.size() > 1 || content.UIDs.size() > 1) return kCalendarRules.ValidResource;
  return std::nullopt;
}

HttpResponse Refusal(const MESSAGECOMMANDPACK& command, const ObjectRules& rules, std::string_view status,
                     std::string_view condition) {
  return DavErrorResponse(command, status, rules.Prefix, rules.Namespace, condition);
}

}  // namespace

std::optional<HttpResponse> RefuseUploadedObject(UploadedObject kind, const MESSAGECOMMANDPACK& command) {
  const ObjectRules& rules = kind == UploadedObject::Calendar ? kCalendarRules : kCardRules;
  const std::string_view body = command.Body;
  if (body.empty()) return std::nullopt;
  if (!IsServedMediaType(rules, command))
    return Refusal(command, rules, kHttpUnsupportedMediaType, rules.SupportedData);
  if (HoldsControlByte(body) || !IsOneObject(rules, body))
    return Refusal(command, rules, kHttpForbidden, rules.ValidData);
  if (kind == UploadedObject::Calendar) {
    if (const auto failed = FailedCalendarCondition(body)) return Refusal(command, rules, kHttpForbidden, *failed);
  }
  return std::nullopt;
}

}  // namespace ombrelin
