// Storing items in bulk and one by one, and asking for free/busy, at two folder sizes.
#include <benchmark/benchmark.h>

#include "foundation/dates.h"
#include "foundation/printf.h"
#include "store/items/calendar/calendar_import.h"
#include "store/items/calendar/free_busy.h"
#include "support/item_sandbox.h"

namespace ombrelin {
namespace {

/// One event a day from 2024 on; every tenth recurs.
std::string MakeCalendar(int64_t events) {
  std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n";
  for (int64_t i = 0; i < events; ++i) {
    text += Printf("BEGIN:VEVENT\r\nUID:%d\r\nDTSTART:%s\r\nDURATION:PT1H\r\nSUMMARY:Event\r\n%sEND:VEVENT\r\n", i,
                   FileTimeToGMTVCALTime(UnixTimeToFileTime(1704103200 + i * kSecondsPerDay)),
                   i % 10 == 0 ? "RRULE:FREQ=WEEKLY\r\n" : "");
  }
  return text + "END:VCALENDAR\r\n";
}

// An error set before the timed loop, as when a folder is being filled, keeps that loop from
// running, so no time is reported for a folder without its events.
void Import(benchmark::State& state, std::string_view text) {
  if (CreateStoreItemsFromVCALENDAR("po", "jo", "/Calendar", text).Outcome == ImportOutcome::Failed) {
    state.SkipWithError("the import failed");
  }
}

void ImportCalendar(benchmark::State& state) {
  const ItemSandbox sandbox;
  const std::string text = MakeCalendar(state.range(0));
  for (auto _ : state) Import(state, text);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void ReplaceOneEvent(benchmark::State& state) {
  const ItemSandbox sandbox;
  Import(state, MakeCalendar(state.range(0)));
  // A calendar of one event holds just UID 0, which the folder already has from the import above,
  // so each round replaces an event and the folder does not grow.
  for (auto _ : state) Import(state, MakeCalendar(1));
}

void FreeBusyOfAWeek(benchmark::State& state) {
  const ItemSandbox sandbox;
  Import(state, MakeCalendar(state.range(0)));
  // Day 371 of the calendar is 6 January 2025, so the week is covered at 500 events as well as at
  // 5,000. It holds seven single events and the 38 weekly series begun before it, numbers 0 to
  // 370. The later events of the larger folder add nothing to the answer, so a difference in time
  // comes from the folder's size.
  const FileTime start = *ConvertVCALTimetoFILETIME("20250106");
  const FileTime end = *ConvertVCALTimetoFILETIME("20250113");
  for (auto _ : state) benchmark::DoNotOptimize(GetFreeBusy("po", "jo", start, end, FreeBusyFormat::Periods));
}

// One round only: a second would meet UIDs that are already stored, and would time replacing
// instead of importing.
BENCHMARK(ImportCalendar)->Arg(500)->Arg(5000)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ReplaceOneEvent)->Arg(500)->Arg(5000)->Iterations(20)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(FreeBusyOfAWeek)->Arg(500)->Arg(5000)->Iterations(20)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ombrelin
