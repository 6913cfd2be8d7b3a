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
  const bool unsaved = std::ranges::any_of(states_, [](const auto& entry) { return entry.second.Unsaved; });
  if (!loaded_ || !path_ || unsaved) return;
  const auto info = VersionOf(*path_);
  const bool same = info && seen_ ? info->SameVersion(*seen_) : !info && !seen_;
  if (!same) ForgetState();
}

void StatefulCache::ReadDocument() {
  if (!path_) return;
  // Taken first: a write that comes between is noticed on the next call.
  seen_ = VersionOf(*path_);
  const auto document = getStateDocument(*path_);
  if (!document) throw ComError(kInvalidPointer, "Invalid pointer", "StatefulCache::getState", *path_);
  for (const XmlNode element : document->Root().Children()) states_.emplace(element.Name(), StateOf(element));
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

// Most states are a key or a number: those keep their text alone, as every device holds a dozen of them.
StatefulCache::State StatefulCache::StateOf(XmlNode element) {
  if (!element.FirstChild() && element.Attributes().empty()) return {.Text = element.Text()};
  XmlWriter xml(XmlReader::Store);
  element.WriteTo(xml);
  return {.Xml = xml.Finish()};
}

std::optional<XmlDocument> StatefulCache::ElementOf(std::string_view name, const State& state) {
  if (!state.Xml.empty()) return XmlDocument::Parse(state.Xml);
  XmlDocument value(name);
  value.Root().SetText(state.Text);
  return value;
}

std::optional<XmlDocument> StatefulCache::getState(std::string_view name) const {
  const auto found = states_.find(name);
  return found == states_.end() ? std::nullopt : ElementOf(found->first, found->second);
}

std::string StatefulCache::getStateText(std::string_view name) const {
  const auto found = states_.find(name);
  return found == states_.end() ? std::string() : found->second.Text;
}

void StatefulCache::updateState(XmlNode element) {
  State state = StateOf(element);
  state.Unsaved = true;
  const auto [held, added] = states_.try_emplace(std::string(element.Name()), state);
  if (added || (held->second.Xml == state.Xml && held->second.Text == state.Text)) return;
  held->second = std::move(state);
}

void StatefulCache::updateState(std::string_view name, std::string_view text) {
  if (getStateText(name) == text) return;
  const XmlDocument value(name);
  value.Root().SetText(text);
  updateState(value.Root());
}

void StatefulCache::ApplyUnsavedStates(XmlNode root) const {
  for (const auto& [name, state] : states_) {
    const auto element = state.Unsaved ? ElementOf(name, state) : std::nullopt;
    if (!element) continue;
    if (DebugStatefulCache()) TraceUpdate(element->Root(), state.Xml, *path_);
    root.Child(name).Remove();
    root.AppendCopy(element->Root());
  }
}

bool StatefulCache::SaveChangedStates() {
  if (!path_ || std::ranges::none_of(states_, [](const auto& entry) { return entry.second.Unsaved; })) return true;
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
  for (auto& [name, state] : states_) state.Unsaved = false;
  on_disk_ = true;
  seen_ = VersionOf(*path_);
  return true;
}

}  // namespace ombrelin
