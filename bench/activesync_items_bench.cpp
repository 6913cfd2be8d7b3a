// Writing messages for a device, as a first sync of a folder does, at two folder sizes.
#include <vector>

#include <benchmark/benchmark.h>

#include "foundation/printf.h"
#include "protocols/activesync/activesync_handler.h"
#include "protocols/activesync/items/item_conversion.h"
#include "protocols/activesync/request.h"
#include "support/http_requests.h"
#include "support/indexed_folder.h"

namespace ombrelin {
namespace {

/// A message of about 2 KB with a plain body.
std::string BenchMessage(int64_t number) {
  return ShortMessage(Printf("Message %d", number), "MIME-Version: 1.0\r\nContent-Type: text/plain\r\n") +
         std::string(2000, 'x') + "\r\n";
}

void WriteMessages(benchmark::State& state, const DeviceOptions& options) {
  const Sandbox sandbox("ActiveSync = 1\n");
  const IndexedFolder folder(sandbox);
  std::vector<std::string> ids;
  for (int64_t i = 0; i < state.range(0); ++i) {
    ids.push_back(Printf("%08d.MAI", i));
    folder.Drop(ids.back(), BenchMessage(i));
  }
  STOREINDEXTYPE index;
  if (!folder.Snapshot(index)) state.SkipWithError("the folder could not be indexed");

  MESSAGECOMMANDPACK command =
      InitMessageCommandPack(RawRequest("POST /Microsoft-Server-ActiveSync?Cmd=Sync&DeviceId=Bench&DeviceType=B"));
  command.Postoffice = "po";
  command.Mailbox = "jo";
  AS_HTTPRequest request(command);
  const ItemFetch fetch{.Request = request, .Options = options};
  // A window of a hundred, from the middle of the folder: the cost of one must not grow with the folder.
  const size_t first = ids.size() / 2;
  for (auto _ : state) {
    for (size_t i = first; i < first + 100; ++i) benchmark::DoNotOptimize(AS_GetItemAsString(index, ids[i], fetch));
  }
  state.SetItemsProcessed(state.iterations() * 100);
  UnInitialize_ActiveSync();
}

void WriteWholeMessages(benchmark::State& state) { WriteMessages(state, {}); }

void WriteTruncatedMessages(benchmark::State& state) {
  DeviceOptions options;
  const auto preference = XmlDocument::Parse(
      "<BodyPreference><Type>2</Type><TruncationSize>500</TruncationSize><Preview>100</Preview></BodyPreference>");
  options.ApplySettings(preference->Root());
  WriteMessages(state, options);
}

// A fixed count of windows, so that each folder is filled and indexed once rather than for every trial of a count.
BENCHMARK(WriteWholeMessages)->Arg(1000)->Arg(10000)->Iterations(200)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(WriteTruncatedMessages)->Arg(1000)->Arg(10000)->Iterations(200)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ombrelin
