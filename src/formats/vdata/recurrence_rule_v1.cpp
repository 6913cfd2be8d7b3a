/*
 * Reads vCalendar 1.0 recurrence rules into RRULETYPE records, and turns rule text from 1.0 into
 * 2.0 and back. All reading of 1.0 text starts with ReadTokens, which sorts the words of a rule by
 * their form. ParseRRuleDataAlt then fits the tokens into the few fields of the record, while
 * ConvertRRuleV1ToV2 writes 2.0 text straight from them and so keeps lists of days and numbers.
 * The way back goes through the record that ParseRRuleData fills, written out in the order
 * frequency, pattern, end.
 */
#include "formats/vdata/recurrence_rule_v1.h"

#include <algorithm>
#include <vector>

#include "foundation/dates.h"
#include "foundation/printf.h"
#include "foundation/strings.h"
#include "foundation/weekdays.h"

namespace ombrelin {
namespace {

using enum RecurrenceType;

constexpr int kMonthsPerYear = 12;
constexpr size_t kDateLength = 8;

struct PositionedDay {
  int Position = 0;  ///< 0 for a day that stands alone; -1 is the last.
  std::string Day;

  bool operator==(const PositionedDay&) const = default;
};

/// The tokens of a 1.0 rule, sorted by what they say.
struct RuleTokens {
  std::string Frequency;  ///< "D", "W", "MD", "MP", "YM" or "YD".
  int Interval = 1;
  std::vector<std::string> Numbers;  ///< Days of the month, months or days of the year.
  bool OnLastDay = false;
  int Position = 0;  ///< The last one given.
  std::vector<PositionedDay> Days;
  int Mask = 0;
  int Count = 0;
  std::string Until;

  /// "MP12" is how 1.0 says "yearly by position".
  bool IsYearlyByPosition() const { return Frequency == "MP" && Interval > 0 && Interval % kMonthsPerYear == 0; }

