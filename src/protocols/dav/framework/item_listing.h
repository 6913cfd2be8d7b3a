// The entries of a folder's items, and of the address list, in a multistatus answer.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/xml_document.h"
#include "platform/clock.h"
#include "protocols/dav/properties/multistatus.h"
#include "store/items/calendar/time_range_match.h"

namespace ombrelin {

class StoreFolder;

/// What a query asks of each item. Contacts are tested by Matches alone.
struct ItemQuery {
  /// The time-range: an item passes when one of its occurrences overlaps it. Either end may be open.
  TimeRange Range{};
  /// The rest of the query, on the folder's current item; every item passes when it is empty. Where it makes the
  /// item's text as the answer hands it out, it leaves it in `text`, so that the text is not made twice.
  std::function<bool(const StoreFolder& folder, std::optional<std::string>& text)> Matches{};
  /// How many items may be reported at most.
  std::optional<size_t> Limit{};
  /// Set by the listing when more items passed than Limit allows.
  bool Cut = false;
};

/// Reports the items of one folder of the resource's mailbox that pass `query` (all of them without one). `folder` is
/// in the store's coding, as TQ_RESOURCE::ResourceFolder is. Each item's href is the request's URI, as the collection,
/// followed by the item's name (GetItemHrefName), so that a listing and a later multiget of the same URI agree. A
/// contacts folder is listed with ContactOrGroup. False, with nothing written, when there is no resource mailbox or the
/// folder cannot be opened.
bool ReportFolderItems(Multistatus& answer, ItemQuery* query, std::string_view folder, ObjectClass object_class);

/// Reports one item of such a folder by a name of it (SelectItemByHrefName), with its own class. The href is that of
/// a listing. False when there is none, or when the folder is there but cannot be read now (the answer is then
/// marked busy).
bool ReportvCalendarItem(Multistatus& answer, std::string_view folder, std::string_view item_name,
                         ObjectClass object_class);

/// An href of a multiget, as the client wrote it but for blanks around it, and the decoded name that it ends with.
struct MultigetHref {
  std::string Href{};
  std::optional<std::string> Name{};
};

/// Each href of a multiget element, in its order.
std::vector<MultigetHref> ReadMultigetHrefs(XmlNode multiget);

/// Reports the items of the resource's folder `store` that the hrefs name, in the order of a listing and without
/// walking the folder, then each href that names none as 404, so that a client learns of a deletion. Without a
/// folder every href is 404.
void ReportMultigetItems(Multistatus& answer, StoreFolder* store, const std::vector<MultigetHref>& hrefs,
                         ObjectClass object_class);

/// Reports the entries of the caller's postoffice in the address list, each filtered by `matches` when given, which
/// may leave the entry's card in `text` as Matches does. At most `limit` are reported; true when more passed, as
/// ItemQuery::Cut tells of a folder's items.
bool ReportDirectoryItems(
    Multistatus& answer,
    const std::function<bool(const DirectoryEntry& entry, std::optional<std::string>& text)>& matches = {},
    std::optional<size_t> limit = std::nullopt);

}  // namespace ombrelin
