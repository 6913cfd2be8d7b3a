#include "foundation/debug_log.h"
#include "foundation/printf.h"
#include "protocols/activesync/activesync_settings.h"
#include "protocols/activesync/collections/collection_processor.h"
#include "protocols/activesync/device/sync_keys.h"

namespace ombrelin {

KeyDecision CollectionProcessor::Decide() {
  if (context_.Timing == SyncTiming::Deferred) return {.Accepted = true};
  if (last_returned_.empty()) return {.Accepted = IsEmptySyncKey(key_) || key_ == kFullContentSyncKey};

  const PreviousAnswer& previous = data_.Previous;
  KeyDecision decision;
  decision.Resend = PermitPreviousSyncKey() > 0 && !previous.PreviousReturnedSyncKey.empty() &&
                    key_ == previous.PreviousReturnedSyncKey;
  decision.Accepted = decision.Resend || IsEmptySyncKey(key_) || key_ == kFullContentSyncKey || key_ == last_returned_;
  const std::string last_client = State().getLastClientSyncKey();
  if (!decision.Accepted && !last_client.empty() && key_ == last_client) {
    if (!previous.Exists()) {
      DebugLog("Previous sync key detected. No previous response to send, resyncing collection.");
      decision.Accepted = decision.StartsOver = TreatRepeatSyncAsNewSync();
    } else {
      DebugLog("Previous sync key detected. Resending previous response.");
      decision.Accepted = decision.RepeatsLast = true;
    }
  }
  State().setLastClientSyncKey(key_);
  return decision;
}

void CollectionProcessor::LogRefusedKey() const {
  std::string text = Printf("Client sent old sync key for folder %s. Client(Request)=%s, Server(LastResponse)=%s",
                            data_.CollectionId, key_, last_returned_);
  if (!data_.Previous.PreviousReturnedSyncKey.empty()) {
    text += Printf(", Server(PreviousResponseSyncKey)=%s", data_.Previous.PreviousReturnedSyncKey);
  }
  DebugLog("%s. Communication error may have occurred when sending last sync response.\n", text);
}

void CollectionProcessor::ChooseNewKey() {
  if (decision_.Resend) {
    data_.NewSyncKey = last_returned_;
    if (PermitPreviousSyncKey() <= 1) {
      data_.Previous = {};
      data_.SavePrevious = true;
    }
    return;
  }
  if (server_result_ == ServerChangesResult::MoreAvailable && request_.ClientWindowSize != kUnlimitedWindowSize) {
    data_.NewSyncKey = GenerateResumeSyncKey(key_);
  }
  if (!request_.GetChanges) data_.NewSyncKey = key_;

  // A key that repeats one answered before would make the two answers one. Within one stamp the counter only rises.
  const std::string_view base = GetBaseSyncKey(data_.NewSyncKey);
  const bool same_stamp =
      !IsResumingSyncKey(data_.NewSyncKey) && !base.empty() && base == GetBaseSyncKey(last_returned_);
  if (data_.NewSyncKey != last_returned_ && !same_stamp) {
    data_.Reported = true;
  } else if (PermitPreviousSyncKey() > 0) {
    data_.NewSyncKey = MakeSyncKeyUnique(same_stamp ? last_returned_ : data_.NewSyncKey);
  }
}

}  // namespace ombrelin
