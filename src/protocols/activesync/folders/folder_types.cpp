#include "protocols/activesync/folders/folder_types.h"

#include <algorithm>
#include <utility>

#include "foundation/folder_name_coding.h"
#include "foundation/strings.h"
#include "store/folders/folder_names.h"
#include "store/folders/folder_options.h"
#include "sync/folder_map.h"

namespace ombrelin {
namespace {

using enum AS_FolderType;

constexpr std::pair<std::string_view, AS_FolderType> kTypesByName[] = {
    {"Inbox", Inbox},   {"Drafts", Drafts},   {"Deleted Items", DeletedItems},  {"Sent Items", SentItems},
    {"Outbox", Outbox}, {"Tasks", Tasks},     {"Calendar", Calendar},           {"Contacts", Contacts},
    {"Notes", Notes},   {"Journal", Journal}, {"RecipientInfo", RecipientInfo},
};

struct ContainerType {
  std::string_view Class;
  AS_FolderType Default;
  AS_FolderType Further;
};

constexpr ContainerType kContainerTypes[] = {
    {"IPF.Contact", Contacts, UserContacts},
    {"IPF.Appointment", Calendar, UserCalendar},
    {"IPF.Task", Tasks, UserTasks},
};

constexpr std::string_view kSpecialFolders[] = {"CALENDAR", "CONTACTS",   "TASKS", "VCFROOT",
                                                "INBOX",    "SENT ITEMS", "DRAFTS"};

bool IsJunkFolder(const ListedFolder& folder) {
  return folder.ParentId == kRootCollectionId && folder.Type == UserMail &&
         EqualsNoCase(folder.ClientId, "Junk E-Mail");
}

void WriteJunkAnnotation(AS_Writer& xml) {
  const auto annotations = xml.Nest("Hotmail:Annotations");
  const auto annotation = xml.Nest("Hotmail:Annotation");
  AS_WriteProp(xml, "Hotmail:Name", "InternalFolderType");
  AS_WriteProp(xml, "Hotmail:Value", "101");
}

}  // namespace

AS_FolderType dwGetFolderTypeFromId(std::string_view folder) {
  for (const auto& [name, type] : kTypesByName) {
    if (RelativeFolderMatches(folder, name)) return type;
  }
  return UserMail;
}

AS_FolderType GetFolderTypeInStore(std::string_view postoffice, std::string_view mailbox, std::string_view folder) {
  if (const AS_FolderType by_name = dwGetFolderTypeFromId(folder); by_name != UserMail) return by_name;
  const std::string container_class = GetFolderOption(postoffice, mailbox, folder, "container-class").value_or("");
  for (const ContainerType& container : kContainerTypes) {
    if (EqualsNoCase(container_class, container.Class)) return container.Further;
  }
  return UserMail;
}

AS_FolderType AsSharedFolderType(AS_FolderType type) {
  const auto container = std::ranges::find(kContainerTypes, type, &ContainerType::Default);
  return container == std::end(kContainerTypes) ? type : container->Further;
}

bool IsSpecialFolder(std::string_view folder) {
  return std::ranges::any_of(kSpecialFolders,
                             [&](std::string_view name) { return RelativeFolderMatches(folder, name); });
}

void AddFolderToStream(AS_Writer& xml, const ListedFolder& folder, FolderAnnotations annotations) {
  AS_WriteProp(xml, "ServerId", folder.ClientId);
  AS_WriteProp(xml, "ParentId", folder.ParentId);
  if (annotations == FolderAnnotations::Yes && IsJunkFolder(folder)) WriteJunkAnnotation(xml);
  AS_WriteProp(xml, "DisplayName", Encode7BitToBitToUTF8(folder.Name));
  xml.Element("Type", static_cast<int>(folder.Type));
}

}  // namespace ombrelin
