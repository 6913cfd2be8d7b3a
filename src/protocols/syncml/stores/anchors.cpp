#include "protocols/syncml/stores/anchors.h"

#include "foundation/dates.h"
#include "foundation/strings.h"
#include "platform/clock.h"

namespace ombrelin {
namespace {

bool IsTimeAnchor(std::string_view anchor) { return Contains(anchor, "T"); }

}  // namespace

std::int64_t aToInt64(std::string_view text) { return ToInt64(text); }

std::int64_t GetEpochTime(std::string_view text) {
  const auto time = ConvertVCALTimetoFILETIME(text);
  return time ? UnixTimeFromFileTime(*time) : 0;
}

std::int64_t GetSyncAnchorValue(std::string_view anchor) {
  return IsTimeAnchor(anchor) ? GetEpochTime(anchor) : aToInt64(anchor);
}

std::int64_t SyncMLServer_GetCurrentEpochTime() { return UnixTimeFromFileTime(Now()); }

std::string FormatAnchorTime(std::int64_t seconds) { return FileTimeToGMTVCALTime(UnixTimeToFileTime(seconds)) + "Z"; }

std::string ConvertAnchorForClient(std::string_view stored, bool text_anchors) {
  if (stored.empty()) return {};
  if (IsTimeAnchor(stored)) return text_anchors ? std::string(stored) : std::to_string(GetEpochTime(stored));
  // A count goes back as it was given: a client that finds no Last anchor takes the sync for a slow one.
  return text_anchors ? FormatAnchorTime(aToInt64(stored)) : std::string(stored);
}

std::string NewServerAnchor(bool text_anchors) {
  const std::int64_t now = SyncMLServer_GetCurrentEpochTime();
  return text_anchors ? FormatAnchorTime(now) : std::to_string(now);
}

}  // namespace ombrelin
