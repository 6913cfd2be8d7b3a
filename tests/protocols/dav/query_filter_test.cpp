#include "protocols/dav/framework/query_filter.h"

#include <map>
#include <set>

#include <gmock/gmock.h>

#include "foundation/dates.h"
#include "foundation/strings.h"
#include "foundation/xml_document.h"
#include "protocols/dav/caldav/dav_query.h"
#include "protocols/dav/framework/data_selection.h"
#include "protocols/dav/properties/dav_namespaces.h"
#include "store/items/calendar/calendar_expansion.h"
#include "support/item_sandbox.h"

namespace ombrelin {
namespace {

using testing::HasSubstr;
using testing::Not;

std::string Calendar(std::string_view blocks) {
  return WithCrLf(Concat("BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//Test//EN\n", blocks, "END:VCALENDAR\n"));
}

// Each object of the table, by name.
const std::map<std::string, std::string>& CalendarObjects() {
  static const std::map<std::string, std::string> objects{
      {"meeting", Calendar("BEGIN:VEVENT\nUID:meeting\nDTSTART:20240301T100000Z\nDTEND:20240301T110000Z\n"
                           "SUMMARY:Team Meeting\nLOCATION;LANGUAGE=en:Room 1\nBEGIN:VALARM\nACTION:DISPLAY\n"
                           "TRIGGER:-PT15M\nEND:VALARM\nEND:VEVENT\n")},
      {"series", Calendar("BEGIN:VEVENT\nUID:series\nDTSTART:20240101T090000Z\nDTEND:20240101T100000Z\n"
                          "RRULE:FREQ=DAILY;COUNT=10\nSUMMARY:Daily\nEND:VEVENT\nBEGIN:VEVENT\nUID:series\n"
                          "RECURRENCE-ID;RANGE=THISANDFUTURE:20240105T090000Z\nDTSTART:20240105T150000Z\n"
                          "DTEND:20240105T160000Z\nSUMMARY:Daily, later\nEND:VEVENT\n")},
      {"task", Calendar("BEGIN:VTODO\nUID:task\nDUE:20240305T170000Z\nSUMMARY:Buy milk\nSTATUS:NEEDS-ACTION\n"
                        "BEGIN:VALARM\nACTION:DISPLAY\nTRIGGER;VALUE=DATE-TIME:20240304T090000Z\nEND:VALARM\n"
                        "END:VTODO\n")},
      {"chore", Calendar("BEGIN:VTODO\nUID:chore\nDTSTART:20240101T090000Z\nDUE:20240101T100000Z\n"
                         "RRULE:FREQ=WEEKLY\nSUMMARY:Bins\nCOMPLETED:20240102T080000Z\nEND:VTODO\n")},
      {"journal", Calendar("BEGIN:VJOURNAL\nUID:journal\nDTSTART;VALUE=DATE:20240310\nSUMMARY:notes\n"
                           "END:VJOURNAL\n")},
  };
  return objects;
}

std::set<std::string> CalendarMatches(std::string_view filter_body) {
  const auto document =
      XmlDocument::Parse(Concat(R"(<C:filter xmlns:C="urn:ietf:params:xml:ns:caldav"><C:comp-filter name="VCALENDAR">)",
                                filter_body, "</C:comp-filter></C:filter>"));
  EXPECT_TRUE(document) << filter_body;
  DAVQUERY query;
  EXPECT_FALSE(DAVQuery_Parse(document->Root(), query)) << filter_body;
  std::set<std::string> found;
  for (const auto& [name, text] : CalendarObjects()) {
    if (FilterSubject(text).PassesCalendarQuery(query)) found.insert(name);
  }
  return found;
}

TEST(QueryFilter, CalendarFiltersFindTheirObjectsAndNoOthers) {
  const std::pair<std::string_view, std::set<std::string>> cases[] = {
      {"", {"meeting", "series", "task", "chore", "journal"}},
      {R"(<C:comp-filter name="VEVENT"/>)", {"meeting", "series"}},
      {R"(<C:comp-filter name="VTODO"/>)", {"task", "chore"}},
      {R"(<C:comp-filter name="VJOURNAL"/>)", {"journal"}},
      {R"(<C:comp-filter name="VEVENT"><C:is-not-defined/></C:comp-filter>)", {"task", "chore", "journal"}},
      {R"(<C:comp-filter name="VEVENT"><C:comp-filter name="VALARM"/></C:comp-filter>)", {"meeting"}},
      // Text: ASCII letters in any case by default, bytes with i;octet, and the negation.
      {R"(<C:comp-filter name="VEVENT"><C:prop-filter name="SUMMARY"><C:text-match>team meeting</C:text-match>
          </C:prop-filter></C:comp-filter>)",
       {"meeting"}},
      {R"(<C:comp-filter name="VEVENT"><C:prop-filter name="SUMMARY"><C:text-match collation="i;octet">team
          </C:text-match></C:prop-filter></C:comp-filter>)",
       {}},
      {R"(<C:comp-filter name="VEVENT"><C:prop-filter name="SUMMARY"><C:text-match negate-condition="yes">meet
          </C:text-match></C:prop-filter></C:comp-filter>)",
       {"series"}},
      {R"(<C:comp-filter name="VTODO"><C:prop-filter name="COMPLETED"><C:is-not-defined/></C:prop-filter>
          </C:comp-filter>)",
       {"task"}},
      {R"(<C:comp-filter name="VEVENT"><C:prop-filter name="LOCATION"><C:param-filter name="LANGUAGE">
          <C:text-match>EN</C:text-match></C:param-filter></C:prop-filter></C:comp-filter>)",
       {"meeting"}},
      {R"(<C:comp-filter name="VEVENT"><C:prop-filter name="LOCATION"><C:param-filter name="ALTREP">
          <C:is-not-defined/></C:param-filter></C:prop-filter></C:comp-filter>)",
       {"meeting"}},
      // Time ranges on components, with one end only, and on properties.
      {R"(<C:comp-filter name="VEVENT"><C:time-range start="20240301T103000Z" end="20240301T120000Z"/>
          </C:comp-filter>)",
       {"meeting"}},
      {R"(<C:comp-filter name="VEVENT"><C:time-range start="20240109T000000Z"/></C:comp-filter>)",
       {"series", "meeting"}},
      {R"(<C:comp-filter name="VEVENT"><C:time-range end="20240101T093000Z"/></C:comp-filter>)", {"series"}},
      {R"(<C:comp-filter name="VTODO"><C:prop-filter name="COMPLETED"><C:time-range start="20240102T000000Z"
          end="20240103T000000Z"/></C:prop-filter></C:comp-filter>)",
       {"chore"}},
      {R"(<C:comp-filter name="VJOURNAL"><C:time-range start="20240310T120000Z" end="20240310T130000Z"/>
          </C:comp-filter>)",
       {"journal"}},
      // A moved future: the later days are at three, no longer at nine.
      {R"(<C:comp-filter name="VEVENT"><C:time-range start="20240107T140000Z" end="20240107T160000Z"/>
          </C:comp-filter>)",
       {"series"}},
      {R"(<C:comp-filter name="VEVENT"><C:time-range start="20240107T083000Z" end="20240107T100000Z"/>
          </C:comp-filter>)",
       {}},
      // Only the block that has the occurrence must pass the other tests.
      {R"(<C:comp-filter name="VEVENT"><C:time-range start="20240107T140000Z" end="20240107T160000Z"/>
          <C:prop-filter name="SUMMARY"><C:text-match>later</C:text-match></C:prop-filter></C:comp-filter>)",
       {"series"}},
      {R"(<C:comp-filter name="VEVENT"><C:time-range start="20240102T083000Z" end="20240102T100000Z"/>
          <C:prop-filter name="SUMMARY"><C:text-match>later</C:text-match></C:prop-filter></C:comp-filter>)",
       {}},
      // A recurring task by its later occurrences, and alarms by when they go off.
      {R"(<C:comp-filter name="VTODO"><C:time-range start="20240408T000000Z" end="20240409T000000Z"/>
          </C:comp-filter>)",
       {"chore"}},
      {R"(<C:comp-filter name="VTODO"><C:comp-filter name="VALARM"><C:time-range start="20240304T000000Z"
          end="20240305T000000Z"/></C:comp-filter></C:comp-filter>)",
       {"task"}},
      {R"(<C:comp-filter name="VEVENT"><C:comp-filter name="VALARM"><C:time-range start="20240301T094000Z"
          end="20240301T095000Z"/></C:comp-filter></C:comp-filter>)",
       {"meeting"}},
      {R"(<C:comp-filter name="VEVENT"><C:comp-filter name="VALARM"><C:time-range start="20240301T100000Z"
          end="20240301T110000Z"/></C:comp-filter></C:comp-filter>)",
       {}},
  };
  for (const auto& [filter, wanted] : cases) EXPECT_EQ(CalendarMatches(filter), wanted) << filter;

  // The server's own clients ask for one item by its id, which no block holds.
  const auto by_id = XmlDocument::Parse(
      R"(<C:filter xmlns:C="urn:ietf:params:xml:ns:caldav"><C:comp-filter name="VCALENDAR"><C:comp-filter
         name="VEVENT"><C:prop-filter name="ID"><C:text-match>ab12.cal</C:text-match></C:prop-filter></C:comp-filter>
         </C:comp-filter></C:filter>)");
  DAVQUERY query;
  ASSERT_FALSE(DAVQuery_Parse(by_id->Root(), query));
  const TQ_VCAL_TZ zone;
  const std::string& meeting = CalendarObjects().at("meeting");
  EXPECT_TRUE(FilterSubject(meeting, zone, "AB12.CAL").PassesCalendarQuery(query));
  EXPECT_FALSE(FilterSubject(meeting, zone, "CD34.CAL").PassesCalendarQuery(query));
  EXPECT_FALSE(FilterSubject(meeting).PassesCalendarQuery(query));
}

