/*
 * Parses the filters of calendar and address book queries and tests single items against them.
 * DAVQuery_Parse and CardQuery_Parse walk the XML into nested filter structs; the first refusal
 * ends the parse, and QueryRefusalResponse turns it into an HTTP answer. A FilterSubject splits
 * one item's text into lines and a tree of blocks when it is built, and its Passes methods then
 * descend from component to property to parameter. Both halves rely on the same folding of case:
 * the wanted text is folded while parsing, the item's value while matching.
 */
#include "protocols/dav/framework/query_filter.h"

#include <algorithm>
#include <charconv>

#include "formats/vdata/property_encoding.h"
#include "foundation/dates.h"
#include "foundation/strings.h"
#include "platform/ascii.h"
#include "platform/code_pages.h"
#include "protocols/dav/framework/methods.h"
#include "protocols/dav/properties/dav_namespaces.h"
#include "store/items/calendar/event_times.h"
#include "store/items/contacts/vcard_fields.h"

namespace ombrelin {
namespace {

// The text of a refusal is the name of the condition element that QueryRefusalResponse puts in a
// 403.
constexpr FilterRefusal kUnsupportedFilter{"supported-filter"};
const TQ_VCAL_TZ kNoZone{};
constexpr FilterRefusal kUnsupportedCollation{"supported-collation"};
constexpr FilterRefusal kInvalidFilter{"valid-filter"};

/// What one protocol's filters may hold.
struct FilterRules {
  std::string_view Namespace;
  Collation DefaultCollation;
  bool KnowsUnicodeCasemap;
  // Also tells the two protocols apart in ParsePropFilter: where it is set, the "test" attribute
  // is not read and a prop-filter takes at most one text-match.
  bool HasTimeRanges;
};

// Calendar queries fall back to the ASCII casemap and refuse the Unicode one; card queries use the
// Unicode one by default and have no time-range.
constexpr FilterRules kCalendarRules{kCalDAVNamespace, Collation::AsciiCasemap, false, true};
constexpr FilterRules kCardRules{kCardDAVNamespace, Collation::UnicodeCasemap, true, false};

/// The components whose time-range the tables of calendar-query define.
constexpr std::string_view kTimedComponents[] = {"VEVENT", "VTODO", "VJOURNAL", "VFREEBUSY", "VALARM"};

bool IsTimedComponent(std::string_view name) {
  return std::ranges::any_of(kTimedComponents, [&](std::string_view timed) { return EqualsNoCase(name, timed); });
}

// Both sides of a comparison must go through here with the same collation. Under the ASCII casemap
// "Lunch" and "LUNCH" both become "LUNCH"; under Octet they stay different.
std::string InCollation(std::string_view text, Collation collation) {
  switch (collation) {
    case Collation::AsciiCasemap:
      return ToUpper(text);
    case Collation::UnicodeCasemap:
      return UnicodeCasemap(text);
    case Collation::Octet:
      break;
  }
  return std::string(text);
}

/// A node of the filter: an element of the protocol's namespace.
bool IsFilterElement(XmlNode node, const FilterRules& rules, std::string_view name) {
  // The prefix is resolved first, so a client may choose any prefix. An element with the right
  // name in another namespace does not count and reaches the caller's branch for unknown elements.
  return node.LocalName() == name && ResolvePrefixToNamespace(node) == rules.Namespace;
}

/// "yes" or "no", and the default where it is missing; nothing for another value.
std::optional<bool> YesNo(XmlNode node, std::string_view attribute) {
  const auto value = node.Attribute(attribute);
  if (!value || EqualsNoCase(*value, "no")) return false;
  if (EqualsNoCase(*value, "yes")) return true;
  return std::nullopt;
}

/// test="anyof" (the default) or "allof".
std::optional<bool> AllOfTest(XmlNode node) {
  const auto value = node.Attribute("test");
  if (!value || EqualsNoCase(*value, "anyof")) return false;
  if (EqualsNoCase(*value, "allof")) return true;
  return std::nullopt;
}

std::optional<FilterRefusal> DAVQuery_SetTextMatchCriteria(XmlNode node, const FilterRules& rules, TextMatch& match) {
  // The default is set first and replaced only by a known collation that the protocol allows.
  // Compare must be final before the text is folded at the end.
  match.Compare = rules.DefaultCollation;
  if (const auto collation = node.Attribute("collation")) {
    const auto* known =
        std::ranges::find_if(kCollations, [&](const auto& entry) { return EqualsNoCase(*collation, entry.first); });
    if (known == std::end(kCollations) || (known->second == Collation::UnicodeCasemap && !rules.KnowsUnicodeCasemap))
      return kUnsupportedCollation;
    match.Compare = known->second;
  }
  if (const auto type = node.Attribute("match-type")) {
    static constexpr std::pair<std::string_view, MatchType> kTypes[] = {{"equals", MatchType::Equals},
                                                                        {"contains", MatchType::Contains},
                                                                        {"starts-with", MatchType::StartsWith},
                                                                        {"ends-with", MatchType::EndsWith}};
    const auto* known =
        std::ranges::find_if(kTypes, [&](const auto& entry) { return EqualsNoCase(*type, entry.first); });
    if (known == std::end(kTypes)) return kUnsupportedFilter;
    match.Match = known->second;
  }
  const auto negate = YesNo(node, "negate-condition");
  if (!negate) return kInvalidFilter;
  match.Negate = *negate;
  if (node.FirstChild()) return kInvalidFilter;
  // Folding the wanted text here means that TextMatches only has to fold the value of each line.
  match.Text = InCollation(Trim(node.Text()), match.Compare);  // the blanks of a pretty-printed body are no text
  return std::nullopt;
}

std::optional<FilterRefusal> DAVQuery_SetDateRangeCriteria(XmlNode node, std::optional<TimeRange>& range) {
  TimeRange parsed;
  // Runs the same steps for both attributes through a pointer to the member to fill. One missing
  // bound leaves the range open on that side; a bound that does not parse refuses the filter, and
  // so does a range with neither.
  for (const auto& [name, end] : {std::pair{"start", &TimeRange::Start}, std::pair{"end", &TimeRange::End}}) {
    const auto value = node.Attribute(name);
    if (!value) continue;
    const auto time = ConvertVCALTimetoFILETIME(Trim(*value));
    if (!time) return kInvalidFilter;
    parsed.*end = time;
  }
  if (!parsed.Start && !parsed.End) return kInvalidFilter;
  if (range) return kInvalidFilter;  // one to a filter
  range = parsed;
  return std::nullopt;
}

std::optional<std::string> RequiredName(XmlNode node) {
  const auto name = node.Attribute("name");
  if (!name || Trim(*name).empty()) return std::nullopt;
  return std::string(Trim(*name));
}

std::optional<FilterRefusal> ParseParamFilter(XmlNode node, const FilterRules& rules, ParamFilter& filter) {
  const auto name = RequiredName(node);
  if (!name) return kInvalidFilter;
  filter.Name = *name;
  for (XmlNode child = node.FirstChild(); child; child = child.NextSibling()) {
    // "is-not-defined" and "text-match" exclude each other in either order, and a second
    // "text-match" is refused too. Without children the filter only asks that the parameter be
    // there.
    if (IsFilterElement(child, rules, "is-not-defined") && !filter.Match) {
      filter.IsNotDefined = true;
    } else if (IsFilterElement(child, rules, "text-match") && !filter.Match && !filter.IsNotDefined) {
      TextMatch match;
      if (auto refused = DAVQuery_SetTextMatchCriteria(child, rules, match)) return refused;
      filter.Match = std::move(match);
    } else {
      return kUnsupportedFilter;
    }
  }
  return std::nullopt;
}

std::optional<FilterRefusal> ParsePropFilter(XmlNode node, const FilterRules& rules, PropFilter& filter) {
  const auto name = RequiredName(node);
  // For a calendar the tests of a prop-filter must all hold. For a card the "test" attribute
  // decides, and a value other than "anyof" or "allof" refuses the filter.
  const auto all_of = rules.HasTimeRanges ? std::optional(true) : AllOfTest(node);
  if (!name || !all_of) return kInvalidFilter;
  filter.Name = *name;
  filter.AllOf = *all_of;
  for (XmlNode child = node.FirstChild(); child; child = child.NextSibling()) {
    // Worked out anew for each child, so "is-not-defined" is refused after any test, and the next
    // branch refuses any test after it.
    const bool tested = filter.Range || !filter.Matches.empty() || !filter.Params.empty();
    if (IsFilterElement(child, rules, "is-not-defined")) {
      if (tested) return kInvalidFilter;
      filter.IsNotDefined = true;
    } else if (filter.IsNotDefined) {
      return kInvalidFilter;
    } else if (IsFilterElement(child, rules, "time-range") && rules.HasTimeRanges) {
      if (!filter.Matches.empty()) return kInvalidFilter;
      if (auto refused = DAVQuery_SetDateRangeCriteria(child, filter.Range)) return refused;
    } else if (IsFilterElement(child, rules, "text-match")) {
      // A calendar's prop-filter holds one text-match or one time-range; a card's any number of text-matches.
      if (rules.HasTimeRanges && (filter.Range || !filter.Matches.empty())) return kInvalidFilter;
      TextMatch match;
      if (auto refused = DAVQuery_SetTextMatchCriteria(child, rules, match)) return refused;
      filter.Matches.push_back(std::move(match));
    } else if (IsFilterElement(child, rules, "param-filter")) {
      ParamFilter param;
      if (auto refused = ParseParamFilter(child, rules, param)) return refused;
      filter.Params.push_back(std::move(param));
    } else {
      return kUnsupportedFilter;
    }
  }
  return std::nullopt;
}

// Calls itself for each nested comp-filter. A nested filter is added to its parent only once it
// has been parsed in full, so a refusal leaves no half-read child behind.
std::optional<FilterRefusal> EnumNestedFilters(XmlNode node, CompFilter& filter) {
  const auto name = RequiredName(node);
  if (!name) return kInvalidFilter;
  filter.Name = *name;
  for (XmlNode child = node.FirstChild(); child; child = child.NextSibling()) {
    const bool tested = filter.Range || !filter.Props.empty() || !filter.Comps.empty();
    if (IsFilterElement(child, kCalendarRules, "is-not-defined")) {
      if (tested) return kInvalidFilter;
      filter.IsNotDefined = true;
    } else if (filter.IsNotDefined) {
      return kInvalidFilter;
    } else if (IsFilterElement(child, kCalendarRules, "time-range")) {
      // A range on a component outside the table, such as VCALENDAR itself, is refused here, so
      // InTimeRange is asked only about components of the table.
      if (!IsTimedComponent(filter.Name)) return kUnsupportedFilter;
      if (auto refused = DAVQuery_SetDateRangeCriteria(child, filter.Range)) return refused;
    } else if (IsFilterElement(child, kCalendarRules, "prop-filter")) {
      PropFilter prop;
      if (auto refused = ParsePropFilter(child, kCalendarRules, prop)) return refused;
      filter.Props.push_back(std::move(prop));
    } else if (IsFilterElement(child, kCalendarRules, "comp-filter")) {
      CompFilter comp;
      if (auto refused = EnumNestedFilters(child, comp)) return refused;
      filter.Comps.push_back(std::move(comp));
    } else {
      return kUnsupportedFilter;
    }
  }
  return std::nullopt;
}

bool TextMatches(const TextMatch& match, std::string_view value) {
  const std::string compared = InCollation(value, match.Compare);
  bool matches = false;
  switch (match.Match) {
    case MatchType::Equals:
      matches = compared == match.Text;
      break;
    case MatchType::Contains:
      matches = Contains(compared, match.Text);
      break;
    case MatchType::StartsWith:
      matches = compared.starts_with(match.Text);
      break;
    case MatchType::EndsWith:
      matches = compared.ends_with(match.Text);
      break;
  }
  // Negation flips the result. For a "contains" of LUNCH, the value "Team lunch" folds to "TEAM
  // LUNCH" and matches, so with Negate set the answer is false.
  return matches != match.Negate;
}

/// The value of a text property as a client wrote it: its escapes undone, and a quoted-printable one of a vCard 2.1
/// (as cards of the address list may be) decoded.
std::string TextValue(const VContentLine& line) {
  std::string joined = JoinVValue(line);
  // Quoted-printable is decoded before the backslash escapes, because the decoded text may itself
  // hold such escapes.
  if (IsQuotedPrintableProperty(line.Attributes)) joined = DecodeQuotedPrintableValue(joined, line.Attributes);
  std::string value;
  value.reserve(joined.size());
  for (size_t at = 0; at < joined.size(); ++at) {
    // A backslash at the very end has nothing to escape and is kept. Elsewhere it is dropped and
    // the next character taken as it is, except that n and N become a line break: "Lunch\, noon"
    // gives "Lunch, noon".
    if (joined[at] != '\\' || at + 1 == joined.size()) {
      value += joined[at];
      continue;
    }
    const char escaped = joined[++at];
    value += escaped == 'n' || escaped == 'N' ? '\n' : escaped;
  }
  return value;
}

/// Splits a text on a separator that is not between double quotes.
std::vector<std::string_view> SplitOutsideQuotes(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  bool quoted = false;
  size_t from = 0;
  // Runs one step past the last character so that the final piece is added as well; an empty text
  // gives one empty piece. With ";" as separator, X="a;b";TYPE=WORK gives X="a;b" and TYPE=WORK.
  // The pieces are views into the text, which must outlive them.
  for (size_t at = 0; at <= text.size(); ++at) {
    if (at < text.size() && text[at] == '"') quoted = !quoted;
    if (at == text.size() || (text[at] == separator && !quoted)) {
      pieces.push_back(text.substr(from, at - from));
      from = at + 1;
    }
  }
  return pieces;
}

std::string_view Unquoted(std::string_view value) {
  // The size test keeps a single quote character whole, as it would otherwise count as both the
  // opening and the closing one.
  return value.size() >= 2 && value.front() == '"' && value.back() == '"' ? value.substr(1, value.size() - 2) : value;
}

/// The values of one parameter of a line; a bare word of vCard 2.1 ("TEL;WORK:") is a value of TYPE. Nothing when
/// the line lacks the parameter.
std::optional<std::vector<std::string_view>> ParameterValues(const VContentLine& line, std::string_view name) {
  std::optional<std::vector<std::string_view>> values;
  for (const std::string_view parameter : SplitOutsideQuotes(line.Attributes, ';')) {
    if (Trim(parameter).empty()) continue;
    const size_t equals = parameter.find('=');
    const std::string_view key = equals == std::string_view::npos ? "TYPE" : Trim(parameter.substr(0, equals));
    if (!EqualsNoCase(key, name)) continue;
    // Created at the first parameter of that name, and later ones add to it.
    // "TYPE=WORK,HOME;TYPE=PREF" asked for TYPE gives WORK, HOME and PREF.
    if (!values) values.emplace();
    if (equals == std::string_view::npos) {
      values->push_back(Trim(parameter));
      continue;
    }
    for (const std::string_view value : SplitOutsideQuotes(parameter.substr(equals + 1), ','))
      values->push_back(Unquoted(Trim(value)));
  }
  return values;
}

bool ParamPasses(const ParamFilter& filter, const VContentLine& line) {
  const auto values = ParameterValues(line, filter.Name);
  if (filter.IsNotDefined) return !values;
  if (!values) return false;
  if (!filter.Match) return true;
  // One matching value is enough, so a text-match for WORK passes a line whose TYPE is
  // "HOME,WORK".
  return std::ranges::any_of(*values, [&](std::string_view value) { return TextMatches(*filter.Match, value); });
}

}  // namespace

HttpResponse QueryRefusalResponse(const MESSAGECOMMANDPACK& command, const FilterRefusal& refusal,
                                  std::string_view prefix, std::string_view namespace_uri) {
  // A refusal without a condition stands for a malformed request rather than a filter that breaks
  // a named rule.
  if (refusal.Condition.empty()) return DavResponse(command, kHttpBadRequest);
  return DavErrorResponse(command, kHttpForbidden, prefix, namespace_uri, refusal.Condition);
}

std::optional<FilterRefusal> DAVQuery_Parse(XmlNode filter, DAVQUERY& query) {
  for (XmlNode child = filter.FirstChild(); child; child = child.NextSibling()) {
    // The filter holds the one comp-filter of the calendar object.
    if (!IsFilterElement(child, kCalendarRules, "comp-filter")) return kUnsupportedFilter;
    // Set only after a complete parse, so a value here means that an earlier comp-filter was
    // already read. A filter without children leaves it empty, and PassesCalendarQuery then
    // accepts every item.
    if (query.Calendar) return kInvalidFilter;
    CompFilter comp;
    if (auto refused = EnumNestedFilters(child, comp)) return refused;
    query.Calendar = std::move(comp);
  }
  return std::nullopt;
}

std::optional<FilterRefusal> CardQuery_Parse(XmlNode addressbook_query, CardQuery& query) {
  for (XmlNode part = addressbook_query.FirstChild(); part; part = part.NextSibling()) {
    if (IsFilterElement(part, kCardRules, "filter")) {
      const auto all_of = AllOfTest(part);
      if (!all_of) return kInvalidFilter;
      query.AllOf = *all_of;
      for (XmlNode child = part.FirstChild(); child; child = child.NextSibling()) {
        if (!IsFilterElement(child, kCardRules, "prop-filter")) return kUnsupportedFilter;
        PropFilter prop;
        if (auto refused = ParsePropFilter(child, kCardRules, prop)) return refused;
        query.Props.push_back(std::move(prop));
      }
    } else if (IsFilterElement(part, kCardRules, "limit")) {
      const XmlNode count = part.Child(kCardDAVNamespace, "nresults");
      const std::string text(Trim(count ? count.Text() : std::string()));
      size_t limit = 0;
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), limit);
      // The whole text must be one unsigned number: "10" is taken, while "10x", "-1", an empty
      // text and a number too large for size_t are refused with the empty refusal, which becomes a
      // 400.
      if (text.empty() || error != std::errc() || end != text.data() + text.size()) return FilterRefusal{};
      query.Limit = limit;
    }
  }
  return std::nullopt;
}

