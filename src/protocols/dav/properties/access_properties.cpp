#include "foundation/xml_document.h"
#include "protocols/dav/framework/item_urls.h"
#include "protocols/dav/properties/dav_entry.h"
#include "protocols/dav/properties/property_values.h"
#include "store/folders/folder_access.h"

namespace ombrelin {
namespace {

void Privilege(XmlWriter& xml, std::string_view name) {
  const auto scope = xml.Nest("D:privilege");
  xml.Empty(name);
}

void SupportedPrivilege(XmlWriter& xml, std::string_view name, std::string_view description) {
  Privilege(xml, name);
  xml.Open("D:description").Attribute("xml:lang", "en").Text(description).Close();
}

void Ace(XmlWriter& xml, std::string_view principal_href, bool read_only) {
  const auto ace = xml.Nest("D:ace");
  {
    const auto principal = xml.Nest("D:principal");
    xml.Element("D:href", HrefOf(principal_href));
  }
  const auto grant = xml.Nest("D:grant");
  if (!read_only) Privilege(xml, "D:write");
  Privilege(xml, "D:read");
  if (!read_only) Privilege(xml, "D:all");
}

void SearchProperty(XmlWriter& xml, std::string_view property, std::string_view description) {
  const auto scope = xml.Nest("D:principal-search-property");
  {
    const auto prop = xml.Nest("D:prop");
    xml.Empty(property);
  }
  xml.Open("D:description").Attribute("xml:lang", "en-us").Text(description).Close();
}

}  // namespace

void WriteAcl(const PropertyRequest& request, XmlWriter& xml) {
  const auto acl = xml.Nest("D:acl");
  {
    const auto ace = xml.Nest("D:ace");
    {
      const auto principal = xml.Nest("D:principal");
      xml.Empty("D:self");
    }
    const auto grant = xml.Nest("D:grant");
    Privilege(xml, "D:read");
    Privilege(xml, "D:write");
  }
  const TQ_RESOURCE& resource = request.Command.Resource;
  const auto list =
      GetResourceAccessAsString(resource.ResourcePostoffice, resource.ResourceMailbox, resource.ResourceFolder);
  const auto document = list ? XmlDocument::Parse(*list) : std::nullopt;
  if (!document) return;
  for (const XmlNode item : document->SelectAll("//LIST/ITEM")) {
    const auto user = item.Attribute("USER");
    if (!user || user->empty()) continue;
    Ace(xml, GetUserPrincipalURLFromUserAccess(*user), item.ChildText("ACL").value_or("") == "R");
  }
}

void WriteSupportedPrivilegeSet(XmlWriter& xml) {
  const auto set = xml.Nest("D:supported-privilege-set");
  const auto all = xml.Nest("D:supported-privilege");
  SupportedPrivilege(xml, "D:all", "Any Operation");
  {
    const auto read = xml.Nest("D:supported-privilege");
    SupportedPrivilege(xml, "D:read", "Read any object");
  }
  const auto write = xml.Nest("D:supported-privilege");
  SupportedPrivilege(xml, "D:write", "Write any object");
}

void WriteCurrentUserPrivilegeSet(XmlWriter& xml) {
  const auto set = xml.Nest("D:current-user-privilege-set");
  for (const std::string_view name : {"D:all",
                                      "D:read",
                                      "D:read-acl",
                                      "D:read-current-user-privilege-set",
                                      "D:write",
                                      "D:write-acl",
                                      "D:write-properties",
                                      "D:write-content",
                                      "D:bind",
                                      "C:schedule",
                                      "C:read-free-busy",
                                      "C:schedule-request",
                                      "C:schedule-reply",
                                      "C:schedule-free-busy",
                                      "D:unbind",
                                      "D:unlock",
                                      "CY:make-collection",
                                      "CY:add-resource",
                                      "CY:remove-collection",
                                      "CY:remove-resource",
                                      "CY:admin"}) {
    Privilege(xml, name);
  }
}

void GetPropertySearchSetResponse(XmlWriter& xml) {
  const auto set = xml.Nest("D:principal-search-property-set");
  WritePrincipalSearchProperties(xml);
}

void WritePrincipalSearchProperties(XmlWriter& xml) {
  SearchProperty(xml, "D:displayname", "Full name");
  SearchProperty(xml, "CS:email-address-set", "Email Address");
  SearchProperty(xml, "C:calendar-user-type", "User type");
  SearchProperty(xml, "C:calendar-user-address-set", "Calendar user address");
  SearchProperty(xml, "C:calendar-home-set", "Calendar home");
}

}  // namespace ombrelin
