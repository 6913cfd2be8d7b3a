#include <set>

#include "foundation/strings.h"
#include "http/plain_answers.h"
#include "http/url_scheme.h"
#include "platform/paths.h"
#include "protocols/dav/caldav/dav_query.h"
#include "protocols/dav/carddav/carddav_methods.h"
#include "protocols/dav/framework/dav_dump.h"
#include "protocols/dav/framework/item_hrefs.h"
#include "protocols/dav/framework/item_listing.h"
#include "protocols/dav/framework/resource_folder.h"
#include "protocols/dav/properties/dav_namespaces.h"
#include "providers/directory.h"
#include "store/items/store_provider.h"

namespace ombrelin {
namespace {

bool IsServed(const RequestAttributes& attributes) {
  return attributes.IsDAVAddressBooksRoot || attributes.IsContactsRoot || attributes.IsContactsPath ||
         attributes.IsWebCal;
}

/// The decoded names that the hrefs of a multiget end with.
std::vector<std::string> RequestedNames(const XmlNode& multiget) {
  std::vector<std::string> names;
  for (const XmlNode& child : multiget.Children()) {
    if (!Contains(child.Name(), "href")) continue;
    if (auto name = HrefItemName(child.Text())) names.push_back(*std::move(name));
  }
  return names;
}

void CardDAV_HTTPMsgREPORT_MultiGet(Multistatus& answer, const XmlNode& multiget, bool address_list) {
  const std::vector<std::string> names = RequestedNames(multiget);
  if (address_list) {
    for (const std::string& name : names) {
      ReportDirectoryItems(answer, [&name](const DirectoryEntry& entry) {
        return GetDirectoryPropertyAsString(entry, "TQ_ITEM_ID") == name;
      });
    }
    return;
  }
  std::set<std::string, std::less<>> found;
  if (const auto folder = OpenResourceFolder(answer.Command(), StoreKind::ContactsWithGroups)) {
    for (const std::string& name : names) {
      if (SelectItemByHrefName(*folder, name)) found.insert(folder->CurrentItem().Id());
    }
    ReportSelectedItems(answer, *folder, found, answer.Command().Resource.ResourceFolder, ObjectClass::ContactOrGroup);
  }
}

// Every entry is reported, whatever the filter asks: clients filter the cards themselves.
void CardDAV_HTTPMsgREPORT_Query(Multistatus& answer, bool address_list) {
  if (address_list) {
    ReportDirectoryItems(answer);
  } else {
    ReportFolderItems(answer, nullptr, answer.Command().Resource.ResourceFolder, ObjectClass::ContactOrGroup);
  }
}

QueryType QueryOfBody(std::string_view body) {
  return Contains(body, "addressbook-query") ? QueryType::AddressbookQuery : QueryType::AddressbookMultiget;
}

}  // namespace

HandlerReply CardDAV_HTTPMsgREPORT(const RequestAttributes& attributes, MESSAGECOMMANDPACK& command) {
  if (!IsServed(attributes)) return HandlerResult::NotHandled;
  DavDump dump(command, "REPORT");
  const bool address_list = EqualsNoCase(command.Resource.ResourceFolder, "$VCFROOT");
  Multistatus answer(attributes, command, QueryOfBody(command.Body), MultistatusRoot::Report);
  const XmlDocument* body = answer.Body();
  if (body != nullptr && !Contains(command.Body, "principal-property-search")) {
    const XmlNode root = body->Root();
    if (const XmlNode multiget = FindNamespacedElement(root, kCardDAVNamespace, "addressbook-multiget")) {
      CardDAV_HTTPMsgREPORT_MultiGet(answer, multiget, address_list);
    } else if (FindNamespacedElement(root, kCardDAVNamespace, "addressbook-query")) {
      CardDAV_HTTPMsgREPORT_Query(answer, address_list);
    }
  }
  if (answer.IsBusy()) return dump.Response(FolderBusy(command));
  return dump.Response(DavResponse(command, kHttpMultiStatus, answer.Finish(), "text/xml; charset=utf-8"));
}

}  // namespace ombrelin
