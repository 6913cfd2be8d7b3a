// A list of items or folders: what the store holds, what a device holds, or a difference between the two.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "foundation/item_ids.h"
#include "sync/save_set_paths.h"

namespace ombrelin {

class IndexItem;
struct STOREINDEXTYPE;

enum class SyncItemState { InStore = 0, OnDevice = 1, FromSaveSet = 3 };

struct FOLDERSYNCITEMTYPE {
  std::string ID{};        ///< The item's id in the store, or the folder's relative path.
  std::string UID{};       ///< An appointment's, when its body was loaded.
  std::string ClientID{};  ///< What the device calls it.
  /// In seconds since 1970. Tested for difference only.
  std::uint32_t ModifiedDate = 0;
  std::string Data{};  ///< The vCard or vCalendar text, when bodies were loaded. Never saved.
  SyncItemState State = SyncItemState::InStore;
};

enum class ItemBodies { Skip, Load };

/// How a calendar's moved instances are listed: inside the entry of their series, or each as an entry of its own
/// (SyncML devices that keep one event to an item). Such an entry shares its series' UID, stamp and text.
enum class MovedInstances { InSeries, Apart };

/// The id of the entry of a series' moved instance: the series' id, "#" and the instance's key (see
/// `MovedInstanceKeys`). No item id holds a "#".
std::string MovedInstanceEntryId(std::string_view item_id, std::string_view key);

/// An entry's id taken apart: the store item's id, and the key of the moved instance it stands for, if it does.
struct EntryIdParts {
  std::string_view ItemId;
  std::optional<std::string_view> MovedKey;
};
EntryIdParts SplitEntryId(std::string_view id);

/// The entry for a row of a folder of that kind. Its client id is its id.
FOLDERSYNCITEMTYPE DescribeStoreItem(const IndexItem& item, StoreKind kind, ItemBodies bodies = ItemBodies::Skip);

enum class SaveSetLoad {
  Loaded,
  Missing,  ///< The list is now empty.
  Damaged,  ///< The list is as it was.
};

/// Entries in the order of their ids. No lookup walks the list. It has no lock: its owner's covers it. A pointer to an
/// entry, and a walk, stay valid until that entry is removed.
class FOLDERITEMLISTTYPE {
 public:
  using ItemMap = std::map<std::string, FOLDERSYNCITEMTYPE, std::less<>>;

  explicit FOLDERITEMLISTTYPE(SaveSetRoot root = {}) : root_(std::move(root)) {}

  const ItemMap& Items() const { return items_; }
  size_t GetListSize() const { return items_.size(); }
  bool IsEmpty() const { return items_.empty(); }

  bool ServerItemIdExists(std::string_view id) const { return items_.contains(id); }
  bool ClientItemIdExists(std::string_view client_id) const { return GetEntryByClientItemId(client_id) != nullptr; }

  /// Null when there is none. Of several with one client id, the first.
  const FOLDERSYNCITEMTYPE* GetEntryByServerItemId(std::string_view id) const;
  const FOLDERSYNCITEMTYPE* GetEntryByClientItemId(std::string_view client_id) const;

  /// Adds the entry, with "/" for each "//" of its id. False, and no change, when the id is taken.
  bool Add(FOLDERSYNCITEMTYPE item);

  /// Adds the entry, or replaces the one with its id.
  void Put(FOLDERSYNCITEMTYPE item);

  /// Gives the entry with that id, or else the first with that UID, the client id (unless that is empty) and the date
  /// (unless that is 0). False when there is none.
  bool Update(std::string_view server_id, std::string_view client_id, std::uint32_t modified_date);

  /// Each is false when no entry has the id.
  bool UpdateItemClientID(std::string_view id, std::string_view client_id);
  bool UpdateItemState(std::string_view id, SyncItemState state);

  /// Removes the entry with that id, or else the first with that client id. False when there is none.
  bool Remove(std::string_view id);

  /// Moves a folder and all below it to `folder_name` (in the store's form) inside the destination, which is the root
  /// for "0". Client ids stay. False when one of the two is unknown.
  bool UpdateParent(std::string_view source_client_id, std::string_view destination_client_id,
                    std::string_view folder_name);

  /// The entries that `known` has too take its client ids, and count as on the device. False when `known` is empty.
  bool MergeFolderItems(const FOLDERITEMLISTTYPE& known);

  void Clear();

  /// Replaces the entries by the rows of an index. False, and no change, when that is not loaded.
  [[nodiscard]] bool GetFromStore(const STOREINDEXTYPE& index, StoreKind kind, ItemBodies bodies = ItemBodies::Skip,
                                  MovedInstances moved = MovedInstances::InSeries);

  /// The same for a folder, which is opened for it.
  [[nodiscard]] bool GetFromStore(std::string_view postoffice, std::string_view mailbox, std::string_view folder,
                                  StoreKind kind, ItemBodies bodies = ItemBodies::Skip,
                                  MovedInstances moved = MovedInstances::InSeries);

  SaveSetLoad LoadFromSaveSet(const DeviceIdentity& device, std::string_view folder);

  /// Whether the save set at `path`, or one of its supplements, was written with that key.
  static bool SaveSetHoldsKey(std::string_view path, std::string_view key);

  /// Replaces the save set. False when it has no place (see `GetSaveSetDirectoryAndFilePath`) or cannot be written.
  [[nodiscard]] bool SaveToDiskFolder(const DeviceIdentity& device, std::string_view folder);

  /// The same for the folder "Contacts", "Calendar" or "Tasks", by kind.
  [[nodiscard]] bool SaveToDisk(const DeviceIdentity& device, StoreKind kind);

  /// Saves a list whose only changes since it was loaded or saved are the entries of `changes`, added or replaced, at
  /// a cost that depends on them and not on the list: they go into a supplement, and the whole list is written only
  /// once the supplements hold more entries than it did when it was last written whole.
  [[nodiscard]] bool SaveSupplement(const DeviceIdentity& device, std::string_view folder,
                                    const FOLDERITEMLISTTYPE& changes);

  /// The key that the save set is written with, and that its last write had when it was loaded; empty for none. The
  /// caller gives it its meaning: ActiveSync, the answer that last changed the list.
  std::string SyncKey;

 private:
  /// Pairs of a field's value and an id. Made by the first search for that field, and kept up from then on; null
  /// until then, as most lists are never searched so and a device keeps several lists between its requests.
  using FieldIndex = std::unique_ptr<std::set<std::pair<std::string, std::string>>>;

  const FOLDERSYNCITEMTYPE* FindByField(FieldIndex& index, std::string FOLDERSYNCITEMTYPE::*field,
                                        std::string_view value) const;
  void Erase(const FOLDERSYNCITEMTYPE& item);

  SaveSetRoot root_;
  ItemMap items_;
  mutable FieldIndex by_client_id_;
  mutable FieldIndex by_uid_;
  int supplement_count_ = 0;
  size_t whole_entries_ = 0;       ///< In the main file.
  size_t supplement_entries_ = 0;  ///< In all supplements together.
  ItemMap last_supplement_;        ///< What the last supplement holds, which a small change is merged into.
  /// That of the main file that the list was read from or written as; nothing while it is neither.
  std::optional<std::string> generation_;
};

}  // namespace ombrelin
