#include "protocols/activesync/collections/sync_answer.h"

#include <algorithm>

#include "protocols/activesync/collections/collection_sync_data.h"
#include "protocols/activesync/collections/process_collection.h"
#include "protocols/activesync/device/device_cache.h"
#include "protocols/activesync/folder_mapper.h"
#include "protocols/activesync/protocol_versions.h"
#include "protocols/activesync/response.h"

namespace ombrelin {
namespace {

constexpr std::string_view kRoot = "Sync";

// In one order for every answer, so that two answers of one device never wait for each other.
void LockAll(const std::vector<std::unique_ptr<CollectionSyncData>>& collections) {
  std::vector<CollectionSyncData*> ordered;
  ordered.reserve(collections.size());
  for (const auto& collection : collections) ordered.push_back(collection.get());
  std::ranges::sort(ordered, {}, [](const CollectionSyncData* collection) { return collection->State.get(); });
  for (CollectionSyncData* collection : ordered) collection->Lock();
}

}  // namespace

SyncAnswer::SyncAnswer(AS_HTTPResponse& response, const SyncScope& scope, SyncTiming timing)
    : response_(response), timing_(timing) {
  AS_HTTPRequest& request = response.Request;
  DeviceCache& device = request.Device();
  const FolderMapper mapper(request.Identity);
  for (const std::string& id : scope.CollectionIds) {
    collections_.push_back(std::make_unique<CollectionSyncData>(response, id, device.GetCollection(id, mapper)));
  }
  LockAll(collections_);

  SyncTotals totals;
  const CollectionContext context{.Response = response,
                                  .Sync = timing == SyncTiming::Immediate ? request.Root(kRoot) : XmlNode(),
                                  .Mapper = mapper,
                                  .IsPartial = scope.IsPartial,
                                  .GlobalWindowSize = scope.GlobalWindowSize,
                                  .Timing = timing,
                                  .Totals = totals};
  HTTP_Debug& dump = request.Debug;
  for (const auto& collection : collections_) {
    dump.WriteDebugText(timing == SyncTiming::Immediate ? "--- Start Sync::ProcessCollection"
                                                        : "\r\n\r\n--- Start MonitorRequest::CollectionId");
    dump.WriteDebugParam_String("CollectionId", collection->CollectionId);
    const std::int64_t start = TickCount();
    const CollectionResult result = Cmd_Sync_ProcessCollection(collections_xml_, *collection, context);
    dump.WriteDebugParam_Value("Elapse Time(ms)", TickCount() - start);
    dump.WriteDebugText(timing == SyncTiming::Immediate ? "--- Finish Sync::ProcessCollection"
                                                        : "--- Finish MonitorRequest::CollectionId");
    if (result != CollectionResult::Failed) continue;
    status_ = scope.IsPartial && timing == SyncTiming::Immediate ? SyncStatus::IncompleteRequest : collection->Status;
    // A folder tree that has changed is all that the device is told; what was done so far is kept.
    if (status_ == SyncStatus::FolderHierarchyChanged || status_ == SyncStatus::IncompleteRequest) {
      collections_xml_ = AS_Writer();
      break;
    }
  }
  if (timing == SyncTiming::Deferred) device.RecordSyncRequest(scope.CollectionIds);
}

SyncAnswer::~SyncAnswer() = default;

bool SyncAnswer::HasNews() const {
  return status_ != SyncStatus::Success ||
         std::ranges::any_of(collections_, [](const auto& collection) { return collection->Reported; });
}

void SyncAnswer::Write() {
  if (!HasNews() && timing_ == SyncTiming::Immediate &&
      CapabilityIsSupported(response_.Request, AS_Capability::EmptySyncAnswer)) {
    response_.SetBareAnswer();
    response_.Request.Debug.WriteDebugText("Successful sync, no changes to return");
    return;
  }
  AS_Writer xml = response_.StartBody(kRoot);
  if (collections_xml_.IsEmpty()) {
    xml.Status(status_);
  } else {
    xml.Open("Collections").Append(collections_xml_).Close();
  }
  response_.SetBody(std::move(xml));
}

void SyncAnswer::Commit(LastChange last_change) {
  for (const auto& collection : collections_) collection->Commit(last_change);
  response_.Request.Device().SaveState();
}

void SyncAnswer::CommitLastChange() {
  for (const auto& collection : collections_) collection->CommitLastChange();
  response_.Request.Device().SaveState();
}

}  // namespace ombrelin