// Finds a component that an item must contain to pass, so that a caller can narrow the items
// first. One is enough, since BlockPasses wants every nested comp-filter to hold. A filter for
// VTIMEZONE or for an absent component is skipped.
std::optional<RequiredComponent> DAVQuery_RequiredComponent(const DAVQUERY& query) {
  if (!query.Calendar || query.Calendar->IsNotDefined || !EqualsNoCase(query.Calendar->Name, "VCALENDAR"))
    return std::nullopt;
  const CompFilter& calendar = *query.Calendar;
  for (const CompFilter& comp : calendar.Comps) {
    if (comp.IsNotDefined || EqualsNoCase(comp.Name, "VTIMEZONE")) continue;
    RequiredComponent required{.Name = comp.Name, .Range = comp.Range};
    // True when nothing but this component and its range is asked for. A VEVENT with just a
    // time-range decides alone; with a prop-filter inside it, or a second comp-filter beside it,
    // the full test is still needed.
    required.DecidesAlone = calendar.Comps.size() == 1 && calendar.Props.empty() && !calendar.Range &&
                            comp.Props.empty() && comp.Comps.empty();
    return required;
  }
  return std::nullopt;
}

FilterSubject::FilterSubject(std::string_view text) : FilterSubject(text, kNoZone) {}