TEST(QueryFilter, WhatCannotBeAppliedIsRefusedWithItsCondition) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"(<C:comp-filter name="VCALENDAR"><C:comp-filter name="VEVENT"><C:prop-filter name="SUMMARY">
          <C:text-match collation="i;klingon">x</C:text-match></C:prop-filter></C:comp-filter></C:comp-filter>)",
       "supported-collation"},
      {R"(<C:comp-filter name="VCALENDAR"><C:comp-filter name="VEVENT"><C:near-by/></C:comp-filter></C:comp-filter>)",
       "supported-filter"},
      {R"(<C:comp-filter name="VCALENDAR"><C:comp-filter name="VTIMEZONE"><C:time-range start="20240101T000000Z"/>
          </C:comp-filter></C:comp-filter>)",
       "supported-filter"},
      {R"(<C:comp-filter name="VCALENDAR"><C:comp-filter name="VEVENT"><C:time-range/></C:comp-filter>
          </C:comp-filter>)",
       "valid-filter"},
      {R"(<C:comp-filter name="VCALENDAR"><C:comp-filter name="VEVENT"><C:time-range start="soon"/></C:comp-filter>
          </C:comp-filter>)",
       "valid-filter"},
  };
  for (const auto& [filter, condition] : cases) {
    const auto document =
        XmlDocument::Parse(Concat(R"(<C:filter xmlns:C="urn:ietf:params:xml:ns:caldav">)", filter, "</C:filter>"));
    ASSERT_TRUE(document);
    DAVQUERY query;
    const auto refused = DAVQuery_Parse(document->Root(), query);
    ASSERT_TRUE(refused) << filter;
    EXPECT_EQ(refused->Condition, condition) << filter;
  }

  // A default namespace, and a prefix that the client forgot to declare, name the same filter.
  for (const std::string_view body :
       {R"(<calendar-query xmlns="urn:ietf:params:xml:ns:caldav"><filter><comp-filter name="VCALENDAR">
           <comp-filter name="VTODO"/></comp-filter></filter></calendar-query>)",
        R"(<C:calendar-query><C:filter><C:comp-filter name="VCALENDAR"><C:comp-filter name="VTODO"/></C:comp-filter>
           </C:filter></C:calendar-query>)"}) {
    const auto document = XmlDocument::Parse(body);
    ASSERT_TRUE(document);
    DAVQUERY query;
    EXPECT_FALSE(DAVQuery_Parse(FindNamespacedElement(document->Root(), kCalDAVNamespace, "filter"), query)) << body;
    const auto required = DAVQuery_RequiredComponent(query);
    ASSERT_TRUE(required) << body;
    EXPECT_EQ(required->Name, "VTODO");
    EXPECT_TRUE(required->DecidesAlone);
  }
}

