/*
 * Answers REPORT on address books, either for the hrefs a client lists or for the cards that pass
 * a filter. Both kinds write into one Multistatus, which is turned into the response only after
 * the whole report has run. Each kind has two sources: the store folder of the resource, or the
 * directory when the resource is the address list. A busy folder or an unusable query replaces the
 * multistatus with a plain error response.
 */
#include <set>

#include "foundation/strings.h"
#include "http/plain_answers.h"
#include "http/url_scheme.h"
#include "platform/paths.h"
#include "protocols/dav/caldav/dav_query.h"
#include "protocols/dav/carddav/carddav_methods.h"
#include "protocols/dav/carddav/contact_vcard.h"
#include "protocols/dav/carddav/group_card.h"
#include "protocols/dav/framework/data_selection.h"
#include "protocols/dav/framework/dav_dump.h"
#include "protocols/dav/framework/item_hrefs.h"
#include "protocols/dav/framework/item_listing.h"
#include "protocols/dav/framework/methods.h"
#include "protocols/dav/framework/query_filter.h"
#include "protocols/dav/framework/resource_folder.h"
#include "protocols/dav/properties/dav_namespaces.h"
#include "protocols/dav/properties/property_values.h"
#include "providers/directory.h"
#include "store/items/store_provider.h"

