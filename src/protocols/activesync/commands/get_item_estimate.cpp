#include "protocols/activesync/commands/get_item_estimate.h"

#include "foundation/errors.h"
#include "protocols/activesync/body_writer.h"
#include "protocols/activesync/device/device_options.h"
#include "protocols/activesync/folder_mapper.h"
#include "store/index/store_index.h"
#include "sync/sync_engine.h"

namespace ombrelin {
namespace {

constexpr std::string_view kCommand = "GetItemEstimate";
constexpr std::string_view kExcludeCompleteTasks = "8";

// The option stands in the collection itself, or in its "Options".
std::string GetCachedOptionAsString(XmlNode collection, std::string_view name, std::string_view fallback) {
  std::string value = collection.ChildText(name).value_or("");
  if (value.empty()) value = collection.Child("Options").ChildText(name).value_or("");
  return value.empty() ? std::string(fallback) : value;
}

// Reads the folder and the device's save set, and writes nothing.
size_t EstimateChanges(AS_HTTPRequest& request, const SyncFolder& folder, std::string_view key,
                       std::string_view filter_type) {
  HTTP_Debug& dump = request.Debug;
  STOREINDEXTYPE snapshot;
  if (!StoreIndex_GetSnapshot(snapshot, folder.Postoffice, folder.Mailbox, folder.Folder)) return 0;
  SYNC_Engine engine;
  const SyncLoadMode mode = key == "01" ? SyncLoadMode::StoreOnly : SyncLoadMode::StoreAndSaved;
  engine.LoadFolder(request.Identity, folder.FolderId,
                    {.Kind = snapshot.MessageClass, .Mode = mode, .Index = &snapshot});
  const int span = DeviceOptions::GetTimeSpanValue(filter_type);
  dump.WriteDebugParam_Value("FilterTypeValue", span);
  engine.GetFolderListChanges({.TimeSpan = span, .ExcludeCompleteTasks = filter_type == kExcludeCompleteTasks},
                              &snapshot);
  return engine.GetTotalChangesCount();
}

void EstimateCollection(AS_HTTPRequest& request, const FolderMapper& mapper, XmlNode collection, AS_Writer& xml) {
  HTTP_Debug& dump = request.Debug;
  const std::string key = collection.ChildText("SyncKey").value_or("");
  const auto response = xml.Nest("Response");
  xml.Status(1);
  const auto element = xml.Nest("Collection");
  const std::string item_class = collection.ChildText("Class").value_or("");
  const std::string id = collection.ChildText("CollectionId").value_or("");
  const std::optional<SyncFolder> folder = mapper.GetFolderIdFromRequest(id, item_class);
  AS_WriteProp(xml, "Class", item_class);
  AS_WriteProp(xml, "CollectionId", id);

  const std::string filter_type = GetCachedOptionAsString(collection, "FilterType", "0");
  dump.WriteDebugParam_String("Folder", folder ? folder->FolderId : "");
  dump.WriteDebugParam_String("CollectionId", id);
  dump.WriteDebugParam_String("Class", item_class);
  dump.WriteDebugParam_String("FilterType", filter_type);
  // A collection that names no folder is no error: it has nothing to bring.
  const size_t estimate = folder ? EstimateChanges(request, *folder, key, filter_type) : 0;
  dump.WriteDebugParam_Value("TotalChanges", static_cast<std::int64_t>(estimate));
  xml.Element("Estimate", estimate);
}

}  // namespace

HandlerResult AS_Cmd_GetEstimate(AS_HTTPRequest& request, AS_HTTPResponse& response) {
  return Reported([&] {
    const XmlNode root = request.Root(kCommand);
    if (!root) return HandlerResult::Handled;
    request.Debug.ClearDebug();
    AS_Writer xml = response.StartBody(kCommand);
    const FolderMapper mapper(request.Identity);
    for (const XmlNode collection : root.Child("Collections").Children("Collection")) {
      EstimateCollection(request, mapper, collection, xml);
    }
    request.OutputDebug("GetItemEstimate[Complete]");
    response.SetBody(std::move(xml));
    return HandlerResult::Handled;
  });
}

}  // namespace ombrelin
