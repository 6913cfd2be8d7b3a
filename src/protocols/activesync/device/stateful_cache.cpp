#include "protocols/activesync/device/stateful_cache.h"

#include <algorithm>

#include "foundation/errors.h"
#include "foundation/files.h"
#include "foundation/strings.h"
#include "protocols/activesync/activesync_settings.h"

namespace ombrelin {
namespace {

constexpr std::string_view kRootName = "State";
constexpr std::uint32_t kInvalidPointer = 0x80004003;

template <typename... Texts>
void Report(EventType type, const Texts&... pieces) {
  RaiseError(type, Concat(pieces...), "StatefulCache::updateState", kActiveSyncEventId);
}

// The state of that name, or where it would go.
template <typename States>
auto PlaceIn(States& states, std::string_view name) {
  return std::ranges::lower_bound(states, name, std::less<>(), [](const auto& state) { return state.Name(); });
}

void TraceUpdate(XmlNode element, std::string_view xml, std::string_view path) {
  if (!element.FirstChild()) {
    Report(EventType::Information, "Info: StatefulCache::updateState saving to disk: ", element.Name(), " = ",
           element.Text(), " into ", path);
    return;
  }
  if (!Contains(xml, "LastReturnedFolderSyncKey")) {
    Report(EventType::Information,
           "Info: StatefulCache::updateState last sync key/state information is about to be wiped");
  }
  Report(EventType::Information, "Info: StatefulCache::updateState saving state document: ", path, " [", xml, "]");
}

std::optional<FileInfo> VersionOf(std::string_view path) {
  auto info = GetFileInfo(path);
  return info ? std::optional(*std::move(info)) : std::nullopt;
}

}  // namespace

std::optional<std::string> getStateDocumentPath(const DeviceIdentity& device, std::string_view folder) {
  const auto directory = GetDeviceStateDirectory(device, folder);
  if (!directory) return std::nullopt;
  return JoinPath(*directory, kStateDocumentName);
}

std::optional<XmlDocument> getStateDocument(std::string_view path) {
  const bool exists = FileExists(path);
  auto document = exists ? DOMLoad(path, kNoXmlLibraryMessage) : XmlDocument(kRootName);
  if (!DebugStatefulCache()) return document;
  if (exists && document) {
    Report(EventType::Information, "Info: StatefulCache::getStateDocument loaded state document: ", path, " ",
           document->Xml());
  } else {
    Report(EventType::Information,
           "Info: StatefulCache::getStateDocument did not find (or could not load) state document: ", path);
  }
  return document;
}

bool SaveStateDocument(const XmlDocument& document, std::string_view path) {
  FileStatus status = CreateDirectories(GetParentFromPath(path));
  if (status) status = DOMSaveToFile(document, path);
  if (!status) {
    Report(EventType::Error, "[NodeUpdate]DOMSaveToFile failed updating state document: ", path,
           ", hResult=", std::to_string(static_cast<int>(status.Error())));
  }
  return static_cast<bool>(status);
}

std::optional<StatefulCache::Version> StatefulCache::Version::Of(const std::optional<FileInfo>& info) {
  if (!info) return std::nullopt;
  return Version{.Inode = info->Inode,
                 .Size = info->Size,
                 .ModifiedNanoseconds = info->ModifiedNanoseconds,
                 .ChangedNanoseconds = info->ChangedNanoseconds};
}

bool StatefulCache::Version::Is(const FileInfo& info) const {
  FileInfo seen;
  seen.Inode = Inode;
  seen.Size = Size;
  seen.ModifiedNanoseconds = ModifiedNanoseconds;
  seen.ChangedNanoseconds = ChangedNanoseconds;
  return info.SameVersion(seen);
}

StatefulCache::StatefulCache(DeviceIdentity identity, DeviceMutex mutex)
    : mutex_(std::move(mutex)), identity_(std::move(identity)) {}

StatefulCache::StateLock StatefulCache::LockState() {
  StateLock lock(*mutex_);
  NoticeDeletion();
  NoticeChange();
  if (!loaded_) {
    ReadDocument();
    loaded_ = true;
    LoadState();
  }
  return lock;
}

void StatefulCache::NoticeDeletion() {
  if (on_disk_ && !FileExists(*path_)) ForgetState();
}

// Two hosts may serve one data folder, and a device may go from one to the other.
void StatefulCache::NoticeChange() {
  if (!loaded_ || !path_ || HasUnsavedStates()) return;
  const auto info = VersionOf(*path_);
  const bool same = info && seen_ ? seen_->Is(*info) : !info && !seen_;
  if (!same) ForgetState();
}

void StatefulCache::ReadDocument() {
  if (!path_) return;
  // Taken first: a write that comes between is noticed on the next call.
  seen_ = Version::Of(VersionOf(*path_));
  const auto document = getStateDocument(*path_);
  if (!document) throw ComError(kInvalidPointer, "Invalid pointer", "StatefulCache::getState", *path_);
  const std::vector<XmlNode> children = document->Root().Children();
  states_.reserve(children.size());
  for (const XmlNode element : children) {
    // Of two with one name, the first counts.
    const auto place = PlaceIn(states_, element.Name());
    if (place == states_.end() || place->Name() != element.Name()) states_.insert(place, StateOf(element));
  }
  on_disk_ = !states_.empty();
}

void StatefulCache::setStateDocumentPath(std::optional<std::string> path) {
  // Inside the library, paths that differ in case name the same file.
  if (path.has_value() == path_.has_value() && (!path || EqualsNoCase(*path, *path_))) return;
  if (loaded_) ForgetState();
  path_ = std::move(path);
}

void StatefulCache::ForgetState() {
  states_.clear();
  loaded_ = false;
  on_disk_ = false;
  seen_.reset();
  ++generation_;
  resetMemoryState();
}

StatefulCache::State StatefulCache::StateOf(XmlNode element) {
  if (!element.FirstChild() && element.Attributes().empty()) {
    return State(element.Name(), element.Text());
  }
  XmlWriter xml(XmlReader::Store);
  element.WriteTo(xml);
  return State(element.Name(), xml.Finish(), true);
}

std::optional<XmlDocument> StatefulCache::ElementOf(const State& state) {
  if (state.IsElement) return XmlDocument::Parse(state.Value());
  XmlDocument value(state.Name());
  value.Root().SetText(state.Value());
  return value;
}

const StatefulCache::State* StatefulCache::FindState(std::string_view name) const {
  const auto found = PlaceIn(states_, name);
  return found != states_.end() && found->Name() == name ? &*found : nullptr;
}

bool StatefulCache::HasUnsavedStates() const { return std::ranges::any_of(states_, &State::Unsaved); }

std::optional<XmlDocument> StatefulCache::getState(std::string_view name) const {
  const State* found = FindState(name);
  return found ? ElementOf(*found) : std::nullopt;
}

std::string StatefulCache::getStateText(std::string_view name) const {
  const State* found = FindState(name);
  return found && !found->IsElement ? std::string(found->Value()) : std::string();
}

void StatefulCache::updateState(XmlNode element) {
  State state = StateOf(element);
  state.Unsaved = true;
  const auto place = PlaceIn(states_, state.Name());
  if (place == states_.end() || place->Name() != state.Name()) {
    states_.insert(place, std::move(state));
  } else if (place->IsElement != state.IsElement || place->Value() != state.Value()) {
    *place = std::move(state);
  }
}

void StatefulCache::updateState(std::string_view name, std::string_view text) {
  if (getStateText(name) == text) return;
  const XmlDocument value(name);
  value.Root().SetText(text);
  updateState(value.Root());
}

void StatefulCache::ApplyUnsavedStates(XmlNode root) const {
  for (const State& state : states_) {
    const auto element = state.Unsaved ? ElementOf(state) : std::nullopt;
    if (!element) continue;
    if (DebugStatefulCache()) TraceUpdate(element->Root(), state.Xml(), *path_);
    root.Child(state.Name()).Remove();
    root.AppendCopy(element->Root());
  }
}

bool StatefulCache::SaveChangedStates() {
  if (!path_ || !HasUnsavedStates()) return true;
  // Changes to a document that has since been deleted go with it.
  NoticeDeletion();
  if (states_.empty()) return true;

  const auto document = getStateDocument(*path_);
  if (!document) {
    Report(EventType::Error, "[NodeUpdate] Unable to Open State Document Cache: ", *path_);
    return false;
  }
  ApplyUnsavedStates(document->Root());
  if (!SaveStateDocument(*document, *path_)) return false;
  for (State& state : states_) state.Unsaved = false;
  // A device keeps its states for hours, and rarely gains another after its first requests.
  states_.shrink_to_fit();
  on_disk_ = true;
  seen_ = Version::Of(VersionOf(*path_));
  return true;
}

}  // namespace ombrelin
