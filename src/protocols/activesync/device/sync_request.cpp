#include "protocols/activesync/device/sync_request.h"

#include <algorithm>
#include <unordered_set>

#include "foundation/strings.h"
#include "http/reloadable_settings.h"
#include "protocols/activesync/activesync_settings.h"

namespace ombrelin {
namespace {

constexpr std::int64_t kSecondsPerMinute = 60;
constexpr std::int64_t kShortestWait = 60;
constexpr std::int64_t kLongestWait = 3540;

int NumberOr(std::string_view text, int fallback) { return text.empty() ? fallback : ToInt(text); }

int RestrictTimeout(std::int64_t seconds) {
  return std::min(static_cast<int>(std::clamp(seconds, kShortestWait, kLongestWait)), AS_getSystemMaximumTimeOut());
}

int ReadTimeout(XmlNode sync) {
  if (const auto seconds = sync.ChildText("HeartbeatInterval"))
    return RestrictTimeout(NumberOr(*seconds, kShortestWait));
  if (const auto minutes = sync.ChildText("Wait")) return RestrictTimeout(NumberOr(*minutes, 1) * kSecondsPerMinute);
  return SyncRequest::kNoWait;
}

std::vector<std::string> NamedCollectionIds(XmlNode sync) {
  std::vector<std::string> ids;
  for (const XmlNode collection : sync.Child("Collections").Children("Collection")) {
    ids.push_back(collection.ChildText("CollectionId").value_or(""));
  }
  return ids;
}

}  // namespace

int RestrictWindowSize(int size) {
  const int maximum = AS_GetMaximumWindowSize();
  return size <= 0 || size > maximum ? maximum : size;
}

bool SyncRequest::ApplyRequest(XmlNode sync) {
  const std::vector<std::string> named = NamedCollectionIds(sync);
  const bool partial = static_cast<bool>(sync.Child("Partial"));
  if (!partial) {
    const std::unordered_set<std::string_view, HashNoCase, EqualNoCase> wanted(named.begin(), named.end());
    std::erase_if(CollectionIds, [&](const std::string& id) { return !wanted.contains(id); });
    *this = SyncRequest{.CollectionIds = std::move(CollectionIds)};
  }

  Timeout = ReadTimeout(sync);
  if (const auto size = sync.ChildText("WindowSize")) {
    ClientWindowSize = NumberOr(*size, kDefaultWindowSize);
    WindowSize = RestrictWindowSize(ClientWindowSize);
  }
  std::unordered_set<std::string> listed(CollectionIds.begin(), CollectionIds.end());
  for (const std::string& id : named) {
    if (listed.insert(id).second) CollectionIds.push_back(id);
  }
  return !partial || HasCollections();
}

void CollectionRequest::ApplyRequest(XmlNode collection) {
  const auto key = collection.ChildText("SyncKey");
  if (!key) return;
  SyncKey = *key;
  const bool initial = IsInitialSyncKey(SyncKey);
  if (initial) ResetToDefaults();
  // The first Sync names them; a stored request carries them on, since later ones do not.
  if (const XmlNode supported = collection.Child("Supported"); supported && (initial || !HasSupported)) {
    HasSupported = true;
    for (const XmlNode element : supported.Children()) Supported.emplace(element.Name());
  }
  if (initial) return;

  Class = collection.ChildText("Class").value_or("");
  DeletesAsMoves = collection.ChildText("DeletesAsMoves") != "0";
  GetChanges = collection.ChildText("GetChanges") != "0";
  const auto size = collection.ChildText("WindowSize");
  ClientWindowSize = size ? ToInt(*size) : kUnlimitedWindowSize;
  WindowSize = RestrictWindowSize(size ? ClientWindowSize : kDefaultWindowSize);
  ConversationMode = collection.ChildText("ConversationMode") == "1";
  Options.ApplyOptions(collection.Child("Options"));
  ReturnSMS = std::ranges::any_of(collection.Children("Options"),
                                  [](XmlNode options) { return options.ChildText("Class") == "SMS"; });
}

void CollectionRequest::ResetToDefaults() {
  *this = CollectionRequest{.SyncKey = std::move(SyncKey), .Options = std::move(Options)};
  Options.ResetToDefaults();
}

}  // namespace ombrelin