namespace ombrelin {
namespace {

bool IsServed(const RequestAttributes& attributes) {
  return attributes.IsDAVAddressBooksRoot || attributes.IsContactsRoot || attributes.IsContactsPath ||
         attributes.IsWebCal;
}

void CardDAV_HTTPMsgREPORT_MultiGet(Multistatus& answer, const XmlNode& multiget, bool address_list) {
  const std::vector<MultigetHref> hrefs = ReadMultigetHrefs(multiget);
  if (!address_list) {
    // A busy folder is only noted in the answer here; the caller turns that into the response. A
    // folder that fails to open for another reason still goes on, as a null pointer, so that the
    // hrefs are dealt with.
    const auto folder = OpenResourceFolder(answer, StoreKind::ContactsWithGroups);
    if (!answer.IsBusy()) ReportMultigetItems(answer, folder.get(), hrefs, ObjectClass::ContactOrGroup);
    return;
  }
  // The address list is walked once for all the names; an href that names no entry is 404, as in a folder.
  std::set<std::string, std::less<>> wanted;
  // An href without a name cannot match an entry, so it is left out here and gets its 404 in the
  // last loop. Names are compared exactly, case included.
  for (const MultigetHref& href : hrefs) {
    if (href.Name) wanted.insert(*href.Name);
  }
  std::set<std::string, std::less<>> found;
  ReportDirectoryItems(answer, [&](const DirectoryEntry& entry, std::optional<std::string>&) {
    const std::string id = GetDirectoryPropertyAsString(entry, "TQ_ITEM_ID").value_or("");
    if (!wanted.contains(id)) return false;
    found.insert(id);
    return true;
  });
  // This walks the hrefs rather than the set, so the client gets its own spelling back. With hrefs
  // for a, b and b and a directory that holds only a, found is {a} and b is reported as 404 twice.
  for (const MultigetHref& href : hrefs) {
    if (!href.Name || !found.contains(*href.Name)) answer.ReportStatus(href.Href, kStatusNotFound);
  }
}

/// The card of a contact or group as "address-data" hands it out.
std::optional<std::string> ItemCard(const IndexItem& item) {
  // The id alone tells a group from a contact: one that contains ".grp", in any case, is rendered
  // as a group.
  if (ContainsNoCase(item.Id(), ".grp")) return GroupVCard(item);
  return ReturnVCARDProp(item);
}

/// The cards that pass the query's filter, at most as many as its limit. One more that passes is told of with 507
/// and number-of-matches-within-limits on the collection's own href.
void CardDAV_HTTPMsgREPORT_Query(Multistatus& answer, const CardQuery& query, bool address_list) {
  // An entry for which no card can be built never passes a filter.
  const auto passes = [&](const std::optional<std::string>& card) {
    return card && FilterSubject(*card).PassesCardQuery(query);
  };
  bool cut = false;
  if (address_list) {
    auto matches = [&](const DirectoryEntry& entry, std::optional<std::string>& text) {
      text = DirectoryEntryCard(entry);
      return passes(text);
    };
    // Without property conditions the empty function stands for no filter, so no card is built
    // here just to be tested; the limit applies either way.
    cut = query.Props.empty() ? ReportDirectoryItems(answer, {}, query.Limit)
                              : ReportDirectoryItems(answer, matches, query.Limit);
  } else {
    // The listing gets a pointer to this local and reports through its Cut member, so Cut has a
    // meaning only after the call below.
    ItemQuery filter{.Limit = query.Limit};
    if (!query.Props.empty()) {
      filter.Matches = [&](const StoreFolder& folder, std::optional<std::string>& text) {
        text = ItemCard(folder.CurrentItem());
        return passes(text);
      };
    }
    ReportFolderItems(answer, &filter, answer.Command().Resource.ResourceFolder, ObjectClass::ContactOrGroup);
    cut = filter.Cut;
  }
  if (cut) {
    answer.ReportStatus(TerminateAtChar(answer.Command().RequestURI, '?'), "HTTP/1.1 507 Insufficient Storage",
                        "number-of-matches-within-limits", "Only the first matching cards were returned");
  }
}

// A plain text search that serves only to give the Multistatus its type. A body that names neither
// report counts as a multiget here, while the handler picks the report to run from the parsed
// elements.
QueryType QueryOfBody(std::string_view body) {
  return Contains(body, "addressbook-query") ? QueryType::AddressbookQuery : QueryType::AddressbookMultiget;
}

/// An address-data element that asks for what cannot be answered.
bool AsksForUnreadableData(const XmlNode& root) {
  // A missing address-data element is no error; only one that is present and cannot be read as a
  // selection counts.
  const XmlNode data = FindNamespacedElement(root, kCardDAVNamespace, "address-data");
  return data && !ReadAddressDataSelection(data);
}

}  // namespace

HandlerReply CardDAV_HTTPMsgREPORT(const RequestAttributes& attributes, MESSAGECOMMANDPACK& command) {
  if (!IsServed(attributes)) return HandlerResult::NotHandled;
  DavDump dump(command, "REPORT");
  // This resource folder name marks the address list, whose entries come from the directory
  // instead of a store folder.
  const bool address_list = EqualsNoCase(command.Resource.ResourceFolder, "$VCFROOT");
  Multistatus answer(attributes, command, QueryOfBody(command.Body), MultistatusRoot::Report);
  const XmlDocument* body = answer.Body();
  // Without a parsed body, or with a principal-property-search, no report runs here and the client
  // gets the multistatus as it stands. The same holds for a root that has neither of the two
  // report elements.
  if (body != nullptr && !Contains(command.Body, "principal-property-search")) {
    const XmlNode root = body->Root();
    if (AsksForUnreadableData(root)) return dump.Response(DavResponse(command, kHttpBadRequest));
    if (const XmlNode multiget = FindNamespacedElement(root, kCardDAVNamespace, "addressbook-multiget")) {
      CardDAV_HTTPMsgREPORT_MultiGet(answer, multiget, address_list);
    } else if (const XmlNode report = FindNamespacedElement(root, kCardDAVNamespace, "addressbook-query")) {
      CardQuery query;
      if (const auto refused = CardQuery_Parse(report, query)) {
        return dump.Response(QueryRefusalResponse(command, *refused, "V", kCardDAVNamespace));
      }
      CardDAV_HTTPMsgREPORT_Query(answer, query, address_list);
    }
  }
  // This must come before Finish: a folder that could not be read would otherwise look to the
  // client like an address book without those cards.
  if (answer.IsBusy()) return dump.Response(FolderBusy(command));
  return dump.Response(DavResponse(command, kHttpMultiStatus, answer.Finish(), "text/xml; charset=utf-8"));
}

}  // namespace ombrelin
