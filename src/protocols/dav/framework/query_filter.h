// The filters of calendar-query and addressbook-query, read from a request, and the one evaluator that tests a
// calendar object or a card against them. A filter is applied in full or refused: nothing in it is passed over.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "formats/vdata/content_lines.h"
#include "formats/vdata/time_zone.h"
#include "foundation/xml_document.h"
#include "http/response.h"
#include "store/items/calendar/time_range_match.h"

namespace ombrelin {

/// How a text-match compares texts.
enum class Collation {
  AsciiCasemap,    ///< "i;ascii-casemap": ASCII letters without regard to case
  Octet,           ///< "i;octet": byte for byte
  UnicodeCasemap,  ///< "i;unicode-casemap": any letter without regard to case or composition
};

/// The collations by their names, as a card's text-match may name them; a calendar's knows all but the last.
inline constexpr std::pair<std::string_view, Collation> kCollations[] = {
    {"i;ascii-casemap", Collation::AsciiCasemap},
    {"i;octet", Collation::Octet},
    {"i;unicode-casemap", Collation::UnicodeCasemap},
};

/// Which part of a value a text-match compares with its text. A calendar's is always Contains.
enum class MatchType { Equals, Contains, StartsWith, EndsWith };

struct TextMatch {
  std::string Text{};  ///< in the collation's form
  Collation Compare = Collation::AsciiCasemap;
  MatchType Match = MatchType::Contains;
  bool Negate = false;  ///< negate-condition="yes": the value must not match
};

struct ParamFilter {
  std::string Name{};
  bool IsNotDefined = false;
  std::optional<TextMatch> Match{};  ///< one value of the parameter must match
};

/// One property: some line of that name must pass the tests, or, with IsNotDefined, none may have the name.
struct PropFilter {
  std::string Name{};
  bool IsNotDefined = false;
  bool AllOf = true;  ///< every test must hold, or (a card's test="anyof") one of them
  std::optional<TimeRange> Range{};
  std::vector<TextMatch> Matches{};
  std::vector<ParamFilter> Params{};
};

/// One component: some block of that name must pass every test, or, with IsNotDefined, none may be there.
struct CompFilter {
  std::string Name{};
  bool IsNotDefined = false;
  std::optional<TimeRange> Range{};
  std::vector<PropFilter> Props{};
  std::vector<CompFilter> Comps{};
};

/// The filter of a calendar-query: the comp-filter of the VCALENDAR object. Without one, every item passes.
struct DAVQUERY {
  std::optional<CompFilter> Calendar{};
};

/// The filter of an addressbook-query, and how many cards it may answer with.
struct CardQuery {
  std::vector<PropFilter> Props{};
  bool AllOf = false;  ///< the filter's test: "allof", else "anyof"; an empty filter passes every card
  std::optional<size_t> Limit{};
};

/// Why a query is refused: the precondition that it fails, named in its protocol's namespace ("supported-filter",
/// "supported-collation", "valid-filter"), or, with no name, a limit that is no number (400).
struct FilterRefusal {
  std::string_view Condition{};
};

/// The answer that refuses a query: 403 naming the precondition with `prefix` bound to the protocol's namespace, or
/// 400 for one without a name.
HttpResponse QueryRefusalResponse(const MESSAGECOMMANDPACK& command, const FilterRefusal& refusal,
                                  std::string_view prefix, std::string_view namespace_uri);

/// Reads the "filter" element of a calendar-query. A refusal for an element or attribute value that the filter may
/// not hold or that is not supported, for a collation other than "i;ascii-casemap" and "i;octet", and for a
/// time-range without start and end or with a time that is no UTC time.
std::optional<FilterRefusal> DAVQuery_Parse(XmlNode filter, DAVQUERY& query);

/// Reads the "filter" and "limit" elements of an addressbook-query element, with "i;unicode-casemap" as the default
/// collation, "i;ascii-casemap" and "i;octet" too. Refused likewise.
std::optional<FilterRefusal> CardQuery_Parse(XmlNode addressbook_query, CardQuery& query);

/// The component that every item that passes the query must hold, with the time-range that one of its blocks must
/// lie in (if any): what the listing can test from the rows before the evaluator reads an item. Nothing when the
/// query demands no such component.
struct RequiredComponent {
  std::string_view Name{};
  std::optional<TimeRange> Range{};
  bool DecidesAlone = false;  ///< the query asks nothing more, so that passing this test is passing the query
};
std::optional<RequiredComponent> DAVQuery_RequiredComponent(const DAVQUERY& query);

/// A calendar object or a card, split once into its blocks and lines for any number of tests. The text must outlive
/// it. One thread.
class FilterSubject {
 public:
  explicit FilterSubject(std::string_view text);

  /// `owner_zone` serves the times of a calendar that names no zone; it must outlive the subject. A prop-filter of
  /// "ID" on a block without such a property tests `item_id`, the item's own name, by which this server's own
  /// clients have always asked for one item.
  FilterSubject(std::string_view text, const TQ_VCAL_TZ& owner_zone, std::string_view item_id = {});

  /// Whether a calendar object passes the query.
  bool PassesCalendarQuery(const DAVQUERY& query) const;

  /// Whether a card passes the query.
  bool PassesCardQuery(const CardQuery& query) const;

 private:
  struct Block {
    std::string_view Name{};
    size_t Inner = 0;     ///< offset of the text between its BEGIN and END lines
    size_t InnerEnd = 0;  ///< and of its END line
    std::vector<size_t> Lines{};
    std::vector<size_t> Blocks{};
  };

  bool CompPasses(const CompFilter& filter, const Block& parent, std::string_view parent_name) const;
  bool BlockPasses(const CompFilter& filter, const Block& block, std::string_view parent_name) const;
  bool PropPasses(const PropFilter& filter, const Block& block) const;
  bool LinePasses(const PropFilter& filter, const VContentLine& line) const;
  bool InTimeRange(const Block& block, std::string_view parent_name, const TimeRange& range) const;
  bool PropertyInTimeRange(const VContentLine& line, const TimeRange& range) const;

  std::string_view text_;
  const TQ_VCAL_TZ& owner_zone_;
  std::string_view item_id_;
  std::vector<VContentLine> lines_;
  std::vector<Block> blocks_;  ///< the first is a frame around the outermost block
  /// What BlocksInTimeRange found, by component, range and whether it asked for alarms.
  mutable std::map<std::tuple<std::string, std::optional<FileTime>, std::optional<FileTime>, bool>, std::vector<size_t>>
      hits_;
};

}  // namespace ombrelin
