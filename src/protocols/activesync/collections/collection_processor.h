// The work on one collection of a Sync, step by step: the class that Cmd_Sync_ProcessCollection runs. Its handling of
// the device's sync key lies in collection_keys.cpp, the rest in process_collection.cpp.
#pragma once

#include <string>
#include <string_view>

#include "protocols/activesync/collections/collection_sync_data.h"
#include "protocols/activesync/collections/collection_work.h"
#include "protocols/activesync/collections/process_collection.h"
#include "protocols/activesync/device/sync_collection.h"
#include "protocols/activesync/response.h"

namespace ombrelin {

// How the request's key relates to what the device was last told.
struct KeyDecision {
  bool Accepted = false;
  bool Resend = false;       ///< the device asks again for the answer before the last
  bool RepeatsLast = false;  ///< it repeats its last request, whose answer is remembered
  bool StartsOver = false;   ///< its last answer is lost, and it is given all anew
};

class CollectionProcessor {
 public:
  CollectionProcessor(AS_Writer& collections, CollectionSyncData& collection, const CollectionContext& context)
      : collections_(collections),
        data_(collection),
        context_(context),
        state_(*collection.State),
        request_(collection.State->Request()),
        key_(request_.SyncKey),
        dump_(context.Response.Request.Debug) {}

  CollectionResult Run();

 private:
  SyncCollection& State() { return state_; }
  CollectionWork& Work() const { return *data_.Work; }
  const DeviceIdentity& Device() const { return context_.Response.Request.Identity; }
  bool IsFull() const { return key_ == kFullContentSyncKey || decision_.StartsOver; }

  KeyDecision Decide();
  void StartOver();
  int Window() const;
  XmlNode FindElement() const;
  bool IsNamed() const { return static_cast<bool>(FindElement()); }
  void LogRefusedKey() const;

  void ProcessAccepted();
  void NoteIndexUnused() const;
  bool PrepareChanges();
  void ComputeLists();
  void ApplyClientCommands(XmlNode commands);
  void SendServerChanges();
  void WriteCommandsAgain(const std::vector<SentCommand>& commands);
  bool StoreMovedPast(std::string_view stamp) const;

  void WriteElement();
  void ChooseNewKey();
  void NoteMissingFolder();
  CollectionResult Result();

  AS_Writer& collections_;
  CollectionSyncData& data_;
  const CollectionContext& context_;
  SyncCollection& state_;
  const CollectionRequest request_;
  std::string key_;
  HTTP_Debug& dump_;

  std::string last_returned_;
  KeyDecision decision_;
  int window_ = 0;
  bool changes_needed_ = false;
  bool lists_sent_ = false;
  AS_Writer responses_;
  bool has_responses_ = false;
  /// The device sent commands: its new key must reach it, even when no command needs an answer.
  bool applied_commands_ = false;
  AS_Writer server_;
  ServerChangesResult server_result_ = ServerChangesResult::NoneVisited;
};

}  // namespace ombrelin
