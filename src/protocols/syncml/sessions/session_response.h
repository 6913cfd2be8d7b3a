// The server's changes, cut into as many messages as the client's size limit needs. One `SESSION_RESPONSE` lives in
// each session and remembers, between messages, which store, which list, which item and how much of a long item went
// out already.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "foundation/xml_document.h"
#include "http/request_record.h"
#include "protocols/syncml/stores/data_stores.h"
#include "sync/folder_item_list.h"
#include "sync/state_paths.h"
#include "sync/sync_engine.h"

namespace ombrelin {

class CLIENTSESSION;
struct RESPONSE_HEADER;
struct SYNCHEADERINFO;

/// What one command may carry beside its data, on top of what the message holds already.
inline constexpr int kItemBaseAllowance = 16;
/// Room kept free for the end of a message that closes with a chunk.
inline constexpr int kChunkTailAllowance = 12;

class SESSION_RESPONSE {
 public:
  using ItemMap = std::map<std::string, FOLDERSYNCITEMTYPE, std::less<>>;

  SESSION_RESPONSE() = default;
  SESSION_RESPONSE(const SESSION_RESPONSE&) = delete;
  SESSION_RESPONSE& operator=(const SESSION_RESPONSE&) = delete;

  /// A copy of the change list being sent, and the item to send next. Guarded by `Mutex`.
  ItemMap Items;
  ItemMap::iterator Cursor = Items.end();
  std::mutex Mutex;

  std::int32_t UsedBytes = 0;  ///< characters of the response composed so far, in its XML form
  ClientFamily ClientKind = ClientFamily::Unknown;
  std::int32_t MaxMsgSize = -1;  ///< the client's limit; -1 for none
  std::string DeviceID;          ///< the client's device id
  DeviceIdentity Device;         ///< whose items are being shaped for the client
  std::int32_t StoreCursor = 0;  ///< the data store being sent, 0 to 3
  SyncChangeType ChangeType = SyncChangeType::Add;
  bool SendingTasks = false;     ///< the calendar's own lists are sent, and the tasks that it carries are going out
  std::int32_t ChunkOffset = 0;  ///< bytes of the current item sent in earlier messages
  std::int32_t ChunkSize = 0;    ///< bytes of it sent in this message
  bool MessageFull = false;      ///< no room is left, or the current item goes on in the next message
  bool Repopulate = true;        ///< the next change list is copied into `Items` before it is sent
  bool FinalPending = true;      ///< every change has been sent: the message gets `Final`

  /// Appends the list's items from the cursor on to `changes` (the writer of the store's `Sync`), as far as the message
  /// has room. `number_of_changes`
  /// becomes the size of the list. The number of items appended.
  int PrepareChanges(const FOLDERITEMLISTTYPE& list, SyncChangeType type, SyncMessageClass message_class,
                     std::string_view content_type, std::string_view version, XmlWriter& changes,
                     int& number_of_changes, RESPONSE_HEADER& header);
  int AppendChangeBlock(SyncChangeType type, SyncMessageClass message_class, std::string_view content_type,
                        std::string_view version, XmlWriter& changes, RESPONSE_HEADER& header);
  /// The same, once the errors of the block are taken care of.
  int AppendChangesFromCursor(SyncChangeType type, SyncMessageClass message_class, std::string_view content_type,
                              std::string_view version, XmlWriter& changes, RESPONSE_HEADER& header);
  /// The item at the cursor; the length appended, 0 for none.
  std::size_t AppendChangeItem(SyncChangeType type, SyncMessageClass message_class, std::string_view content_type,
                               std::string_view version, XmlWriter& changes, RESPONSE_HEADER& header);

  void Populate(const FOLDERITEMLISTTYPE& list);
  void SetFirstChange();
  const FOLDERSYNCITEMTYPE* GetCurrentItem();
};

/// Finds the server's changes of every store that is to send them (after the client's last `Sync` with `Final`).
void PrepareSyncData(CLIENTSESSION& session, const SYNCHEADERINFO& info);

/// The store loop: appends a `Sync` for each store from the store cursor on, until the message is full, and sets
/// `FinalPending` once all are sent, or the session's `ServerChangesPending` while some remain.
void AppendServerChanges(CLIENTSESSION& session, const SYNCHEADERINFO& info, XmlDocument& response,
                         RESPONSE_HEADER& header);

/// "Add", "Delete" or "Replace".
std::string_view GetResponseActionName(SyncChangeType type);

/// One `Add`, `Delete` or `Replace` of an item, with as much of its data as `CalculateItemFragmentation` allows,
/// written to `command`. Without a writer, a measuring run: the length of the command without its data. 0 when the
/// item does not fit.
std::size_t GenerateResponseItem_Action(SyncChangeType type, const FOLDERSYNCITEMTYPE& item, SESSION_RESPONSE& response,
                                        XmlWriter* command, std::string_view content_type, std::string_view version,
                                        std::string_view data, RESPONSE_HEADER& header);

/// Decides how much of an item of `length` bytes goes into this message, and sets the chunk fields. False for none.
bool CalculateItemFragmentation(SyncChangeType type, const FOLDERSYNCITEMTYPE& item, SESSION_RESPONSE& response,
                                std::string_view content_type, std::string_view version, std::size_t length,
                                RESPONSE_HEADER& header);

}  // namespace ombrelin
