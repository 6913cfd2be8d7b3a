/*
 * Translates MAPI property names into the keys, types and locations under which appointments and
 * tasks store them. Two tables hold what belongs to one kind of item, and a third holds what both
 * share. Each public lookup passes its own table to one helper, which turns to the shared table
 * when the first has no entry. The tables are compile-time constants, so a lookup changes no
 * state.
 */
#include "store/items/calendar/calendar_names.h"

#include <span>

#include "store/index/item_properties.h"

namespace ombrelin {
namespace {

using enum PropertyType;

// The value is Text in the row and an Integer as a property. Number, Flag and Date leave the
// location at its default, unlike InFile.
constexpr TQ_PROPMAP Number(std::string_view row_name) { return {row_name, Integer, Text}; }
constexpr TQ_PROPMAP Flag(std::string_view row_name) { return {row_name, Boolean, Text}; }
constexpr TQ_PROPMAP Date(std::string_view row_name) { return {row_name, Time, UnixTimeText}; }
constexpr TQ_PROPMAP InFile(std::string_view name) { return {name, LongText, LongText, PropertyLocation::File}; }

// PR_BNP_vCalendar and PR_BNP_vCalendar_UNICODE both read VCALENDAR from the item's file and
// differ only in type, LongText against DecodedCalendar. An entry added here becomes visible to
// appointments and tasks alike.
constexpr NamedProperty kSharedProperties[] = {
    {"PR_SUBJECT", {"SUBJECT"}},
    {"PR_SENSITIVITY", Number("SENSITIVITY")},
    {"PR_SENT_REPRESENTING_NAME", {"SENDERNAME"}},
    {"PR_SENT_REPRESENTING_EMAIL_ADDRESS", {"SENDERADDRESS"}},
    {"PR_BNP_AppointmentUID", {"APPOINTMENTUID"}},
    {"PR_BNP_IsRecurring", Number("ISRECURRING")},
    {"PR_BNP_RecurrenceType", Number("RECURRENCETYPE")},
    {"PR_BNP_RecurrenceState", Number("RECURRENCESTATE")},
    {"PR_BNP_RecurrenceInstance", Number("RECURRENCEINSTANCE")},
    {"PR_BNP_RecurrenceInterval", Number("RECURRENCEINTERVAL")},
    {"PR_BNP_Occurrences", Number("OCCURRENCES")},
    {"PR_BNP_PatternStartDate", Date("PATTERNSTARTDATE")},
    {"PR_BNP_PatternEndDate", Date("PATTERNENDDATE")},
    {"PR_BNP_NoEndDate", Number("NOENDDATE")},
    {"PR_BNP_RecurrenceDayOfMonth", Number("RECURRENCEDAYOFMONTH")},
    {"PR_BNP_RecurrenceDayOfWeekMask", Number("RECURRENCEDAYOFWEEKMASK")},
    {"PR_BNP_RecurrenceMonthOfYear", Number("RECURRENCEMONTHOFYEAR")},
    {"PR_BODY", InFile("BODY")},
    {"PR_BNP_vCalendar", InFile("VCALENDAR")},
    {"PR_BNP_vCalendar_UNICODE", {"VCALENDAR", DecodedCalendar, Text, PropertyLocation::File}},
};

// Several names may lead to one key: PR_START_DATE and PR_BNP_Start both give STARTIME, and
// PR_ATTENDEES and PR_ATTENDEE both give ATTENDEES. Change the key or type of such a pair
// together, or the two names will disagree about the same value.
constexpr NamedProperty kAppointmentProperties[] = {
    {"PR_START_DATE_TIMEZONE_NAME", {"TZSTART"}},
    {"PR_START_DATE", Date("STARTIME")},
    {"PR_BNP_Start", Date("STARTIME")},
    {"PR_END_DATE", Date("FINISHTIME")},
    {"PR_BNP_End", Date("FINISHTIME")},
    {"PR_LOCATION", {"LOCATION"}},
    {"PR_BNP_AllDayEvent", Flag("ALLDAYEVENT")},
    {"PR_BNP_ReminderSet", Number("REMINDERSET")},
    {"PR_BNP_ReminderMinutesBeforeStart", Number("REMINDERMINUTESBEFORESTART")},
    {"PR_BNP_Importance", Number("IMPORTANCE")},
    {"PR_BNP_BusyStatus", Number("BUSYSTATUS")},
    {"PR_BNP_MeetingStatus", Number("MEETINGSTATUS")},
    {"PR_BNP_X-EPOCAGENDAENTRYTYPE", {"X-EPOCAGENDAENTRYTYPE"}},
    {"PR_ATTENDEES", {"ATTENDEES"}},
    {"PR_ATTENDEE", {"ATTENDEES"}},
    {"PR_OPTIONAL_ATTENDEES", {"OPTIONALATTENDEES"}},
    {"PR_RESOURCES", {"RESOURCES"}},
    {"PR_CLASS", {"CLASS"}},
    {"PR_BNP_ExDate", {"EXDATE"}},
    {"PR_BNP_ExRule", {"EXRULE"}},
    {"PR_BODY_HTML", InFile("BODY_HTML")},
};

// Importance is PR_IMPORTANCE here but PR_BNP_Importance for appointments, though both use the key
// IMPORTANCE, so neither name works for the other kind.
constexpr NamedProperty kTaskProperties[] = {
    {"PR_IMPORTANCE", Number("IMPORTANCE")},
    {"PR_MESSAGE_SIZE", Number("SIZE")},
    {"PR_BNP_Status", Number("STATUS")},
    {"PR_BNP_StartDate", Date("STARTDATE")},
    {"PR_BNP_DueDate", Date("DUEDATE")},
    {"PR_BNP_StartDateBias", Number("STARTDATEBIAS")},
    {"PR_BNP_DueDateBias", Number("DUEDATEBIAS")},
    {"PR_BNP_CompleteDate", Date("COMPLETEDATE")},
    {"PR_BNP_Mileage", {"MILEAGE"}},
    {"PR_BNP_Companies", {"COMPANY"}},
    {"PR_BNP_BillingInformation", {"BILLING"}},
    {"PR_BNP_PercentComplete", {"PERCCOMP", Double, Text}},
    {"PR_BNP_Complete", Flag("COMPLETE")},
    {"PR_BNP_TotalWork", Number("TOTALWORK")},
    {"PR_BNP_ActualWork", Number("ACTUALWORK")},
    {"PR_TQ_NumAttachments", Number("ATTACHMENTS")},
    {"PR_TQ_ReadStatus", Number("READ")},
};

// The item's own table comes first, so an entry there would hide a shared one of the same name. At
// present no name stands in both.
std::optional<TQ_PROPMAP> FindOwnOrShared(std::span<const NamedProperty> own, std::string_view name) {
  const auto map = FindPropertyMapping(own, name);
  return map ? map : FindPropertyMapping(kSharedProperties, name);
}

}  // namespace

// For example, PR_SUBJECT is not in the appointment table and is found in the shared one as
// SUBJECT, while PR_BNP_DueDate is in neither and gives nothing.
std::optional<TQ_PROPMAP> MAPIPropNameToCALPropName(std::string_view name) {
  return FindOwnOrShared(kAppointmentProperties, name);
}

std::optional<TQ_PROPMAP> MAPIPropNameToTaskPropName(std::string_view name) {
  return FindOwnOrShared(kTaskProperties, name);
}

}  // namespace ombrelin
