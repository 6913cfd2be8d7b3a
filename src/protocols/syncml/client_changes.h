// The client's own changes: its `Sync` commands, one for each data store, with their `Add`, `Replace` and `Delete`
// commands. Each is applied to the store, answered with a status, and recorded in the device's save set; new items
// are told to the client with a `Map`, and items sent in chunks are put together first.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "foundation/xml_document.h"
#include "http/request_record.h"
#include "protocols/syncml/message_header.h"
#include "sync/folder_item_list.h"

namespace ombrelin {

class CLIENTSESSION;
struct RESPONSE_HEADER;

/// All `Sync` commands of the body. True when there was one.
bool ProcessSyncNodes(CLIENTSESSION& session, XmlNode sync_body, XmlDocument& response, MESSAGECOMMANDPACK& command,
                      RESPONSE_HEADER& header);

/// One `Sync`: its status, the store's change test, and the client's changes when it carries some.
void ProcessSyncNode(CLIENTSESSION& session, XmlNode sync_body, XmlDocument& response, MESSAGECOMMANDPACK& command,
                     RESPONSE_HEADER& header, XmlNode sync, bool no_client_changes);

/// Whether the `Sync` carries changes: its `NumberOfChanges` for a device that supports it, else its commands.
bool SyncMLServer_ClientSyncDatastoreHasChanges(const CLIENTSESSION& session, XmlNode sync);

/// Buffers the command of a first chunk.
void AddChunkData(CLIENTSESSION& session, XmlNode command);
/// Adds a chunk to the buffered item, when it continues that item, and puts the whole item so far into the command.
/// False when the chunk belongs to another item or does not fit the declared size.
bool MergeChunkData(CLIENTSESSION& session, XmlNode& command, std::optional<XmlDocument>& merged);

/// The entry whose server id is `id`; else the first whose client id, or UID, is `id`. Null for none.
const FOLDERSYNCITEMTYPE* GetFolderSyncItem(const FOLDERITEMLISTTYPE& list, std::string_view id);
/// An entry's server id, or its UID without one.
std::string GetSyncItemID(const FOLDERSYNCITEMTYPE& item);

}  // namespace ombrelin