  /// "MP1 1+ MO TU WE TH FR" is how 1.0 says "the first weekday".
  bool CountsDaysTogether() const {
    // The days form one set only if each was given the same position. "1+ MO TU WE TH FR" passes;
    // "1+ MO 2+ TU WE TH FR" fails, because Monday has 1 while the last position is 2.
    return (Mask == kMondayToFridayMask || Mask == kEveryDayMask) && Position != 0 &&
           std::ranges::all_of(Days, [this](const PositionedDay& day) { return day.Position == Position; });
  }
};

/// The number of "2+" or "1-"; 0 for any other token.
int ReadPosition(std::string_view token) {
  // For an empty token the length wraps round to npos, which substr accepts, and the one-digit
  // test then rejects it. "12+" gives 0 too.
  const std::string_view digits = token.substr(0, token.size() - 1);
  if (digits.size() != 1 || !IsDigit(digits.front())) return 0;
  if (token.ends_with('-')) return -ToInt(digits);
  return token.ends_with('+') ? ToInt(digits) : 0;
}

// Keeps the order of first appearance, in which DayParts later writes the days.
template <typename T>
void AddOnce(std::vector<T>& values, T value) {
  if (std::ranges::find(values, value) == values.end()) values.push_back(std::move(value));
}

// "MP1 2+ TU #3" gives frequency "MP", interval 1, position 2, the day TU and count 3. A head
// without digits keeps the interval 1, and tokens that fit no branch are dropped.
RuleTokens ReadTokens(std::string_view text) {
  const std::string upper = ToUpper(Trim(text));
  const std::string_view head = TerminateAtChar(upper, ' ');
  const size_t digits = std::min(head.find_first_of("0123456789"), head.size());
  RuleTokens rule{.Frequency = std::string(head.substr(0, digits))};
  if (digits < head.size()) rule.Interval = ToInt(head.substr(digits));

  std::vector<int> positions;  // those that the next weekdays take
  bool after_weekday = false;
  for (const std::string_view token : SplitDelimitedString(std::string_view(upper).substr(head.size()), ' ')) {
    if (IsVCalDayOfWeek(token)) {
      rule.Mask |= GetDOWMaskFromVCalDays(token);
      if (positions.empty()) AddOnce(rule.Days, {0, std::string(token)});
      // Every pending position applies to the weekday: "1+ 3+ MO" gives both 1 MO and 3 MO.
      for (const int position : positions) AddOnce(rule.Days, {position, std::string(token)});
      after_weekday = true;
    } else if (token.starts_with('#')) {
      // "#0" leaves the count at 0, which the callers take as no count.
      rule.Count = ToInt(token.substr(1));
    } else if (token.size() >= kDateLength && ConvertVCALTimetoFILETIME(token)) {
      // Tested before the plain numbers, since a date of eight digits would otherwise pass for
      // one.
      rule.Until = token;
    } else if (IsNumericString(token)) {
      rule.Numbers.emplace_back(token);
    } else if (rule.Frequency == "MP" && ReadPosition(token) != 0) {
      // A position after a weekday opens a new group. In "1+ MO 3+ TU" the 1 is dropped here, or
      // Tuesday would get both positions.
      if (std::exchange(after_weekday, false)) positions.clear();
      // "5+" and "1-" both end up as -1, so the rest of the code knows one form of "the last".
      rule.Position = ReadPosition(token) == kLastInstance ? -1 : ReadPosition(token);
      AddOnce(positions, rule.Position);
    } else if (token == "LD" || token == "1-") {
      // With "MP" a "1-" was already taken as a position above; for the other frequencies it means
      // the last day.
      rule.OnLastDay = true;
    }
  }
  return rule;
}

// Takes whole months off the day until the rest fits into one. Day 60 of 2001 goes 60 - 31 = 29,
// 29 - 28 = 1, so it is March 1; in a leap year it is February 29. A day of 0 or beyond the year's
// end leaves both fields as they were.
void SetDayOfYear(RRULETYPE& rule, int day, int year) {
  for (int month = 1; month <= kMonthsPerYear && day > 0; day -= DaysInMonth(year, month++)) {
    if (day > DaysInMonth(year, month)) continue;
    rule.MonthOfYear = month;
    rule.DayOfMonth = day;
  }
}

// "D" has no branch: it keeps the default type Daily, as does an unknown frequency.
RRULETYPE PatternOf(const RuleTokens& tokens, int start_year) {
  RRULETYPE rule{.Interval = tokens.Interval};
  const int last_number = tokens.Numbers.empty() ? 0 : ToInt(tokens.Numbers.back());
  if (tokens.Frequency == "W") {
    rule.Type = Weekly;
    rule.DayOfWeekMask = tokens.Mask;
  } else if (tokens.Frequency == "MD") {
    rule.Type = Monthly;
    if (!tokens.Numbers.empty()) rule.DayOfMonth = ToInt(tokens.Numbers.front());
  } else if (tokens.Frequency == "MP") {
    rule.Type = tokens.IsYearlyByPosition() ? Yearly : MonthlyNth;
    // The interval was counted in months: "MP24" is every 2 years.
    if (rule.Type == Yearly) rule.Interval /= kMonthsPerYear;
    rule.Instance = tokens.Position;
    // The record has room for one position, so the last day goes with the last position. Only a
    // set that is counted together keeps its whole mask.
    if (!tokens.Days.empty()) rule.DayOfWeekMask = GetDOWMaskFromVCalDays(tokens.Days.back().Day);
    if (tokens.CountsDaysTogether()) rule.DayOfWeekMask = tokens.Mask;
  } else if (tokens.Frequency == "YM") {
    rule.Type = Yearly;
    rule.MonthOfYear = last_number;
  } else if (tokens.Frequency == "YD") {
    rule.Type = Yearly;
    SetDayOfYear(rule, last_number, start_year);
  }
  return rule;
}

/// A part of a 2.0 rule with its ";"; nothing for an empty value.
std::string Part(std::string_view name, std::string_view value) {
  return value.empty() ? "" : Concat(name, "=", value, ";");
}

// "1+ MO 2+ TU" gives "BYDAY=+1MO,+2TU;". A set that is counted together gives
// "BYDAY=MO,TU,WE,TH,FR;BYSETPOS=1;" instead, as "+1MO,+1TU" would mean the first of each day.
std::string DayParts(const RuleTokens& tokens) {
  if (tokens.CountsDaysTogether()) {
    return Part("BYDAY", GetVCalDaysOfWeekFromMask(tokens.Mask)) + Part("BYSETPOS", std::to_string(tokens.Position));
  }
  std::vector<std::string> days;
  days.reserve(tokens.Days.size());
  for (const auto& [position, day] : tokens.Days) days.push_back(position == 0 ? day : Printf("%+d%s", position, day));
  return Part("BYDAY", stringVectorJoin(days, ","));
}

// The 1.0 grammar has no frequency without its interval: devices refuse "W MO #6".
std::string FrequencyToken(const RRULETYPE& rule) {
  // The interval 0 of a weekly rule written as "daily, Monday to Friday" becomes 1 here.
  const int interval = std::max(rule.Interval, 1);
  if (rule.Type == YearlyNth) return Printf("MP%d", int64_t{interval} * kMonthsPerYear);
  if (rule.Type == Yearly) return Printf("YM%d", interval);
  // The letters stand at the enum values 0 to 3, so the yearly types, 5 and 6, must have returned
  // before this lookup.
  constexpr std::string_view kLetters[] = {"D", "W", "MD", "MP"};
  const std::string_view letters = kLetters[static_cast<int>(rule.Type)];
  return Printf("%s%d", letters, interval);
}

// Writes the position ahead of the weekdays, because ReadTokens applies a position only to the
// days after it.
std::string PatternTokens(const RRULETYPE& rule) {
  std::string tokens;
  // Both 5 and -1 are written as "5+"; other negative positions keep their distance from the end,
  // so -2 is "2-".
  if (rule.Instance > 0 || rule.Instance == -1) {
    tokens += Printf(" %d+", rule.Instance == -1 ? kLastInstance : rule.Instance);
  } else if (rule.Instance < 0) {
    // Negated in 64 bits, since the lowest int has no positive counterpart.
    tokens += Printf(" %d-", -int64_t{rule.Instance});
  }
  const int number = rule.Type == Yearly ? rule.MonthOfYear : rule.DayOfMonth;
  if (number != 0) tokens += number > 0 ? Printf(" %d", number) : Printf(" %d-", -int64_t{number});
  if (rule.DayOfWeekMask != 0)
    tokens += " " + ReplaceCharacter(GetVCalDaysOfWeekFromMask(rule.DayOfWeekMask), ',', ' ');
  return tokens;
}

}  // namespace

RRULETYPE ParseRRuleDataAlt(std::string_view text, const std::optional<SystemTime>& start, std::string_view offset) {
  // Stands in for the year when there is no start, so that a day of the year is counted without
  // February 29.
  constexpr int kCommonYear = 2001;
  const RuleTokens tokens = ReadTokens(text);
  RRULETYPE rule = PatternOf(tokens, start ? start->Year : kCommonYear);
  rule.Occurrences = tokens.Count;
  rule.HasEnd = tokens.Count > 0 || !tokens.Until.empty();
  if (rule.HasEnd) {
    // A rule with both ends keeps its count and takes the end date from its own date.
    const std::string end = tokens.Until.empty() ? "45010101T000000Z" : tokens.Until;
    rule.EndDate = ConvertVCALTimetoFILETIME(end, offset).value_or(FileTime{});
  }
  // Must come last, as it settles the type from the fields set above.
  NormaliseRRule(rule, start);
  return rule;
}

RRULETYPE ParseAnyRRule(std::string_view text, const std::optional<SystemTime>& start, std::string_view offset) {
  return ContainsNoCase(text, "FREQ=") ? ParseRRuleData(text, start, offset) : ParseRRuleDataAlt(text, start, offset);
}

// "W1 MO WE #5" becomes "FREQ=WEEKLY;INTERVAL=1;COUNT=5;BYDAY=MO,WE;WKST=SU".
std::string ConvertRRuleV1ToV2(std::string_view text, int start_month) {
  const RuleTokens tokens = ReadTokens(text);
  const std::string interval = Part("INTERVAL", std::to_string(tokens.Interval));
  // A 2.0 rule may have only one end, so a count suppresses the date. With neither, Part gives
  // nothing and the rule runs on.
  const std::string end = tokens.Count > 0 ? Part("COUNT", std::to_string(tokens.Count)) : Part("UNTIL", tokens.Until);
  const std::string numbers = stringVectorJoin(tokens.Numbers, ",");

  std::string rule;
  if (tokens.Frequency == "D") {
    rule = Concat("FREQ=DAILY;", interval, end);
  } else if (tokens.Frequency == "W") {
    rule = Concat("FREQ=WEEKLY;", interval, end, DayParts(tokens));
  } else if (tokens.Frequency == "MD") {
    const std::string days = numbers.empty() && tokens.OnLastDay ? "-1" : numbers;
    rule = Concat("FREQ=MONTHLY;", interval, Part("BYMONTHDAY", days), end);
  } else if (tokens.IsYearlyByPosition() && tokens.Interval == kMonthsPerYear) {
    // Without its month, the position would count through the whole year.
    const std::string month = start_month > 0 && !tokens.Days.empty() ? std::to_string(start_month) : "";
    // "MP12 1+ SU #0" with start month 4 gives "FREQ=YEARLY;BYDAY=+1SU;BYMONTH=4;WKST=SU". Longer
    // intervals such as "MP24" take the monthly branch below with INTERVAL=24.
    rule = Concat("FREQ=YEARLY;", end, DayParts(tokens), Part("BYMONTH", month));
  } else if (tokens.Frequency == "MP") {
    rule = Concat("FREQ=MONTHLY;", interval, end, DayParts(tokens));
  } else if (tokens.Frequency == "YM" || tokens.Frequency == "YD") {
    rule = Concat("FREQ=YEARLY;", interval, end, Part(tokens.Frequency == "YM" ? "BYMONTH" : "BYYEARDAY", numbers));
  } else {
    return std::string(text);
  }
  return rule + "WKST=SU";
}

std::string ConvertRRuleV2ToV1(std::string_view text) {
  if (!ContainsNoCase(text, "FREQ=")) return std::string(text);
  const RRULETYPE rule = ParseRRuleData(text);
  const auto until = ReturnSubString(text, "UNTIL=", ";", Case::Insensitive);
  // The end date is copied as text, not rebuilt from the record, so it keeps its spelling. A rule
  // without an end gets "#0".
  const std::string end = rule.Occurrences > 0 ? Printf("#%d", rule.Occurrences) : std::string(until.value_or("#0"));
  return Concat(FrequencyToken(rule), PatternTokens(rule), " ", end);
}

}  // namespace ombrelin
