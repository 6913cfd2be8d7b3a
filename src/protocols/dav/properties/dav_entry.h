// One resource, as a multistatus answer describes it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "protocols/dav/framework/object_class.h"

namespace ombrelin {

class IndexItem;
struct DirectoryEntry;

/// What a collection is to a client. An item has the role of the collection that holds it.
enum class CollectionRole {
  Plain,  ///< A root, or any other URL that is no folder of the store.
  Principal,
  CalendarHome,
  Calendar,
  Tasks,
  AddressBookHome,
  AddressBook,
  Files,
};

/// A few values that live for the time it takes to write them.
struct DavEntry {
  ObjectClass Class = ObjectClass::Collection;
  CollectionRole Role = CollectionRole::Plain;
  /// Escaped: see HrefOf.
  std::string Href{};
  /// The collection, or the one that holds the item, in the store's coding: "Calendar", "$FILEROOT/Letters".
  std::string Folder{};
  /// In the file area, the client's name for the file or subfolder, in UTF-8. It is the display name as it stands.
  /// The requested folder itself has none. For a published calendar, its name.
  std::string Name{};
  const IndexItem* Item = nullptr;          ///< The row of a store item.
  const DirectoryEntry* Address = nullptr;  ///< An entry of the address list.
  /// The item's text as "calendar-data" or "address-data" hands it out, where a query has already made it.
  const std::string* Text = nullptr;
  /// Where they are not the row's own: the entity tag with its quotes, and the length. Called only when asked for.
  std::function<std::string()> EntityTag{};
  std::function<std::optional<int64_t>()> ContentLength{};
};

/// A decoded path ("/MyFiles/a b.txt") as an href. DecodeURLSegment gives each segment back.
std::string HrefOf(std::string_view path);

/// HrefOf(collection + "/" + name), from the collection's href with its final "/" (HrefOf(collection + "/")): a listing
/// escapes its collection once, not again for each of its entries.
std::string HrefBelow(std::string_view collection_href, std::string_view name);

}  // namespace ombrelin
