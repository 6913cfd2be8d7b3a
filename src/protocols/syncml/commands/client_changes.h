// The client's own changes: its `Sync` commands, one for each data store, with their `Add`, `Replace` and `Delete`
// commands. Each is applied to the store, answered with a status, and recorded in the device's save set; new items
// are told to the client with a `Map`, and items sent in chunks are put together first.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "foundation/xml_document.h"
#include "http/request_record.h"
#include "protocols/syncml/sessions/message_header.h"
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

/// An item sent in chunks may grow to this size, whatever it declares.
inline constexpr std::size_t kMaxChunkedItemBytes = 16 * 1024 * 1024;

/// Buffers the command of a first chunk.
void AddChunkData(CLIENTSESSION& session, XmlNode command);

enum class ChunkMerge {
  Merged,        ///< `merged` holds the buffered command with the whole item so far, under the new command's id
  OtherItem,     ///< the command carries another item; the buffer is as it was
  TooLarge,      ///< the item outgrew the limit; the buffer is dropped
  SizeMismatch,  ///< the item outgrew its declared `Size`, or ended short of it; the buffer is dropped
};

/// Adds the chunk that `command` carries to the buffered item, when it continues that item (by its client id).
ChunkMerge MergeChunkData(CLIENTSESSION& session, XmlNode command, std::optional<XmlDocument>& merged);

/// An entry's server id, or its UID without one.
std::string GetSyncItemID(const FOLDERSYNCITEMTYPE& item);

}  // namespace ombrelin
