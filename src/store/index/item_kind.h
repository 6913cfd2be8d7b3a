// What the index asks of each kind of item. Mail, notes, text messages and the file area are built
// in; contacts, groups, appointments and tasks are registered at start-up.
#pragma once

#include <optional>
#include <string_view>

#include "foundation/item_ids.h"
#include "store/index/index_item.h"
#include "store/index/property_types.h"

namespace ombrelin {

class SORTEDSTOREINDEXTYPE;

/// One object serves every thread. The items it is given have a row, and a location with a kind.
class ItemKind {
 public:
  virtual ~ItemKind() = default;

  /// Adds a row for each item file in the index's directory that has none, and refreshes the rows
  /// of changed files. The index holds the old rows whose file still exists. The caller holds the
  /// folder's lock and saves afterwards. False when the folder could not be read.
  [[nodiscard]] virtual bool Scan(SORTEDSTOREINDEXTYPE& index) const = 0;

  /// Fills a row, new or old, from its item's file. False when the file cannot be read.
  [[nodiscard]] virtual bool LoadItem(IndexItem& item) const = 0;

  /// A property by its MAPI-style name; nothing when unknown or absent.
  virtual std::optional<PropertyValue> GetProperty(const IndexItem& item, std::string_view name) const = 0;

  /// Sets a property by its MAPI-style name; false when unknown or not stored.
  virtual bool SetProperty(IndexItem& item, std::string_view name, const PropertyValue& value) const = 0;

  /// Writes a changed row to its item's file, and gives both their next modified date. False when
  /// the old file stands. The caller then takes the unsaved mark, BODY and BODY_HTML off the row.
  [[nodiscard]] virtual bool SaveItem(IndexItem& item) const = 0;

  /// Gives a row its next modified date. By default that is a packed time, which the item's file
  /// gets too, so that a rescan finds nothing new.
  virtual void StampItem(IndexItem& item) const;

  /// Deletes what the item has on disk; the caller removes the row. By default that is its file.
  /// True when it is gone, or was never there.
  [[nodiscard]] virtual bool DeleteItem(const IndexItem& item) const;
};

/// Makes `handler`, which must live as long as the process, serve a kind. Contacts together with
/// their groups are served by the handler of contacts.
void RegisterItemKind(StoreKind kind, const ItemKind& handler);

/// The handler of a kind. One that has none can be neither scanned, read nor saved.
const ItemKind& GetItemKind(StoreKind kind);

/// Mail, notes and text messages: their items are messages, and their rows come from the headers.
bool IsMailKind(StoreKind kind);

/// The pattern that the names of a kind's item files match, such as "*.MAI".
std::string_view ItemFilePattern(StoreKind kind);

/// False for the names of control files and working copies, and for names too long for an id.
bool IsItemFileName(std::string_view name);

}  // namespace ombrelin
