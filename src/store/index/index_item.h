// The handle through which one row of a folder index is read and changed.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/item_ids.h"

namespace ombrelin {

class IndexItemPropertyContainer;
class WorkingTable;

/// A row's properties by name.
using PropertyTexts = std::map<std::string, std::string, std::less<>>;

/// The row property that marks a row whose item file still has to be written.
inline constexpr std::string_view kUnsavedMark = "TQ_STATUS";

/// The row property that keeps the name under which a DAV client put the item, where that is not its id. The item is
/// known to that client by the name alone, so it lives as long as the row.
inline constexpr std::string_view kClientNameProperty = "DAVNAME";

/// Where the items of a folder live, and what they are.
struct ItemLocation {
  StoreKind Kind = StoreKind::Mail;
  std::string Postoffice{};
  std::string Mailbox{};
  std::string Folder{};      ///< as the client names it
  std::string FolderPath{};  ///< its directory
};

/// Selects a row of an index, a row of its own that is in no index yet, or nothing.
///
/// Copies select the same row. An item that came from an index knows that index's location, may
/// outlive it, and follows its row through reloads; once the row is removed it selects nothing.
/// With nothing selected every property is absent and the setters do nothing.
///
/// Names are case-sensitive. UID, READ, SIZE, STATE, IMPORTANCE, ATTACHMENTS and MODIFIEDDATE hold
/// unsigned 32-bit numbers, all others text; an empty text is an absent property. SEQ and IDX are
/// the row's places in memory and in the file, from 1, and can only be read. So can the UID of a
/// row that is in an index.
///
/// An item is used by one thread at a time, together with its index.
class IndexItem {
 public:
  /// Selects a new, empty row of its own. The location stays.
  void CreateNew();

  /// An item at the same location with a copy of the row, which belongs to no index.
  IndexItem Clone() const;

  bool HasItemSelected() const;
  void ClearSelectedNode();

  /// The ID property: the name of the item's file.
  std::string Id() const { return GetPropertyAsString("ID"); }

  bool HasProperty(std::string_view name) const;

  /// The property's text, numbers in decimal; empty when absent.
  std::string GetPropertyAsString(std::string_view name) const;

  /// A text property where the row keeps it, without a copy: valid while the row stays as it is, which is for as long
  /// as its index is not changed. Not for SEQ and IDX.
  std::string_view PropertyText(std::string_view name) const;

  /// The property's number, or the leading number of its text; 0 when absent.
  int32_t GetPropertyAsInteger(std::string_view name) const;

  /// Sets a property: an empty value removes a text and makes a number 0. Refused (false) are a
  /// name that is no XML name, and an ID that is empty or another row's while in an index.
  bool SetAttributeText(std::string_view name, std::string_view value);

  /// The same, and FLAGSTATUS also sets READ by whether it holds "\SEEN".
  bool SetNodeText(std::string_view name, std::string_view value);

  /// Sets a property to a number.
  bool SetProperty(std::string_view name, uint32_t value);

  void RemoveNodeProperty(std::string_view name);

  /// Drops every property but ID and UID.
  void ClearNonKeyProperties();

  /// Every stored property, ID and UID among them.
  PropertyTexts GetPropertiesAsMap() const;

  /// SetAttributeText for each pair.
  void SetPropertiesFromMap(const PropertyTexts& properties);

  /// Takes the row out of its index, leaving the item's file. False when it is in none.
  bool RemoveFromIndex();

  const ItemLocation& Location() const;
  void SetLocation(ItemLocation location);
  StoreKind Kind() const { return Location().Kind; }

 private:
  friend class SORTEDSTOREINDEXTYPE;

  const IndexItemPropertyContainer* Row() const;

  std::shared_ptr<IndexItemPropertyContainer> own_row_;
  std::shared_ptr<WorkingTable> table_;
  std::string id_;
  mutable size_t slot_ = 0;  // where the row was last found
  std::shared_ptr<const ItemLocation> location_;
};

/// Removes the mark of a row whose file still has to be written. False with no row selected.
bool ClearStoreItemDirtyStatus(IndexItem& item);

/// Derives the item's directory from its names, unless it has one. False for a refused name.
bool StoreIndexItem_SetPaths(IndexItem& item);

/// The item's file. Nothing without a row, or when its ID or one of its names is refused.
std::optional<std::string> StoreIndex_GetItemFilePath(const IndexItem& item);

/// The working copy of the item's file: the same name after a "_".
std::optional<std::string> StoreIndex_GetItemTempFilePath(const IndexItem& item);

}  // namespace ombrelin
