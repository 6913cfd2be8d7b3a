/*
 * Picks the handler that reads, stamps, saves and deletes items of a given kind, and supplies the
 * default stamping and deleting that handlers inherit. Mail kinds and the file area get built-in
 * objects, the rest come from a table filled by RegisterItemKind, and a kind with no entry gets a
 * handler that refuses everything. Callers therefore get a usable reference for any kind and need
 * no null check.
 */
#include "store/index/item_kind.h"

#include <array>
#include <atomic>

#include "foundation/dates.h"
#include "foundation/printf.h"
#include "platform/file_system.h"
#include "store/folders/change_stamp.h"
#include "store/index/files/index_file.h"
#include "store/index/kinds/file_area_kind.h"
#include "store/index/kinds/mail_kind.h"
#include "store/index/sorted_index.h"

namespace ombrelin {
namespace {

constexpr size_t kLongestItemId = 63;

// Serves the kinds for which nothing was registered.
class UnknownKind final : public ItemKind {
 public:
  bool Scan(SORTEDSTOREINDEXTYPE& index) const override {
    ReportSerializationError(
        Printf("UnindexedStoreIndexSerialiser::DeserialiseHook called with invalid message class (%d) for %s",
               index.Location().Kind, index.Location().FolderPath));
    return false;
  }
  bool LoadItem(IndexItem&) const override { return false; }
  std::optional<PropertyValue> GetProperty(const IndexItem&, std::string_view) const override { return std::nullopt; }
  bool SetProperty(IndexItem&, std::string_view, const PropertyValue&) const override { return false; }
  bool SaveItem(IndexItem&) const override { return false; }
  bool DeleteItem(const IndexItem&) const override { return false; }
};

// Indexed by the number of the kind, and null until registered. The entries are atomic because
// lookups may run on other threads than the registration.
std::array<std::atomic<const ItemKind*>, static_cast<size_t>(StoreKind::ContactsWithGroups) + 1> registered_kinds;

}  // namespace

void ItemKind::StampItem(IndexItem& item) const {
  const DosTime stamp = NextPackedChangeStamp(static_cast<DosTime>(item.GetPropertyAsInteger("MODIFIEDDATE")));
  item.SetProperty("MODIFIEDDATE", stamp);
  // The row is stamped even when the item has no path; the file then simply gets no time.
  if (const auto path = StoreIndex_GetItemFilePath(item))
    SetFileModifiedTime(*path, ConvertFileTime64ToFileTime(stamp));
}

bool ItemKind::DeleteItem(const IndexItem& item) const {
  const std::optional<std::string> path = StoreIndex_GetItemFilePath(item);
  if (!path) return false;
  const FileStatus status = RemoveFile(*path);
  // A file that is already missing counts as deleted, so that its leftover row can still be
  // removed.
  return status || status.NotFound();
}

void RegisterItemKind(StoreKind kind, const ItemKind& handler) {
  // A kind beyond the table makes at() throw std::out_of_range, whereas GetItemKind answers such a
  // kind with the unknown handler.
  registered_kinds.at(static_cast<size_t>(kind)) = &handler;
}

const ItemKind& GetItemKind(StoreKind kind) {
  static const MailKind mail;
  static const FileAreaKind file_area;
  static const UnknownKind unknown;
  // The built-in kinds are settled before the table is read, so a handler registered for one of
  // them has no effect. The same goes for one registered under ContactsWithGroups, which is looked
  // up as Contacts.
  if (IsMailKind(kind)) return mail;
  if (kind == StoreKind::FileArea) return file_area;

  const auto slot = static_cast<size_t>(kind == StoreKind::ContactsWithGroups ? StoreKind::Contacts : kind);
  const ItemKind* handler = slot < registered_kinds.size() ? registered_kinds[slot].load() : nullptr;
  return handler ? *handler : unknown;
}

bool IsMailKind(StoreKind kind) {
  return kind == StoreKind::Mail || kind == StoreKind::Notes || kind == StoreKind::Sms;
}

std::string_view ItemFilePattern(StoreKind kind) {
  switch (kind) {
    case StoreKind::Contacts:
    case StoreKind::ContactsWithGroups:
      return "*.VCF";
    case StoreKind::Calendar:
      return "*.CAL";
    case StoreKind::Tasks:
      return "*.TSK";
    case StoreKind::ContactGroups:
      return "*.GRP";
    default:
      return "*.MAI";
  }
}

bool IsItemFileName(std::string_view name) {
  // The size is checked for zero before name[0] is read. A name of 63 bytes passes, one of 64 does
  // not.
  return !name.empty() && name.size() <= kLongestItemId && name[0] != '_' && name[0] != '.';
}

}  // namespace ombrelin