FilterSubject::FilterSubject(std::string_view text, const TQ_VCAL_TZ& owner_zone, std::string_view item_id)
    : text_(text), owner_zone_(owner_zone), item_id_(item_id), lines_(SplitVContentLines(text)) {
  // Block 0 is a nameless frame around the whole text. It is never closed, so the stack of open
  // blocks is never empty and lines outside any component have a place to go.
  blocks_.emplace_back();
  // Holds indexes, not pointers, because blocks_ may move its elements as it grows.
  std::vector<size_t> open{0};
  for (size_t index = 0; index < lines_.size(); ++index) {
    const VContentLine& line = lines_[index];
    if (EqualsNoCase(line.Name, "BEGIN") && line.HasColon) {
      // InnerEnd starts at the end of the text, so a block whose END never comes reaches that far.
      blocks_.push_back({.Name = Trim(line.Value), .Inner = line.End, .InnerEnd = text_.size()});
      blocks_[open.back()].Blocks.push_back(blocks_.size() - 1);
      open.push_back(blocks_.size() - 1);
    } else if (EqualsNoCase(line.Name, "END") && line.HasColon) {
      // Only an END that names the innermost open block closes it; any other is passed over and
      // changes nothing.
      if (open.size() > 1 && EqualsNoCase(Trim(line.Value), blocks_[open.back()].Name)) {
        blocks_[open.back()].InnerEnd = line.Begin;
        open.pop_back();
      }
    } else if (!Trim(line.Text).empty()) {
      blocks_[open.back()].Lines.push_back(index);
    }
  }
}

