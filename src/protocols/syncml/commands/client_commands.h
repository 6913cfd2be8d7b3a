// The `Add`, `Replace` and `Delete` commands of one client `Sync`, applied to the store folder that the `Sync` names.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/xml_document.h"
#include "http/request_record.h"
#include "protocols/syncml/sessions/message_header.h"
#include "protocols/syncml/stores/data_stores.h"
#include "sync/folder_item_list.h"

namespace ombrelin {

class CLIENTSESSION;
class StoreFolder;

/// What the commands of one `Sync` share. Lives for the one `Sync`.
struct ClientSync {
  CLIENTSESSION& Session;
  XmlNode SyncBody;
  XmlNode SyncNode;
  XmlDocument& Response;
  MESSAGECOMMANDPACK& Command;
  RESPONSE_HEADER& Header;
  SyncMLAuth Authentication = SyncMLAuth::Invalid;  ///< the `Sync`'s own, or the session's
  std::string Source;                               ///< the client's database
  std::string Target;                               ///< the server store
  std::string_view FolderName;                      ///< the folder that the target names
  SyncMessageClass MessageClass = SyncMessageClass::None;
  SyncStoreIndex Index = SyncStoreIndex::None;
  StoreFolder* Folder = nullptr;  ///< the open store folder
  FOLDERITEMLISTTYPE StoreList;
  FOLDERITEMLISTTYPE TasksList;
  bool TasksListReady = false;  ///< `TasksList` holds the "/Tasks" save set
  /// The client ids and server ids of the items that were new to the server, for the `Map` sent back.
  std::vector<std::pair<std::string, std::string>> MapItems;
  /// An item of the store holds changes made elsewhere that the device has not got, though the device changed it in
  /// this sync; the next sync compares the folder with the device's list again.
  bool SeriesLeftBehind = false;

  /// The "/Tasks" list, read on first use.
  FOLDERITEMLISTTYPE& Tasks();
};

/// Each processes the commands of one kind in document order and answers them with statuses. True when there were
/// some.
bool ProcessSyncNodes_Add(ClientSync& sync);
bool ProcessSyncNodes_Replace(ClientSync& sync);
bool ProcessSyncNodes_Delete(ClientSync& sync);

/// The login that a command works under: a `Cred` of the body, which must name the session's mailbox, else the
/// `Sync`'s.
SyncMLAuth CommandAuthentication(const ClientSync& sync);

/// Checks a `Cred` found inside a message: it must be valid and name the session's own mailbox.
SyncMLAuth AuthenticateInnerCred(const CLIENTSESSION& session, const MESSAGECOMMANDPACK& command, XmlNode cred);

}  // namespace ombrelin
