#include "protocols/activesync/items/mail_flags.h"

#include <utility>

#include "foundation/strings.h"
#include "protocols/activesync/items/property_writers.h"
#include "protocols/activesync/protocol_versions.h"
#include "store/index/flag_list.h"

namespace ombrelin {
namespace {

constexpr int kLastVerbTag = 11;  // Email2:LastVerbExecuted
constexpr std::string_view kDefaultFlagStatus = "2";

/// The flag's values that the row keeps as the device sent them: element, row property, tag when written.
struct FlagField {
  std::string_view Element;
  std::string_view Property;
  std::string_view Tag;
};

constexpr FlagField kFlagFields[] = {
    {"CompleteTime", "COMPLETETIME", "Email:CompleteTime"}, {"DateCompleted", "DATECOMPLETED", "Tasks:DateCompleted"},
    {"ReminderSet", "REMINDERSET", "Tasks:ReminderSet"},    {"UTCStartDate", "UTCSTARTDATE", "Tasks:UTCStartDate"},
    {"StartDate", "STARTDATE", "Tasks:StartDate"},          {"DueDate", "DUEDATE", "Tasks:DueDate"},
    {"UTCDueDate", "UTCDUEDATE", "Tasks:UTCDueDate"},
};

void AddChange(std::string& change, std::string_view token) {
  if (!change.empty()) change += ' ';
  change += token;
}

bool IsFollowUp(std::string_view type) {
  return type.empty() || ContainsNoCase(type, "Follow Up") || ContainsNoCase(type, "FollowUp");
}

AS_Writer FlagElement(const IndexItem& item, std::string_view flags) {
  AS_Writer xml;
  const auto scope = xml.Nest("Email:Flag");
  if (!ContainsNoCase(flags, "FLAGGED")) return xml;
  const std::string status = item.GetPropertyAsString("FLAGSTATE");
  xml.Element("Email:FlagStatus", status.empty() ? kDefaultFlagStatus : std::string_view(status));
  xml.Element("Email:FlagType", "Follow up");
  for (const FlagField& field : kFlagFields) AS_WriteProp(xml, field.Tag, item.GetPropertyAsString(field.Property));
  return xml;
}

}  // namespace

MailFlagState GetMailFlagState(const AS_HTTPRequest& request, const IndexItem& item) {
  MailFlagState state;
  const std::string flags = item.GetPropertyAsString("FLAGSTATUS");
  if (NamespaceIsSupported(request, AS_CodePage::Email2, kLastVerbTag)) {
    if (ContainsNoCase(flags, "$Forwarded")) {
      state.LastVerb = "3";
    } else if (ContainsNoCase(flags, "ANSWERED")) {
      state.LastVerb = "1";
    }
  }
  state.Read = ContainsNoCase(flags, "SEEN") || !state.LastVerb.empty();
  state.Flag = FlagElement(item, flags);
  return state;
}

void AS_WriteLastVerb(AS_Writer& xml, const MailFlagState& state, const IndexItem& item) {
  if (state.LastVerb.empty()) return;
  xml.Element("Email2:LastVerbExecuted", state.LastVerb);
  AS_WritePropDirectFromIndex(xml, item, "RECEIVED", "Email2:LastVerbExecutionTime", PropCode::DelimitedTime);
}

void AS_ProcessFlagNode(XmlNode data, IndexItem& item, std::string& change) {
  if (const std::optional<std::string> read = data.ChildText("Read")) {
    AddChange(change, *read == "1" ? "+SEEN" : "-SEEN");
  }
  const XmlNode flag = data.Child("Flag");
  if (!flag) return;
  for (const FlagField& field : kFlagFields) AS_SetPropDirectToIndex(field.Property, field.Element, flag, item);
  AS_SetPropDirectToIndex("FLAGSTATE", "FlagStatus", flag, item);
  AS_SetPropDirectToIndex("FLAGTYPE", "FlagType", flag, item);

  const std::optional<std::string> status = flag.ChildText("FlagStatus");
  if (!status) {
    AddChange(change, "-FLAGGED");
  } else if (IsFollowUp(flag.ChildText("FlagType").value_or(""))) {
    if (*status == "0") AddChange(change, "-FLAGGED");
    if (*status == "1" || *status == "2") AddChange(change, "+FLAGGED");
  }
}

bool ApplyFlagToIndexItem(IndexItem& item, std::string_view change) {
  std::string flags = item.GetPropertyAsString("FLAGSTATUS");
  if (change.empty() || !MergeItemFlagsWithNotifyFlags(flags, change)) return false;
  return item.SetNodeText("FLAGSTATUS", flags);
}

}  // namespace ombrelin