bool FilterSubject::PassesCalendarQuery(const DAVQUERY& query) const {
  return !query.Calendar || CompPasses(*query.Calendar, blocks_.front(), {});
}

bool FilterSubject::PassesCardQuery(const CardQuery& query) const {
  // Needed because any_of over an empty list is false, which would turn down every card when the
  // query has no prop-filter.
  if (query.Props.empty()) return true;
  const Block& frame = blocks_.front();
  // The first VCARD at the top level is the one tested; later ones in the same text are not looked
  // at.
  const auto card =
      std::ranges::find_if(frame.Blocks, [&](size_t block) { return EqualsNoCase(blocks_[block].Name, "VCARD"); });
  if (card == frame.Blocks.end()) return false;
  const auto passes = [&](const PropFilter& filter) { return PropPasses(filter, blocks_[*card]); };
  return query.AllOf ? std::ranges::all_of(query.Props, passes) : std::ranges::any_of(query.Props, passes);
}

bool FilterSubject::CompPasses(const CompFilter& filter, const Block& parent, std::string_view parent_name) const {
  const auto named = [&](size_t block) { return EqualsNoCase(blocks_[block].Name, filter.Name); };
  if (filter.IsNotDefined) return std::ranges::none_of(parent.Blocks, named);
  // One block has to meet the whole filter by itself. Two VEVENTs that each meet half of it do not
  // pass.
  return std::ranges::any_of(
      parent.Blocks, [&](size_t block) { return named(block) && BlockPasses(filter, blocks_[block], parent_name); });
}

