// The folder index at 1,000, 10,000 and 100,000 messages, in the DOM form and in the streamed one.
#include <malloc.h>

#include <benchmark/benchmark.h>

#include "foundation/debug_log.h"
#include "foundation/files.h"
#include "foundation/item_ids.h"
#include "store/index/files/index_cache.h"
#include "store/index/index_rows.h"
#include "support/indexed_folder.h"

namespace ombrelin {
namespace {

struct FilledFolder {
  IndexedFolder Folder;
  std::string NewestId{};
};

// Each size is filled once. Its index is written anew, in the form that the run asks for.
const FilledFolder& PrepareFolder(const benchmark::State& state) {
  static Sandbox sandbox;
  static std::map<int64_t, FilledFolder> folders;
  sandbox.Configure(SerialiserSettings(state.range(1), state.range(1)));
  SetDebugSink(nullptr);

  const int64_t messages = state.range(0);
  const auto [entry, is_new] = folders.try_emplace(messages, IndexedFolder(sandbox, std::to_string(messages)));
  FilledFolder& filled = entry->second;
  const std::string body(2000, 'x');
  for (int64_t i = 0; is_new && i < messages; ++i) {
    const std::string id = GetMessageID();
    filled.Folder.Drop(id, ShortMessage("Re: the figures for week " + std::to_string(i)) + body);
    filled.NewestId = std::max(filled.NewestId, id);
  }
  RemoveFile(filled.Folder.Path("_index.xml"));
  STOREINDEXTYPE index;
  filled.Folder.Snapshot(index);
  return filled;
}

size_t HeapInUse() {
  const struct mallinfo2 heap = mallinfo2();
  return heap.uordblks + heap.hblkhd;
}

void FirstIndexing(benchmark::State& state) {
  const IndexedFolder& folder = PrepareFolder(state).Folder;
  for (auto _ : state) {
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
    folder.Snapshot(index, {.Scan = Rescan::Always});
  }
}

void ColdLoad(benchmark::State& state) {
  const IndexedFolder& folder = PrepareFolder(state).Folder;
  for (auto _ : state) {
    SharedIndexCache().Clear();
    const size_t before = HeapInUse();
    STOREINDEXTYPE index;
    folder.Snapshot(index);
    state.counters["bytes_per_row"] = static_cast<double>(HeapInUse() - before) / static_cast<double>(state.range(0));
  }
}

void WarmOpenAndReadOne(benchmark::State& state) {
  const FilledFolder& filled = PrepareFolder(state);
  for (auto _ : state) {
    STOREINDEXTYPE index;
    filled.Folder.Snapshot(index);
    benchmark::DoNotOptimize(StoreIndex_GetItemByMessageID(index, filled.NewestId)->GetPropertyAsString("SUBJECT"));
  }
}

void InsertOne(benchmark::State& state) {
  const IndexedFolder& folder = PrepareFolder(state).Folder;
  std::vector<std::string> ids;
  for (auto _ : state) folder.Deliver(ids.emplace_back(GetMessageID()));
  for (const std::string& id : ids) RemoveFile(folder.Path(id));
}

void ChangeOneFlag(benchmark::State& state) {
  const FilledFolder& filled = PrepareFolder(state);
  bool seen = false;
  for (auto _ : state) filled.Folder.ChangeFlags(filled.NewestId, (seen = !seen) ? "+SEEN" : "-SEEN");
}

void EachSizeAndForm(benchmark::internal::Benchmark* run) {
  run->ArgsProduct({{1'000, 10'000, 100'000}, {0, 1}})->ArgNames({"messages", "streamed"});
  run->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(FirstIndexing)->Apply(EachSizeAndForm)->Iterations(2);
BENCHMARK(IdleRescan)->Apply(EachSizeAndForm)->Iterations(3);
BENCHMARK(ColdLoad)->Apply(EachSizeAndForm)->Iterations(3);
BENCHMARK(WarmOpenAndReadOne)->Apply(EachSizeAndForm)->Iterations(1000);
BENCHMARK(InsertOne)->Apply(EachSizeAndForm)->Iterations(10);
BENCHMARK(ChangeOneFlag)->Apply(EachSizeAndForm)->Iterations(10);

}  // namespace
}  // namespace ombrelin
