#include "protocols/activesync/device/sync_collection.h"

#include "foundation/dates.h"
#include "foundation/errors.h"
#include "foundation/files.h"
#include "foundation/printf.h"
#include "foundation/strings.h"
#include "protocols/activesync/activesync_settings.h"
#include "sync/folder_item_list.h"

namespace ombrelin {
namespace {

constexpr std::string_view kCollection = "Collection";
constexpr std::string_view kLastReturnedSyncKey = "LastReturnedSyncKey";
constexpr std::string_view kLastChangeSyncKey = "LastChangeSyncKey";
constexpr std::string_view kLastClientSyncKey = "LastClientSyncKey";
constexpr std::string_view kSyncState = "SyncState";
constexpr std::string_view kClientAdds = "ClientAdds";
constexpr std::string_view kPreviousAnswer = "PreviousAnswer";
constexpr std::string_view kSavedListSyncKey = "SavedListSyncKey";

void BackUpStateDocument(std::string_view path, std::string_view key) {
  const std::string name = GetValidFilesystemString(Concat("State.", key));
  if (EqualsNoCase(name, kStateDocumentName)) return;
  static_cast<void>(CopyFile(path, JoinPath(GetParentFromPath(path), name), {.Flush = false}));
}

}  // namespace

SyncCollection::SyncCollection(DeviceIdentity identity, DeviceMutex mutex, std::string collection_id)
    : StatefulCache(std::move(identity), std::move(mutex)), collection_id_(std::move(collection_id)) {}

void SyncCollection::LoadState() {
  TakeBackUnsavedAnswer();
  const auto stored = remembered_ ? getState(kCollection) : std::nullopt;
  if (!stored) return;
  request_.ApplyRequest(stored->Root());
  request_.Options.PreviousFilterTimeSpan = request_.Options.FilterTimeSpan;
}

// The process ended after the document was written and before the save set was: the answer never left.
void SyncCollection::TakeBackUnsavedAnswer() {
  const std::string expected = getStateText(kSavedListSyncKey);
  if (expected.empty() || !save_set_path_ || FOLDERITEMLISTTYPE::SaveSetHoldsKey(*save_set_path_, expected)) return;
  const auto previous = getState(kPreviousAnswer);
  const XmlNode answer = previous ? previous->Root() : XmlNode();
  updateState(kLastReturnedSyncKey, answer.Attribute("SyncKey").value_or(""));
  updateState(kLastChangeSyncKey, answer.Attribute("LastChangeSyncKey").value_or(""));
  updateState(kSavedListSyncKey, "");
  updateState(XmlDocument(kPreviousAnswer).Root());
}

void SyncCollection::resetMemoryState() {
  request_.ResetToDefaults();
  more_available_ = false;
  previous_answer_ = {};
  previous_answer_read_ = false;
  backup_due_ = false;
}

void SyncCollection::ApplyRequest(XmlNode collection) {
  const StateLock lock = LockState();
  request_.ApplyRequest(collection);
  if (collection.ChildText("SyncKey") == kInitialSyncKey) {
    for (const std::string_view key :
         {kLastReturnedSyncKey, kLastChangeSyncKey, kLastClientSyncKey, kSavedListSyncKey}) {
      updateState(key, "");
    }
    updateState(XmlDocument(kClientAdds).Root());
    updateState(XmlDocument(kPreviousAnswer).Root());
    previous_answer_ = {};
  }
  StoreRequest(collection);
}

// A device sends its options only when they change, and the elements that it holds only with its first Sync, so the
// stored ones stay until then.
void SyncCollection::StoreRequest(XmlNode collection) {
  const bool keeps_options = !collection.Child("Options");
  const bool keeps_supported = !collection.Child("Supported") && collection.ChildText("SyncKey") != kInitialSyncKey;
  const auto stored = keeps_options || keeps_supported ? getState(kCollection) : std::nullopt;
  if (!stored) return updateState(collection);

  const XmlDocument merged(kCollection);
  for (const XmlNode element : collection.Children()) merged.Root().AppendCopy(element);
  const auto keep = [&](std::string_view name) {
    for (const XmlNode element : stored->Root().Children(name)) merged.Root().AppendCopy(element);
  };
  if (keeps_options) keep("Options");
  if (keeps_supported) keep("Supported");
  updateState(merged.Root());
}

bool SyncCollection::WasSyncedWithin(std::int64_t seconds) const {
  const std::string& key = request_.SyncKey;
  if (IsEmptySyncKey(key) || key == kFullContentSyncKey || IsResumingSyncKey(key)) return false;
  return last_sync_time_ > 0 && TQ_TimeStamp() - last_sync_time_ < seconds;
}

bool SyncCollection::SaveState() {
  const StateLock lock(*mutex_);
  if (!SaveChangedStates()) return false;
  if (std::exchange(backup_due_, false) && StateDocumentPath()) {
    BackUpStateDocument(*StateDocumentPath(), getStateText(kLastReturnedSyncKey));
  }
  return true;
}

// Nothing would save a change to a collection that its device does not remember.
bool SyncCollection::MayChange(std::string_view accessor) const {
  if (remembered_) return true;
  const std::string source = Concat("SyncRequest::", accessor);
  const std::string text =
      Printf("%s CollectionId not found in SyncCollectionMap: Device=%s, Postoffice=%s, Mailbox=%s, CollectionId=%s",
             source, Identity().DeviceId, Identity().Postoffice, Identity().Mailbox, collection_id_);
  RaiseError(EventType::Error, StripLineBreaks(text), source, kActiveSyncEventId);
  return false;
}

CollectionRequest SyncCollection::Request() {
  const StateLock lock = LockState();
  return request_;
}

std::string SyncCollection::getLastReturnedSyncKey() {
  const StateLock lock = LockState();
  return getStateText(kLastReturnedSyncKey);
}

void SyncCollection::setLastReturnedSyncKey(std::string_view key) {
  const StateLock lock = LockState();
  if (!MayChange("setLastReturnedSyncKey")) return;
  updateState(kLastReturnedSyncKey, key);
  backup_due_ = GetBackUpStateDocs();
}

std::string SyncCollection::getLastChangeSyncKey() {
  const StateLock lock = LockState();
  const std::string key = getStateText(kLastChangeSyncKey);
  return key.empty() ? getStateText(kLastReturnedSyncKey) : key;
}

void SyncCollection::setLastChangeSyncKey(std::string_view key) {
  const StateLock lock = LockState();
  if (MayChange("setLastChangeSyncKey")) updateState(kLastChangeSyncKey, key);
}

std::string SyncCollection::getLastClientSyncKey() {
  const StateLock lock = LockState();
  return getStateText(kLastClientSyncKey);
}

void SyncCollection::setLastClientSyncKey(std::string_view key) {
  const StateLock lock = LockState();
  if (MayChange("setLastClientSyncKey")) updateState(kLastClientSyncKey, key);
}

SyncState SyncCollection::getSyncState() {
  const StateLock lock = LockState();
  return more_available_ ? SyncState::MoreAvailable : static_cast<SyncState>(ToInt(getStateText(kSyncState)));
}

void SyncCollection::setSyncState(SyncState state) {
  const StateLock lock = LockState();
  if (!MayChange("setSyncState")) return;
  more_available_ = state == SyncState::MoreAvailable;
  if (!more_available_) updateState(kSyncState, std::to_string(static_cast<int>(state)));
}

PreviousAnswer SyncCollection::getPreviousAnswer() {
  const StateLock lock = LockState();
  if (!std::exchange(previous_answer_read_, true)) previous_answer_ = ReadPreviousAnswer();
  return previous_answer_;
}

// The commands name their items, which are written again from the store; a document whose commands carry their
// ApplicationData holds the whole answer, which is sent again as it was.
PreviousAnswer SyncCollection::ReadPreviousAnswer() const {
  const auto stored = getState(kPreviousAnswer);
  const XmlNode root = stored ? stored->Root() : XmlNode();
  const auto result = root.Attribute("ServerChangesResult");
  if (!result) return {};
  auto sent = std::make_shared<std::vector<SentCommand>>();
  std::shared_ptr<AS_Writer> whole;
  for (const XmlNode command : root.Children()) {
    const std::string server_id = command.ChildText("ServerId").value_or("");
    sent->push_back({.Element = std::string(command.Name()),
                     .Id = std::string(command.Attribute("Id").value_or(server_id)),
                     .ServerId = server_id,
                     .Class = command.ChildText("Class").value_or("")});
    if (command.Child("ApplicationData") && !whole) whole = std::make_shared<AS_Writer>();
  }
  if (whole) {
    for (const XmlNode command : root.Children()) command.WriteTo(*whole);
  }
  return {.PreviousReturnedSyncKey = std::string(root.Attribute("SyncKey").value_or("")),
          .PreviousReturnedChanges = std::move(whole),
          .PreviousServerChangesResult = ToInt(*result),
          .Sent = std::move(sent)};
}

void SyncCollection::setPreviousAnswer(PreviousAnswer answer) {
  const StateLock lock = LockState();
  if (!MayChange("setPreviousReturnedSyncKey")) return;
  const XmlDocument stored(kPreviousAnswer);
  if (answer.Exists()) {
    XmlNode root = stored.Root();
    root.SetAttribute("SyncKey", answer.PreviousReturnedSyncKey);
    root.SetAttribute("ServerChangesResult", std::to_string(answer.PreviousServerChangesResult));
    root.SetAttribute("LastChangeSyncKey", getStateText(kLastChangeSyncKey));
    const std::vector<SentCommand> none;
    for (const SentCommand& command : answer.Sent ? *answer.Sent : none) {
      XmlNode element = root.AppendChild(command.Element);
      if (command.Id != command.ServerId) element.SetAttribute("Id", command.Id);
      if (!command.Class.empty()) element.AppendChild("Class").SetText(command.Class);
      element.AppendChild("ServerId").SetText(command.ServerId);
    }
  }
  updateState(stored.Root());
  previous_answer_ = std::move(answer);
  previous_answer_read_ = true;
}

// The document's state holds what the disk keeps of the answer, and is read again on its next use.
void SyncCollection::ReleasePreviousAnswer() {
  const StateLock lock(*mutex_);
  previous_answer_ = {};
  previous_answer_read_ = false;
}

std::string SyncCollection::getSavedListSyncKey() {
  const StateLock lock = LockState();
  return getStateText(kSavedListSyncKey);
}

void SyncCollection::setSavedListSyncKey(std::string_view key) {
  const StateLock lock = LockState();
  if (MayChange("setSavedListSyncKey")) updateState(kSavedListSyncKey, key);
}

std::uint64_t SyncCollection::getStateGeneration() {
  const StateLock lock = LockState();
  return Generation();
}

std::map<std::string, std::string, std::less<>> SyncCollection::getClientAdds(std::string_view key) {
  const StateLock lock = LockState();
  std::map<std::string, std::string, std::less<>> adds;
  const auto stored = getState(kClientAdds);
  if (!stored || stored->Root().Attribute("SyncKey").value_or("") != key || key.empty()) return adds;
  for (const XmlNode add : stored->Root().Children("Add")) {
    adds.emplace(add.ChildText("ClientId").value_or(""), add.ChildText("ServerId").value_or(""));
  }
  return adds;
}

void SyncCollection::setClientAdds(std::string_view key, const std::map<std::string, std::string, std::less<>>& adds) {
  const StateLock lock = LockState();
  if (!MayChange("setClientAdds")) return;
  const XmlDocument stored(kClientAdds);
  stored.Root().SetAttribute("SyncKey", key);
  for (const auto& [client_id, server_id] : adds) {
    XmlNode add = stored.Root().AppendChild("Add");
    add.AppendChild("ClientId").SetText(client_id);
    add.AppendChild("ServerId").SetText(server_id);
  }
  updateState(stored.Root());
}

}  // namespace ombrelin
