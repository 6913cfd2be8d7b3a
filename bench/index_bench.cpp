// The folder index at 1,000, 10,000 and 100,000 messages, in the DOM form and in the streamed one.
#include <malloc.h>
#include <unistd.h>

#include <array>
#include <cstdio>

#include <benchmark/benchmark.h>

#include "foundation/debug_log.h"
#include "foundation/files.h"
#include "foundation/item_ids.h"
#include "store/index/change_notices.h"
#include "store/index/files/index_cache.h"
#include "store/index/index_rows.h"
#include "support/indexed_folder.h"

namespace ombrelin {
namespace {

// A folder with its messages, and the greatest of their ids in text order, which the benchmarks
// use to look up or change a message that is known to exist.
struct FilledFolder {
  IndexedFolder Folder;
  std::string NewestId{};
};

// Each size is filled once. Its index is written anew, in the form that the run asks for.
const FilledFolder& PrepareFolder(const benchmark::State& state) {
  // Both statics last until the process ends, and the map is destroyed before the sandbox that its
  // folders were made from. A std::map does not move its entries, so a returned reference stays
  // valid when another size is added.
  static Sandbox sandbox;
  static std::map<int64_t, FilledFolder> folders;
  sandbox.Configure(SerialiserSettings(state.range(1), state.range(1)));
  SetDebugSink(nullptr);

  const int64_t messages = state.range(0);
  // Only a size not seen before is inserted, and is_new then lets the loop below fill it. The run
  // of the same size in the other form finds the messages in place.
  const auto [entry, is_new] = folders.try_emplace(messages, IndexedFolder(sandbox, std::to_string(messages)));
  FilledFolder& filled = entry->second;
  const std::string body(2000, 'x');
  for (int64_t i = 0; is_new && i < messages; ++i) {
    const std::string id = GetMessageID();
    filled.Folder.Drop(id, ShortMessage("Re: the figures for week " + std::to_string(i)) + body);
    filled.NewestId = std::max(filled.NewestId, id);
  }
  // The order matters: the settings are in force by now, and the old file must be gone before the
  // snapshot, or the index could stay in the form of the run before.
  RemoveFile(filled.Folder.Path("_index.xml"));
  STOREINDEXTYPE index;
  filled.Folder.Snapshot(index);
  return filled;
}

// Bytes that malloc has handed out. Large blocks are mapped on their own and counted in hblkhd,
// not in uordblks, so a big index would be missed without the second term.
size_t HeapInUse() {
  const struct mallinfo2 heap = mallinfo2();
  return heap.uordblks + heap.hblkhd;
}

void FirstIndexing(benchmark::State& state) {
  const IndexedFolder& folder = PrepareFolder(state).Folder;
  for (auto _ : state) {
    // The index has to go in every round, or the second one would find it written already. The
    // removal is part of the time.
    RemoveFile(folder.Path("_index.xml"));
    STOREINDEXTYPE index;
    folder.Snapshot(index);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void IdleRescan(benchmark::State& state) {
  const IndexedFolder& folder = PrepareFolder(state).Folder;
  for (auto _ : state) {
    STOREINDEXTYPE index;
    // Nothing changes between the rounds, so the forced scan is timed at finding no news.
    folder.Snapshot(index, {.Scan = Rescan::Always});
  }
}

void ColdLoad(benchmark::State& state) {
  const IndexedFolder& folder = PrepareFolder(state).Folder;
  for (auto _ : state) {
    // Without this the index could come from the cache from the second round on, and the load
    // would no longer be cold.
    SharedIndexCache().Clear();
    const size_t before = HeapInUse();
    STOREINDEXTYPE index;
    folder.Snapshot(index);
    // Taken while index is still alive, so that what it holds is counted. Growth of 500,000 bytes
    // at 1,000 messages would show as 500. Each round overwrites the counter, so the last one is
    // reported.
    state.counters["bytes_per_row"] = static_cast<double>(HeapInUse() - before) / static_cast<double>(state.range(0));
  }
}

// The counterpart of ColdLoad: the cache is left alone, and PrepareFolder has already opened the
// index once. The result of the lookup is used unchecked, which relies on NewestId being in the
// folder.
void WarmOpenAndReadOne(benchmark::State& state) {
  const FilledFolder& filled = PrepareFolder(state);
  for (auto _ : state) {
    STOREINDEXTYPE index;
    filled.Folder.Snapshot(index);
    benchmark::DoNotOptimize(StoreIndex_GetItemByMessageID(index, filled.NewestId)->GetPropertyAsString("SUBJECT"));
  }
}

// A change is timed from the second on: the first after a load also counts the folder, and the first in the process
// starts what the library keeps for the rest of it.
void InsertOne(benchmark::State& state) {
  const IndexedFolder& folder = PrepareFolder(state).Folder;
  std::vector<std::string> ids;
  folder.Deliver(ids.emplace_back(GetMessageID()));
  for (auto _ : state) folder.Deliver(ids.emplace_back(GetMessageID()));
  // The folder is shared with later runs of its size. With 50 rounds and the untimed delivery, 51
  // files would stay behind, about 5% more at 1,000 messages. The next PrepareFolder rebuilds the
  // index without them.
  for (const std::string& id : ids) RemoveFile(folder.Path(id));
}

void ChangeOneFlag(benchmark::State& state) {
  const FilledFolder& filled = PrepareFolder(state);
  bool seen = false;
  // The untimed first change takes another flag and so leaves SEEN to the loop. There the sign
  // alternates, because setting a flag that is already set would not be a change.
  filled.Folder.ChangeFlags(filled.NewestId, "+FLAGGED");
  for (auto _ : state) filled.Folder.ChangeFlags(filled.NewestId, (seen = !seen) ? "+SEEN" : "-SEEN");
}

// As `ombrelin-admin deliver` does: the file, then the notice that indexes and announces it.
void DeliverOne(benchmark::State& state) {
  const IndexedFolder& folder = PrepareFolder(state).Folder;
  std::vector<std::string> ids;
  const auto deliver = [&] {
    // The reference points into the vector and holds only until the next emplace_back, which may
    // move the strings. It is not used beyond this call.
    const std::string& id = ids.emplace_back(GetMessageID());
    folder.Drop(id, ShortMessage(id));
    const StoreChange change{"ADD", "MSG", IndexedFolder::kPostoffice, IndexedFolder::kMailbox, folder.Name(), {}, id};
    return GenerateDirectIndexNotification(change, {.IssueCommit = true}).Inserted;
  };
  deliver();
  for (auto _ : state) {
    if (!deliver()) state.SkipWithError("not indexed");
  }
  for (const std::string& id : ids) RemoveFile(folder.Path(id));
}

// Gives six runs, three sizes in two forms. The first argument is read as range(0) and the second
// as range(1), and the argument names become part of the keys that PrintAims looks up.
void EachSizeAndForm(benchmark::internal::Benchmark* run) {
  run->ArgsProduct({{1'000, 10'000, 100'000}, {0, 1}})->ArgNames({"messages", "streamed"});
  run->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(FirstIndexing)->Apply(EachSizeAndForm)->Iterations(2);
BENCHMARK(IdleRescan)->Apply(EachSizeAndForm)->Iterations(3);
BENCHMARK(ColdLoad)->Apply(EachSizeAndForm)->Iterations(3);
BENCHMARK(WarmOpenAndReadOne)->Apply(EachSizeAndForm)->Iterations(1000);
BENCHMARK(InsertOne)->Apply(EachSizeAndForm)->Iterations(50);
BENCHMARK(ChangeOneFlag)->Apply(EachSizeAndForm)->Iterations(50);
BENCHMARK(DeliverOne)->Apply(EachSizeAndForm)->Iterations(50);

// A change in the streamed forms is to cost about the same at any size.
constexpr double kMostAt100000 = 1.5;

// Benchmark has to be the name of a registered function exactly: with any other, no times are
// found and the aim is left out without a word.
struct Aim {
  const char* What;
  const char* Benchmark;
};
constexpr std::array kAims = {Aim{"insert one message", "InsertOne"}, Aim{"change one flag", "ChangeOneFlag"},
                              Aim{"deliver one message", "DeliverOne"}};

// Prints the runs as usual, and keeps each one's time for the aims.
class AimReporter : public benchmark::ConsoleReporter {
 public:
  // Colour is for a terminal only, so that output sent to a file or a pipe has no escape codes in
  // it.
  AimReporter() : ConsoleReporter(isatty(STDOUT_FILENO) != 0 ? OO_Defaults : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      // The key is made of the function and its arguments alone, as in
      // "InsertOne/messages:1000/streamed:1". The library keeps the fixed iteration count and the
      // real-time mark in other fields of the name, so they do not get into it.
      times_[run.run_name.function_name + "/" + run.run_name.args] = {run.GetAdjustedRealTime(),
                                                                      run.GetAdjustedCPUTime()};
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void PrintAims() const {
    std::printf("\nThe aims, with the streamed forms (%.1f times at most at 100,000 rows of the same at 1,000):\n",
                kMostAt100000);
    for (const Aim& aim : kAims) {
      const auto time_at = [&](int rows) -> std::optional<Times> {
        const auto found = times_.find(Printf("%s/messages:%d/streamed:1", aim.Benchmark, rows));
        return found == times_.end() ? std::nullopt : std::optional(found->second);
      };
      const std::optional<Times> small = time_at(1'000);
      const std::optional<Times> large = time_at(100'000);
      // A run that was filtered out on the command line or ended in an error has no times, and its
      // aim is passed over.
      if (!small || !large) continue;
      // Real time alone decides: 3.00 ms against 2.00 ms is 1.5 times and still holds, 3.20 ms is
      // 1.6 times and is missed. Processor time is only printed beside it. The "ms" is right
      // because EachSizeAndForm sets that unit.
      const double ratio = large->Real / small->Real;
      std::printf("%s: %.2f / %.2f ms: %.2f times (processor time %.2f times): %s\n", aim.What, large->Real,
                  small->Real, ratio, large->Processor / small->Processor, ratio <= kMostAt100000 ? "holds" : "missed");
    }
    std::fflush(stdout);
  }

 private:
  struct Times {
    double Real = 0;
    double Processor = 0;
  };
  std::map<std::string, Times> times_;
};

}  // namespace
}  // namespace ombrelin

// Initialize takes the library's own flags out of argv, so whatever is left is unknown and ends
// the program with 1. The aims come last because they need the times of all runs. A missed aim is
// printed but does not change the exit code.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  ombrelin::AimReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  reporter.PrintAims();
  return 0;
}