bool FilterSubject::BlockPasses(const CompFilter& filter, const Block& block, std::string_view parent_name) const {
  if (filter.Range && !InTimeRange(block, parent_name, *filter.Range)) return false;
  // The block's own name goes down as the parent name, which a VALARM needs in order to be tested
  // against the component that holds it.
  return std::ranges::all_of(filter.Props, [&](const PropFilter& prop) { return PropPasses(prop, block); }) &&
         std::ranges::all_of(filter.Comps, [&](const CompFilter& comp) { return CompPasses(comp, block, block.Name); });
}

bool FilterSubject::PropPasses(const PropFilter& filter, const Block& block) const {
  const auto named = [&](size_t line) { return EqualsNoCase(GetVCardLineName(lines_[line]), filter.Name); };
  const bool defined = std::ranges::any_of(block.Lines, named);
  // A query for "ID" on an item without such a line is tested against the item's id, if one was
  // given. The property then counts as defined, so "is-not-defined" fails, and so does any
  // param-filter or time-range.
  if (!defined && !item_id_.empty() && EqualsNoCase(filter.Name, "ID")) {
    return !filter.IsNotDefined && filter.Params.empty() && !filter.Range &&
           std::ranges::all_of(filter.Matches, [&](const TextMatch& match) { return TextMatches(match, item_id_); });
  }
  if (filter.IsNotDefined) return !defined;
  // The tests must hold on one and the same line: a card with a matching address on one EMAIL line
  // and the wanted TYPE on another does not pass when all are required.
  return std::ranges::any_of(block.Lines, [&](size_t line) { return named(line) && LinePasses(filter, lines_[line]); });
}

