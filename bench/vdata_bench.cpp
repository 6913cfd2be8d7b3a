// What a calendar or an address book costs for each item, and that a huge text costs no more for each byte.
#include <benchmark/benchmark.h>

#include "formats/vdata/calendar_versions.h"
#include "formats/vdata/reformat.h"
#include "foundation/printf.h"

namespace ombrelin {
namespace {

// Each event has something for the readers to work on: a description folded in the middle of
// "then", escaped characters, parameters, and a recurrence rule in the old vCalendar 1.0 grammar,
// which ConvertVCalendarRRule is there to convert.
std::string CalendarOf(int64_t events) {
  std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n";
  for (int64_t event = 0; event < events; ++event) {
    text += Printf(
        "BEGIN:VEVENT\r\nUID:%d\r\nDTSTAMP:20240101T000000Z\r\nDTSTART;TZID=Berlin:20240702T100000\r\n"
        "SUMMARY:Weekly planning\r\nDESCRIPTION:An agenda that is long enough to be folded\\, as most are\\nand th\r\n"
        " en some more\r\nRRULE:W1 TU #10\r\nATTENDEE;CN=\"Doe, Jo\":MAILTO:jo@example.test\r\nEND:VEVENT\r\n",
        event);
  }
  return text + "END:VCALENDAR\r\n";
}

// Builds the text before the loop, so that only the work is timed, and counts bytes so that
// calendars of different sizes can be compared.
template <typename Work>
void Measure(benchmark::State& state, Work work) {
  const std::string text = CalendarOf(state.range(0));
  for (auto _ : state) work(text);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void ReadEveryEvent(benchmark::State& state) {
  Measure(state, [](const std::string& text) {
    for (const VSectionText& event : FindVSections(text, "VEVENT")) {
      // One finder serves all seven lookups in an event. DTEND is not in the text, so a search
      // that finds nothing is timed too.
      const VCALPropertyFinder finder(event.Inner);
      for (const char* name : {"UID", "DTSTART", "DTEND", "SUMMARY", "DESCRIPTION", "RRULE", "ATTENDEE"}) {
        benchmark::DoNotOptimize(GetVCALItem(finder, name));
      }
    }
  });
}

void ServeAsVersion2(benchmark::State& state) {
  Measure(state, [](const std::string& text) {
    // Runs from the inside out: the rules first, then the alarms, and the reformatting last, on
    // text already converted.
    benchmark::DoNotOptimize(ReformatVData(ConvertVCalendarAlarm(ConvertVCalendarRRule(text)), 2.0));
  });
}

BENCHMARK(ReadEveryEvent)->Arg(1)->Arg(20'000);
BENCHMARK(ServeAsVersion2)->Arg(1)->Arg(20'000);

}  // namespace
}  // namespace ombrelin
