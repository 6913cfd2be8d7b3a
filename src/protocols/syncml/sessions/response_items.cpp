// The items of the server's `Sync` commands: one `Add`, `Delete` or `Replace` for each change, cut into chunks where
// the client's message size asks for it.
#include <algorithm>

#include "foundation/base64.h"
#include "foundation/debug_log.h"
#include "foundation/errors.h"
#include "foundation/strings.h"
#include "foundation/xml_text.h"
#include "foundation/xml_writer.h"
#include "protocols/syncml/sessions/item_texts.h"
#include "protocols/syncml/sessions/message_header.h"
#include "protocols/syncml/sessions/response_body.h"
#include "protocols/syncml/sessions/session_response.h"

namespace ombrelin {
namespace {

constexpr int kProgressLogLevel = 3;
/// What a message holds beyond what its budget counts: the declaration, the end tags and `Final`.
constexpr std::int64_t kMessageFrameAllowance = 128;

/// Whether the client takes its data as base64: the BlackBerry client, and every SIF form.
bool SendsBase64(const SESSION_RESPONSE& response, std::string_view content_type) {
  return response.ClientKind == ClientFamily::FunambolBlackBerry || Contains(content_type, "text/x-s4j-sif");
}

bool IsContinuationByte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

void LocURI(XmlWriter& xml, std::string_view element, std::string_view uri) {
  xml.Open(element).Element("LocURI", uri).Close();
}

/// Where the client finds the item: its own id where it has told one, else the server's.
void AddressItem(XmlWriter& xml, SyncChangeType type, const FOLDERSYNCITEMTYPE& item) {
  switch (type) {
    case SyncChangeType::Delete:
      if (!item.ClientID.empty()) {
        DebugLogByLevel(kProgressLogLevel, "DELETE item (on the client device) with the following Client ID: %s\n",
                        item.ClientID);
        LocURI(xml, "Target", item.ClientID);
      } else {
        DebugLogByLevel(kProgressLogLevel, "DELETE item (on the client device) with the following Server ID: %s\n",
                        item.ID);
        LocURI(xml, "Source", item.ID);
      }
      break;
    case SyncChangeType::Replace:
      if (!item.ClientID.empty()) {
        LocURI(xml, "Target", item.ClientID);
      } else if (!item.UID.empty()) {
        LocURI(xml, "Source", item.UID);
      } else if (!item.ID.empty()) {
        LocURI(xml, "Source", item.ID);
      }
      break;
    case SyncChangeType::Add:
      LocURI(xml, "Source", item.ID.empty() ? item.UID : item.ID);
      break;
  }
}

/// The events of a calendar text that an entry stands for: a series, or one of its moved instances by its key among
/// the `keys` of the text's moved instances. Nothing when the text no longer moves that instance.
std::optional<EventPart> PartOfEntry(const FOLDERSYNCITEMTYPE& item, const std::vector<std::string>& keys) {
  const auto key = SplitEntryId(item.ID).MovedKey;
  if (!key) return EventPart{.Holds = EventPart::Kind::Series};
  const auto found = std::find(keys.begin(), keys.end(), *key);
  if (found == keys.end()) return std::nullopt;
  return EventPart{.Holds = EventPart::Kind::Moved, .Moved = static_cast<size_t>(found - keys.begin())};
}

/// The item's text as the client wants it; nothing for a class that is not sent.
std::optional<std::string> ShapeItem(const SESSION_RESPONSE& response, SyncMessageClass message_class,
                                     const FOLDERSYNCITEMTYPE& item, std::string_view content_type,
                                     std::string_view version) {
  switch (message_class) {
    case SyncMessageClass::Contacts:
      return FormatVCard(item.Data, response.Device, content_type, version);
    case SyncMessageClass::Calendar: {
      const std::vector<std::string> keys = MovedInstanceKeys(item.Data);
      const auto part = PartOfEntry(item, keys);
      if (!part) return std::nullopt;
      if (keys.empty()) {
        return FormatVCalendar(item.Data, response.Device, content_type, version, *part);
      }
      // A series apart from its moved instances is tied to them by its UID, which a text may leave to its row.
      const std::string_view uid = item.UID.empty() ? SplitEntryId(item.ID).ItemId : std::string_view(item.UID);
      return FormatVCalendar(WithEventUids(item.Data, uid), response.Device, content_type, version, *part);
    }
    case SyncMessageClass::Tasks:
      return FormatVTODO(item.Data, response.Device, content_type, version);
    default:
      return std::nullopt;
  }
}

std::size_t ComposeItemCommand(SyncChangeType type, const FOLDERSYNCITEMTYPE& item, SESSION_RESPONSE& response,
                               XmlWriter* command, std::string_view content_type, std::string_view version,
                               std::string_view data, RESPONSE_HEADER& header);

}  // namespace

std::string_view GetResponseActionName(SyncChangeType type) {
  switch (type) {
    case SyncChangeType::Add:
      return "Add";
    case SyncChangeType::Delete:
      return "Delete";
    case SyncChangeType::Replace:
      return "Replace";
  }
  return {};
}

void SESSION_RESPONSE::Populate(const FOLDERITEMLISTTYPE& list) {
  const std::lock_guard lock(Mutex);
  Items = list.Items();
  Cursor = Items.end();
}

void SESSION_RESPONSE::SetFirstChange() {
  const std::lock_guard lock(Mutex);
  Cursor = Items.begin();
}

const FOLDERSYNCITEMTYPE* SESSION_RESPONSE::GetCurrentItem() {
  const std::lock_guard lock(Mutex);
  return Cursor == Items.end() ? nullptr : &Cursor->second;
}

int SESSION_RESPONSE::PrepareChanges(const FOLDERITEMLISTTYPE& list, SyncChangeType type,
                                     SyncMessageClass message_class, std::string_view content_type,
                                     std::string_view version, XmlWriter& changes, int& number_of_changes,
                                     RESPONSE_HEADER& header) {
  return Reported([&] {
    number_of_changes = static_cast<int>(list.GetListSize());
    if (list.IsEmpty()) return 0;
    if (Repopulate) {
      Populate(list);
      SetFirstChange();
    }
    return AppendChangeBlock(type, message_class, content_type, version, changes, header);
  });
}

int SESSION_RESPONSE::AppendChangeBlock(SyncChangeType type, SyncMessageClass message_class,
                                        std::string_view content_type, std::string_view version, XmlWriter& changes,
                                        RESPONSE_HEADER& header) {
  return Reported([&] { return AppendChangesFromCursor(type, message_class, content_type, version, changes, header); });
}

int SESSION_RESPONSE::AppendChangesFromCursor(SyncChangeType type, SyncMessageClass message_class,
                                              std::string_view content_type, std::string_view version,
                                              XmlWriter& changes, RESPONSE_HEADER& header) {
  const std::lock_guard lock(Mutex);
  int appended = 0;
  for (; Cursor != Items.end(); ++Cursor) {
    const std::string& id = Cursor->first;
    DebugLogByLevel(kProgressLogLevel, "Processing store item: %s\n", id);
    const std::size_t length = AppendChangeItem(type, message_class, content_type, version, changes, header);
    if (length > 0) {
      ++appended;
      UsedBytes += static_cast<std::int32_t>(length);
    }
    if (MessageFull) {
      Repopulate = false;
      return appended;
    }
    DebugLogByLevel(kProgressLogLevel, "Finished processing store item! (%s)\n", id);
  }
  Repopulate = true;
  return appended;
}

std::size_t SESSION_RESPONSE::AppendChangeItem(SyncChangeType type, SyncMessageClass message_class,
                                               std::string_view content_type, std::string_view version,
                                               XmlWriter& changes, RESPONSE_HEADER& header) {
  // The caller holds `Mutex`.
  return Reported([&]() -> std::size_t {
    const FOLDERSYNCITEMTYPE& item = Cursor->second;
    XmlWriter command(XmlReader::Store);
    std::size_t length = 0;
    if (type == SyncChangeType::Delete) {
      length = GenerateResponseItem_Action(type, item, *this, &command, {}, {}, {}, header);
    } else {
      const auto text = ShapeItem(*this, message_class, item, content_type, version);
      if (!text) return 0;
      length = GenerateResponseItem_Action(type, item, *this, &command, content_type, version, *text, header);
    }
    if (length > 0) changes.Append(command);
    return length;
  });
}

std::size_t GenerateResponseItem_Action(SyncChangeType type, const FOLDERSYNCITEMTYPE& item, SESSION_RESPONSE& response,
                                        XmlWriter* command, std::string_view content_type, std::string_view version,
                                        std::string_view data, RESPONSE_HEADER& header) {
  return Reported(
      [&] { return ComposeItemCommand(type, item, response, command, content_type, version, data, header); });
}

namespace {

std::size_t ComposeItemCommand(SyncChangeType type, const FOLDERSYNCITEMTYPE& item, SESSION_RESPONSE& response,
                               XmlWriter* command, std::string_view content_type, std::string_view version,
                               std::string_view data, RESPONSE_HEADER& header) {
  const bool base64 = SendsBase64(response, content_type);
  const std::string payload = base64 && !data.empty() ? ToBase64(data) : MakeStringSafeForXML(data);
  const bool measuring = command == nullptr;
  if (!measuring) {
    if (!CalculateItemFragmentation(type, item, response, content_type, version, payload.size(), header)) return 0;
    // A chunk ends between two characters: a client that checks each message's text would refuse half of one.
    if (response.MessageFull && !base64) {
      while (response.ChunkSize > 0) {
        const auto end = static_cast<std::size_t>(response.ChunkOffset + response.ChunkSize);
        if (end >= payload.size() || !IsContinuationByte(payload[end])) break;
        --response.ChunkSize;
      }
    }
  }
  const bool split = response.MessageFull || response.ChunkOffset > 0;
  const std::string_view name = GetResponseActionName(type);
  const bool has_data = type != SyncChangeType::Delete;

  XmlWriter measure(XmlReader::Store);
  XmlWriter& xml = measuring ? measure : *command;
  xml.Open(name).Element("CmdID", header.GetCmdID());
  if (has_data) {
    const auto meta = xml.Nest("Meta");
    MetInfElement(xml, "Type", content_type);
    if (base64) MetInfElement(xml, "Format", "b64");
  }
  {
    const auto item_scope = xml.Nest("Item");
    AddressItem(xml, type, item);
    if (has_data) {
      {
        const auto meta = xml.Nest("Meta");
        MetInfElement(xml, "Type", content_type);
        if (base64) MetInfElement(xml, "Format", "b64");
        if ((measuring || split) && response.ChunkOffset == 0)
          MetInfElement(xml, "Size", std::to_string(payload.size()));
      }
      const std::string_view chunk =
          measuring ? std::string_view()
                    : std::string_view(payload).substr(static_cast<std::size_t>(response.ChunkOffset),
                                                       static_cast<std::size_t>(response.ChunkSize));
      // The measuring run counts the element that holds the data, so that a full message stays within the limit.
      if (base64) {
        xml.Element("Data", chunk);
      } else {
        xml.CDataElement("Data", chunk);
      }
      if (!measuring) {
        DebugLogByLevel(kProgressLogLevel, "[%s] item on the client device with the following data:\n%s\n", name, data);
      }
    }
    if (measuring || response.MessageFull) {
      xml.Empty("MoreData");
      if (!measuring) response.Repopulate = false;
    }
  }
  xml.Close();
  if (measuring) return xml.Xml().size() + 1;
  header.AdvanceCmdID();
  return xml.Xml().size();
}

}  // namespace

bool CalculateItemFragmentation(SyncChangeType type, const FOLDERSYNCITEMTYPE& item, SESSION_RESPONSE& response,
                                std::string_view content_type, std::string_view version, std::size_t length,
                                RESPONSE_HEADER& header) {
  const auto len = static_cast<std::int64_t>(length);
  const std::int64_t max = response.MaxMsgSize - kMessageFrameAllowance;
  const std::int64_t used = response.UsedBytes;
  // An item that is part sent keeps its place for the next message.
  const auto no_room = [&response] {
    if (!response.MessageFull) response.ChunkOffset = response.ChunkSize = 0;
    response.MessageFull = true;
    return false;
  };
  if (response.MaxMsgSize == -1) {
    response.ChunkOffset = 0;
    response.ChunkSize = static_cast<std::int32_t>(len);
    response.MessageFull = false;
    return true;
  }
  if (used >= max) return no_room();

  std::int64_t remaining = len;
  if (response.MessageFull) {
    remaining = len - response.ChunkOffset - response.ChunkSize;
  } else {
    response.ChunkOffset = response.ChunkSize = 0;
  }
  const std::int64_t base = used + kItemBaseAllowance;
  const auto overhead = static_cast<std::int64_t>(
      GenerateResponseItem_Action(type, item, response, nullptr, content_type, version, {}, header));
  if (overhead + base + remaining <= max) {
    response.ChunkOffset += response.ChunkSize;
    response.ChunkSize = static_cast<std::int32_t>(remaining);
    response.MessageFull = false;
    return true;
  }
  const std::int64_t room = max - overhead - base - kChunkTailAllowance;
  if (room <= 0) return no_room();
  response.ChunkOffset += response.ChunkSize;
  response.ChunkSize = static_cast<std::int32_t>(room);
  response.MessageFull = true;
  return true;
}

}  // namespace ombrelin
