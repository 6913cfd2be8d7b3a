/*
 * Turns a request record into one line of words separated by blanks and sends it to the W3C file,
 * the debug log or the debugger. The table kFields defines the columns, and FileHeader and
 * TransactionLine both walk the list that EnabledFields picked from it, so headings and words
 * agree. LogFile calls FileHeader at each opening, and GetW3CLogFileName to learn when a new file
 * is due. Lines reach the file only between W3COpenLogFile and W3CCloseLogFile.
 */
#include "http/logs/w3c_log.h"

#include <algorithm>
#include <vector>

#include "foundation/dates.h"
#include "foundation/debug_log.h"
#include "foundation/printf.h"
#include "foundation/settings.h"
#include "foundation/strings.h"
#include "http/logs/log_file.h"
#include "http/logs/log_text.h"
#include "http/request_record.h"
#include "platform/process.h"

namespace ombrelin {
namespace {

constexpr std::string_view kW3CKey = "Services\\HTTPMail\\Logging\\W3C";
constexpr size_t kMaxFieldLength = 512;
constexpr size_t kMaxFileNameLength = 63;

enum class W3CTarget { None = 0, File = 1, DebugLog = 2, Debugger = 3 };
enum class Rollover { Hourly = 0, Daily = 1, Weekly = 2, Monthly = 3, Never = 4, AlsoNever = 5 };

W3CTarget GetW3CLoggingEnabled() {
  // A missing value means 2, so lines go to the debug log unless the setting says otherwise.
  return static_cast<W3CTarget>(GetRegistryWord(kHttpServiceKey, "W3C Logging Enabled").value_or(2));
}

Rollover GetW3CLoggingRolloverFrequency() {
  return static_cast<Rollover>(GetRegistryWord(kHttpServiceKey, "W3C Logging Rollover Frequency").value_or(0));
}

// Holds a reference, so it must not outlive the record it was built from. The time is taken once
// for the whole line, so the date and time columns cannot fall on different sides of midnight.
struct Transaction {
  const MESSAGECOMMANDPACK& Record;
  SystemTime Time;
};

// Name is the heading in the file, and Switch is the registry value that turns the column on or
// off. They can differ: "cs-uristem" is switched by "cs-uri-stem".
struct Field {
  std::string_view Name;
  std::string_view Switch;
  std::string (*Value)(const Transaction&);
};

// The order of the entries is the order of the columns in the header and in every line.
constexpr Field kFields[] = {
    {"date", "date", [](auto& t) { return Printf("%02d-%02d-%02d", t.Time.Year % 100, t.Time.Month, t.Time.Day); }},
    {"time", "time", [](auto& t) { return Printf("%02d:%02d:%02d", t.Time.Hour, t.Time.Minute, t.Time.Second); }},
    {"c-ip", "c-ip", [](auto& t) { return t.Record.ClientAddress; }},
    {"agent", "agent", [](auto& t) { return t.Record.ServiceTag; }},
    {"account", "account", [](auto& t) { return t.Record.Postoffice; }},
    {"s-ip", "s-ip", [](auto& t) { return t.Record.ServerAddress; }},
    {"s-port", "s-port", [](auto& t) { return std::to_string(t.Record.ConnectionId); }},
    {"cs-method", "cs-method", [](auto& t) { return std::string(CrackRequestVerb(t.Record.Headers).Verb); }},
    {"cs-uristem", "cs-uri-stem", [](auto& t) { return WithoutCredentials(t.Record.Headers); }},
    {"cs-uriquery", "cs-uri-query", [](auto& t) { return t.Record.QueryText; }},
    {"s-computername", "s-computername", [](auto& t) { return t.Record.ServerName; }},
    {"sc-bytes", "sc-bytes", [](auto& t) { return std::to_string(t.Record.BytesSent); }},
    {"cs-bytes", "cs-bytes", [](auto& t) { return std::to_string(t.Record.BytesReceived); }},
    {"time-taken", "time-taken", [](auto& t) { return std::to_string(TickCount() - t.Record.StartClock); }},
};

// Kept, so that every line has the fields that its file's header announced.
KeptSetting<std::vector<const Field*>> EnabledFields([] {
  std::vector<const Field*> fields;
  for (const Field& field : kFields) {
    // A column whose value is missing is on; any number other than 1 turns it off.
    if (GetRegistryWord(kW3CKey, field.Switch).value_or(1) == 1) fields.push_back(&field);
  }
  return fields;
});

std::string FileHeader() {
  std::vector<std::string_view> names;
  for (const Field* field : EnabledFields()) names.push_back(field->Name);
  return Printf("#Software: Tessaroute HTTP Server\n#Version: 1.0\n#Date: %s\n#Fields: %s\n", GetTime(),
                stringVectorJoin(names, " "));
}

LogFile& W3CFile() {
  static auto& file =
      *new LogFile({.DirectorySetting = "W3C Logging Directory", .FileName = GetW3CLogFileName, .Opening = FileHeader});
  return file;
}

// Keeps a value to one word, so that blanks separate columns only: an empty value becomes "-" and
// "a b" becomes "a+b". What goes beyond 512 characters is cut.
std::string AsOneWord(std::string text) {
  if (text.empty()) return "-";
  text.resize(std::min(text.size(), kMaxFieldLength));
  std::ranges::replace_if(
      text, [](char c) { return c == ' ' || IsControl(c); }, '+');
  return text;
}

std::string TransactionLine(const MESSAGECOMMANDPACK& record) {
  const Transaction transaction{record, ToSystemTime(ToLocalTime(Now()))};
  std::vector<std::string> words;
  // The headers lose their logins in Value, before AsOneWord cuts them. The other way round, a cut
  // ahead of the "@" in a URL would leave a login that is no longer recognised as one.
  for (const Field* field : EnabledFields()) words.push_back(AsOneWord(field->Value(transaction)));
  return stringVectorJoin(words, " ") + "\n";
}

/// Weeks begin on Monday; the days before a year's first Monday are its week 0.
int WeekOfYear(FileTime local_time) {
  const SystemTime day = ToSystemTime(local_time);
  const FileTime new_year = ToFileTime({.Year = day.Year, .Month = 1, .Day = 1}).value_or(local_time);
  const auto days_since_new_year = static_cast<int>(FileTime_DiffInSecs(new_year, local_time) / kSecondsPerDay);
  // Moves the start of the week from Sunday to Monday: Sunday, 0, becomes 6 and Monday, 1, becomes
  // 0.
  const int days_since_monday = (day.DayOfWeek + 6) % 7;
  // In a year that begins on a Wednesday, 1 January gives (0 + 7 - 2) / 7 = 0, and the first
  // Monday, 6 January, gives (5 + 7 - 0) / 7 = 1.
  return (days_since_new_year + 7 - days_since_monday) / 7;
}

// LogFile starts a new file when this name changes, so the parts of the name set the rollover. On
// 5 March of a year ending in 24, at 14 hours, hourly gives "ex24030514.log", daily "ex240305.log"
// and monthly "ex2403.log"; week 10 gives "ex240310.log". The weekly name holds the month too, so
// it also changes when a month begins within a week.
std::string UntaggedFileName() {
  const FileTime local_time = ToLocalTime(Now());
  const SystemTime now = ToSystemTime(local_time);
  const std::string month = Printf("ex%02d%02d", now.Year % 100, now.Month);
  switch (GetW3CLoggingRolloverFrequency()) {
    case Rollover::Daily:
      return Printf("%s%02d.log", month, now.Day);
    case Rollover::Weekly:
      return Printf("%s%02d.log", month, WeekOfYear(local_time));
    case Rollover::Monthly:
      return month + ".log";
    case Rollover::Never:
    case Rollover::AlsoNever:
      return "extend#.log";
    // Hourly rollover, 0, arrives here, and so does any number outside the enumeration.
    default:
      return Printf("%s%02d%02d.log", month, now.Day, now.Hour);
  }
}

}  // namespace

void W3CLogTransaction(const MESSAGECOMMANDPACK& record) {
  // The line is built inside the chosen case, so no field is computed when the log is off.
  switch (GetW3CLoggingEnabled()) {
    case W3CTarget::File:
      return W3CFile().Write(TransactionLine(record), LogSizeLimit::Applies);
    case W3CTarget::DebugLog:
      return DebugMessage(TransactionLine(record));
    case W3CTarget::Debugger:
      return WriteDebugger(TransactionLine(record));
    case W3CTarget::None:
      return;
  }
}

void W3COpenLogFile() {
  // Start runs for every target, so that the file can be chosen later; the first line sent to it
  // then opens it.
  W3CFile().Start();
  if (GetW3CLoggingEnabled() == W3CTarget::File) W3CFile().Open();
}

void W3CCloseLogFile() { W3CFile().Stop(); }

std::string GetW3CLogFileName() { return (LogProcessTag() + UntaggedFileName()).substr(0, kMaxFileNameLength); }

}  // namespace ombrelin
