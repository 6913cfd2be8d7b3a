/*
 * Serves items that are messages: scanning and loading are handed to the message row code, and
 * properties are translated by a name map and kept as text in the row. A setter changes the row
 * alone, and SaveItem later brings the file into line. For a note that means writing subject and
 * bodies into the file; for the other kinds no content is written here, and row and file just get
 * a new common stamp.
 */
#include "store/index/kinds/mail_kind.h"

#include "foundation/files.h"
#include "store/index/item_properties.h"
#include "store/index/kinds/message_rows.h"
#include "store/index/kinds/message_scan.h"
#include "store/index/message_file.h"

namespace ombrelin {
namespace {

constexpr NamedProperty kMailProperties[] = {
    {"PR_TQ_MODIFIEDDATE", {"MODIFIEDDATE"}},
    {"PR_TQ_MESSAGEDATE", {"MESSAGEDATE"}},
    {"PR_TQ_IMPORTANCE", {"IMPORTANCE"}},
    {"PR_SENSITIVITY", {"SENSITIVITY", PropertyType::Integer, PropertyType::Text}},
    {"PR_TQ_FLAGSTATUS", {"FLAGSTATUS"}},
    {"PR_TQ_ATTRIBUTES", {"ATTRIBUTES"}},
    {"PR_TQ_ATTACHMENTS", {"ATTACHMENTS"}},
    {"PR_TQ_FROM", {"FROM"}},
    {"PR_TQ_TO", {"TO"}},
    {"PR_TQ_CC", {"CC"}},
    {"PR_SUBJECT", {"SUBJECT"}},
    {"PR_TQ_RECEIVED", {"RECEIVED"}},
    {"PR_TQ_READ", {"READ"}},
    {"PR_TQ_STATE", {"STATE"}},
    {"PR_TQ_SIZE", {"SIZE"}},
    {"PR_TQ_CLASS", {"CLASS"}},
    {"PR_CATEGORIES", {"CATEGORIES"}},
    // The row holds the bodies only until it is committed.
    {"PR_BODY", {"BODY"}},
    {"PR_BODY_HTML", {"BODY_HTML"}},
};

bool SaveNote(const IndexItem& item, std::string_view path) {
  // A note that a device adds has a row before it has a file.
  const bool is_new = !FileExists(path);
  // Gives SaveIndexItemToMAI a message to work on: one header line and the blank line that ends
  // the headers.
  if (is_new && !FileManagement::tryWriteFile(path, "MIME-Version: 1.0\r\n\r\n")) return false;

  // A text that is absent or empty is handed over as nothing, not as an empty string.
  const bool saved = SaveIndexItemToMAI(path, {.Subject = StoreIndex_GetItemPropertyAlloc(item, "SUBJECT"),
                                               .Body = StoreIndex_GetItemPropertyAlloc(item, "BODY"),
                                               .BodyHtml = StoreIndex_GetItemPropertyAlloc(item, "BODY_HTML")});
  // Takes back the bare file made above, which a scan could otherwise index as a message. A note
  // that had a file before keeps it.
  if (is_new && !saved) RemoveFile(path);
  return saved;
}

}  // namespace

bool MailKind::Scan(SORTEDSTOREINDEXTYPE& index) const { return ScanFoldersOrdered(index); }

bool MailKind::LoadItem(IndexItem& item) const { return LoadMessageRow(item, {}); }

std::optional<PropertyValue> MailKind::GetProperty(const IndexItem& item, std::string_view name) const {
  const std::optional<TQ_PROPMAP> map = FindPropertyMapping(kMailProperties, name);
  return map ? GetPropertyFromIndex(item, *map, name) : std::nullopt;
}

bool MailKind::SetProperty(IndexItem& item, std::string_view name, const PropertyValue& value) const {
  const std::optional<TQ_PROPMAP> map = FindPropertyMapping(kMailProperties, name);
  // An unknown name stops here with the row untouched and no unsaved mark set.
  return map && MessageIndex_SetItemProperty(item, map->StoreName, ConvertToStoredText(*map, name, value));
}

bool MailKind::SaveItem(IndexItem& item) const {
  const std::optional<std::string> path = StoreIndex_GetItemFilePath(item);
  // A note that cannot be written ends the save before size and stamp change, so the row does not
  // claim a state the file lacks.
  if (!path || (item.Kind() == StoreKind::Notes && !SaveNote(item, *path))) return false;

  // The file of a note or a text message was just written from the row, and a rescan must not take it for news.
  if (item.Kind() == StoreKind::Notes || item.Kind() == StoreKind::Sms) {
    // When the size cannot be read, the row keeps its old one and the save still succeeds.
    if (const auto size = GetFileSize(*path)) item.SetProperty("SIZE", static_cast<uint32_t>(*size));
  }
  // Must come after the file is written, because writing moves the file's modified time, and the
  // stamp sets it back to the row's.
  StampItem(item);
  return true;
}

}  // namespace ombrelin