std::string Card(std::string_view lines) {
  return WithCrLf(Concat("BEGIN:VCARD\nVERSION:3.0\n", lines, "END:VCARD\n"));
}

TEST(QueryFilter, CardFiltersFindTheirCardsAndNoOthers) {
  const std::map<std::string, std::string> cards{
      {"ann", Card("UID:ann\nFN:Ann Müller\nEMAIL;TYPE=WORK:ann@example.test\nTEL;TYPE=CELL:+49 1\n")},
      {"bob", Card("UID:bob\nFN:Bob Stone\nitem1.EMAIL;TYPE=HOME:bob@home.test\nNICKNAME:bobby\n")},
      {"cat", Card("UID:cat\nFN:CAT\n")},
      {"dora", WithCrLf("BEGIN:VCARD\nVERSION:2.1\nFN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Dora J=C3=A4ger\n"
                        "END:VCARD\n")},
  };
  const std::pair<std::string_view, std::set<std::string>> cases[] = {
      {"", {"ann", "bob", "cat", "dora"}},
      {R"(<C:prop-filter name="FN"><C:text-match>ANN MÜLLER</C:text-match></C:prop-filter>)", {"ann"}},
      {R"(<C:prop-filter name="FN"><C:text-match>jäger</C:text-match></C:prop-filter>)", {"dora"}},
      {R"(<C:prop-filter name="FN"><C:text-match collation="i;ascii-casemap">ann müller</C:text-match>
          </C:prop-filter>)",
       {"ann"}},
      {R"(<C:prop-filter name="FN"><C:text-match collation="i;ascii-casemap">ANN MÜLLER</C:text-match>
          </C:prop-filter>)",
       {}},
      {R"(<C:prop-filter name="FN"><C:text-match match-type="equals">cat</C:text-match></C:prop-filter>)", {"cat"}},
      {R"(<C:prop-filter name="FN"><C:text-match match-type="starts-with">bo</C:text-match></C:prop-filter>)", {"bob"}},
      {R"(<C:prop-filter name="EMAIL"><C:text-match match-type="ends-with">.test</C:text-match></C:prop-filter>)",
       {"ann", "bob"}},
      {R"(<C:prop-filter name="EMAIL"><C:is-not-defined/></C:prop-filter>)", {"cat", "dora"}},
      {R"(<C:prop-filter name="EMAIL"><C:param-filter name="TYPE"><C:text-match match-type="equals">home</C:text-match>
          </C:param-filter></C:prop-filter>)",
       {"bob"}},
      {R"(<C:prop-filter name="FN"><C:text-match negate-condition="yes">a</C:text-match></C:prop-filter>)", {"bob"}},
      // anyof within a prop-filter and between them, unless allof is asked.
      {R"(<C:prop-filter name="FN"><C:text-match>stone</C:text-match><C:text-match>cat</C:text-match>
          </C:prop-filter>)",
       {"bob", "cat"}},
      {R"(<C:prop-filter name="FN" test="allof"><C:text-match>b</C:text-match><C:text-match>stone</C:text-match>
          </C:prop-filter>)",
       {"bob"}},
      {R"(<C:prop-filter name="NICKNAME"/><C:prop-filter name="TEL"/>)", {"ann", "bob"}},
  };
  for (const auto& [filter, wanted] : cases) {
    for (const std::string_view test : {"", " test=\"allof\""}) {
      if (!test.empty() && Contains(filter, "NICKNAME")) continue;
      const auto document = XmlDocument::Parse(
          Concat(R"(<C:addressbook-query xmlns:C="urn:ietf:params:xml:ns:carddav"><C:filter)", test, ">", filter,
                 "</C:filter><C:limit><C:nresults>5</C:nresults></C:limit>", "</C:addressbook-query>"));
      ASSERT_TRUE(document) << filter;
      CardQuery query;
      ASSERT_FALSE(CardQuery_Parse(document->Root(), query)) << filter;
      EXPECT_EQ(query.Limit, 5u);
      std::set<std::string> found;
      for (const auto& [name, text] : cards) {
        if (FilterSubject(text).PassesCardQuery(query)) found.insert(name);
      }
      EXPECT_EQ(found, wanted) << filter << test;
    }
  }
  const auto both = XmlDocument::Parse(
      R"(<C:addressbook-query xmlns:C="urn:ietf:params:xml:ns:carddav"><C:filter test="allof">
         <C:prop-filter name="NICKNAME"/><C:prop-filter name="TEL"/></C:filter></C:addressbook-query>)");
  CardQuery query;
  ASSERT_FALSE(CardQuery_Parse(both->Root(), query));
  EXPECT_FALSE(FilterSubject(cards.at("ann")).PassesCardQuery(query));

  const auto unknown = XmlDocument::Parse(
      R"(<C:addressbook-query xmlns:C="urn:ietf:params:xml:ns:carddav"><C:filter><C:prop-filter name="FN">
         <C:text-match collation="i;klingon">x</C:text-match></C:prop-filter></C:filter></C:addressbook-query>)");
  CardQuery refused;
  ASSERT_TRUE(CardQuery_Parse(unknown->Root(), refused));
  EXPECT_EQ(CardQuery_Parse(unknown->Root(), refused)->Condition, "supported-collation");
}