bool FilterSubject::LinePasses(const PropFilter& filter, const VContentLine& line) const {
  // The tests in order, until one decides: one that fails where all must hold, one that holds where any will do.
  const bool decisive = !filter.AllOf;
  if (filter.Range && PropertyInTimeRange(line, *filter.Range) == decisive) return decisive;
  if (!filter.Matches.empty()) {
    const std::string value = TextValue(line);
    for (const TextMatch& match : filter.Matches) {
      if (TextMatches(match, value) == decisive) return decisive;
    }
  }
  for (const ParamFilter& param : filter.Params) {
    if (ParamPasses(param, line) == decisive) return decisive;
  }
  const bool tested = filter.Range || !filter.Matches.empty() || !filter.Params.empty();
  // Reached when no test decided. Where all must hold, none failed and the line passes; where any
  // will do, none held and it fails, unless there was no test at all and the property only had to
  // be there.
  return !tested || !decisive;
}

bool FilterSubject::InTimeRange(const Block& block, std::string_view parent_name, const TimeRange& range) const {
  const std::string_view inner = text_.substr(block.Inner, block.InnerEnd - block.Inner);
  if (EqualsNoCase(block.Name, "VFREEBUSY")) {
    // The block's own start and end, else each of its busy periods.
    const CalendarEvent busy(text_, inner, owner_zone_);
    const auto start = busy.TimeOf("DTSTART");
    const auto end = busy.TimeOf("DTEND");
    // With both ends present this span alone decides, and the busy periods are not read even when
    // it misses the range.
    if (start && end) return SpanOverlapsTimeRange(range, *start, *end);
    for (const std::string& periods : getVCALStrings(busy.Properties(), "FREEBUSY")) {
      for (const std::string_view period : SplitDelimitedString(periods, ',')) {
        const auto from = ConvertVCALTimetoFILETIME(TerminateAtChar(period, '/'));
        // What follows the slash is an end time or a duration. For "20240108T090000Z/PT1H" the
        // rest "PT1H" is no time, so its 3600 seconds are added to the start.
        const std::string_view rest = period.substr(std::min(period.size(), period.find('/') + 1));
        auto to = ConvertVCALTimetoFILETIME(rest);
        if (from && !to) {
          if (const auto seconds = GetISO8601Seconds(rest)) to = FILETIME_AddSeconds(*from, *seconds);
        }
        if (from && to && SpanOverlapsTimeRange(range, *from, *to)) return true;
      }
    }
    return false;
  }
  const bool alarms = EqualsNoCase(block.Name, "VALARM");
  const std::string_view series = alarms ? parent_name : block.Name;
  // The result covers all blocks of the series, so it is kept under the name, both bounds and the
  // alarm flag. Further blocks tested against the same range then cost only a lookup.
  const auto key = std::tuple(ToUpper(series), range.Start, range.End, alarms);
  auto found = hits_.find(key);
  if (found == hits_.end()) {
    const TimeRange asked{.Start = range.Start, .End = range.End, .Alarms = alarms};
    found = hits_.emplace(key, BlocksInTimeRange(std::string(text_), series, asked, owner_zone_)).first;
  }
  // The list must be in ascending order for the binary search, and its entries must be offsets
  // measured as Inner is, just after the BEGIN line.
  return std::ranges::binary_search(found->second, block.Inner);
}

bool FilterSubject::PropertyInTimeRange(const VContentLine& line, const TimeRange& range) const {
  // The holder gets this one line as its properties, so another line of the same name in the block
  // cannot supply the time.
  const CalendarEvent holder(text_, line.Text, owner_zone_);
  const auto time = holder.TimeOf(GetVCardLineName(line));
  if (!time) return false;
  const bool is_date = !Contains(line.Value, "T");  // a bare date stands for its day
  // A date such as 20240105 covers the day from its start, so a range that begins at noon on the
  // 5th still meets it. A value with a time is a span of no length.
  return SpanOverlapsTimeRange(range, *time, is_date ? FILETIME_AddSeconds(*time, kSecondsPerDay) : *time);
}

}  // namespace ombrelin