PartSelection Selection(std::string_view element) {
  const auto document = XmlDocument::Parse(element);
  const XmlNode root = document->Root();
  const auto selection =
      root.LocalName() == "address-data" ? ReadAddressDataSelection(root) : ReadCalendarDataSelection(root);
  EXPECT_TRUE(selection && selection->Parts) << element;
  return selection && selection->Parts ? *selection->Parts : PartSelection{};
}

TEST(DataSelection, OnlyTheAskedPartsAreWritten) {
  const std::string meeting = CalendarObjects().at("meeting");
  const std::string summary = SelectParts(
      meeting, Selection(R"(<C:calendar-data xmlns:C="urn:ietf:params:xml:ns:caldav"><C:comp name="VCALENDAR">
                            <C:prop name="VERSION"/><C:comp name="VEVENT"><C:prop name="SUMMARY"/>
                            <C:prop name="UID" novalue="yes"/></C:comp></C:comp></C:calendar-data>)"));
  EXPECT_EQ(summary, WithCrLf("BEGIN:VCALENDAR\nVERSION:2.0\nBEGIN:VEVENT\nUID:\nSUMMARY:Team Meeting\nEND:VEVENT\n"
                              "END:VCALENDAR\n"));
  // An empty comp stands for the whole block; allprop without allcomp leaves the alarm out.
  EXPECT_EQ(SelectParts(meeting, Selection(R"(<C:calendar-data xmlns:C="urn:ietf:params:xml:ns:caldav">
                                              <C:comp name="VCALENDAR"><C:allprop/><C:comp name="VEVENT"/></C:comp>
                                              </C:calendar-data>)")),
            meeting);
  const std::string bare = SelectParts(
      meeting, Selection(R"(<C:calendar-data xmlns:C="urn:ietf:params:xml:ns:caldav"><C:comp name="VCALENDAR">
                            <C:comp name="VEVENT"><C:allprop/></C:comp></C:comp></C:calendar-data>)"));
  EXPECT_THAT(bare, HasSubstr("LOCATION;LANGUAGE=en:Room 1\r\n"));
  EXPECT_THAT(bare, Not(HasSubstr("VALARM")));
  EXPECT_THAT(bare, Not(HasSubstr("PRODID")));

  const std::string card = Card("UID:bob\nFN:Bob Stone\nitem1.EMAIL;TYPE=HOME:bob@home.test\nNICKNAME:bobby\n");
  EXPECT_EQ(SelectParts(card, Selection(R"(<C:address-data xmlns:C="urn:ietf:params:xml:ns:carddav">
                                           <C:prop name="EMAIL"/><C:prop name="fn"/></C:address-data>)")),
            WithCrLf("BEGIN:VCARD\nFN:Bob Stone\nitem1.EMAIL;TYPE=HOME:bob@home.test\nEND:VCARD\n"));

  const auto bad = XmlDocument::Parse(
      R"(<C:calendar-data xmlns:C="urn:ietf:params:xml:ns:caldav"><C:expand start="20240101T000000Z"/>
         </C:calendar-data>)");
  EXPECT_FALSE(ReadCalendarDataSelection(bad->Root()));
}

TEST(DataSelection, ExpandAndLimitKeepTheRangeInUtc) {
  const std::string series = CalendarObjects().at("series");
  const TimeRange days{.Start = ConvertVCALTimetoFILETIME("20240103T000000Z"),
                       .End = ConvertVCALTimetoFILETIME("20240106T000000Z")};
  const std::string expanded = ExpandCalendar(series, "VEVENT", days, {});
  EXPECT_THAT(expanded, Not(HasSubstr("RRULE")));
  EXPECT_THAT(expanded, Not(HasSubstr("RANGE=")));
  EXPECT_EQ(FindVSections(expanded, "VEVENT").size(), 3u);
  for (const std::string_view instance :
       {"DTSTART:20240103T090000Z\r\nDTEND:20240103T100000Z\r\nRECURRENCE-ID:20240103T090000Z\r\n",
        "DTSTART:20240104T090000Z\r\nDTEND:20240104T100000Z\r\nRECURRENCE-ID:20240104T090000Z\r\n",
        "SUMMARY:Daily, "
        "later\r\nDTSTART:20240105T150000Z\r\nDTEND:20240105T160000Z\r\nRECURRENCE-ID:20240105T090000Z\r\n"}) {
    EXPECT_THAT(expanded, HasSubstr(instance));
  }
  EXPECT_THAT(expanded, HasSubstr("PRODID:-//Test//EN\r\n"));
  EXPECT_TRUE(expanded.ends_with("END:VEVENT\r\nEND:VCALENDAR\r\n"));

  // Limited: the series stays, and the override only where it changes an occurrence in the range.
  EXPECT_EQ(LimitRecurrenceSet(series, "VEVENT", days, {}), series);
  const TimeRange early{.Start = ConvertVCALTimetoFILETIME("20240101T000000Z"),
                        .End = ConvertVCALTimetoFILETIME("20240103T000000Z")};
  const std::string limited = LimitRecurrenceSet(series, "VEVENT", early, {});
  EXPECT_EQ(FindVSections(limited, "VEVENT").size(), 1u);
  EXPECT_THAT(limited, HasSubstr("RRULE:FREQ=DAILY;COUNT=10"));

  const std::string busy = Calendar(
      "BEGIN:VFREEBUSY\nUID:busy\nFREEBUSY:20240101T090000Z/20240101T100000Z,20240105T090000Z/PT1H\n"
      "FREEBUSY:20240201T090000Z/20240201T100000Z\nEND:VFREEBUSY\n");
  EXPECT_EQ(LimitFreeBusySet(busy, days),
            Calendar("BEGIN:VFREEBUSY\nUID:busy\nFREEBUSY:20240105T090000Z/PT1H\nEND:VFREEBUSY\n"));
}

}  // namespace
}  // namespace ombrelin
