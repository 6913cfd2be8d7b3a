// MOVE and COPY of a contact: under another name of its address book, or into another address book of the mailbox.
#include "foundation/files.h"
#include "foundation/folder_name_coding.h"
#include "foundation/strings.h"
#include "http/logs/activity_log.h"
#include "http/plain_answers.h"
#include "http/request_attributes.h"
#include "http/url_scheme.h"
#include "platform/paths.h"
#include "protocols/dav/caldav/item_notices.h"
#include "protocols/dav/caldav/item_versions.h"
#include "protocols/dav/carddav/carddav_methods.h"
#include "protocols/dav/framework/dav_dump.h"
#include "protocols/dav/framework/item_hrefs.h"
#include "protocols/dav/framework/item_urls.h"
#include "protocols/dav/framework/methods.h"
#include "protocols/dav/framework/resource_folder.h"
#include "protocols/dav/framework/uid_conflicts.h"
#include "protocols/dav/properties/property_values.h"
#include "store/folders/folder_paths.h"
#include "store/index/copy_items.h"
#include "store/items/contacts/vcard_conversion.h"
#include "store/items/store_provider.h"

namespace ombrelin {
namespace {

/// Where a card goes: a folder of the resource's mailbox, in the store's coding, and the name there.
struct CardDestination {
  std::string Folder{};
  std::string Name{};
  std::string Collection{};  ///< the decoded path of its address book, for hrefs
  bool Missing = false;      ///< the folder is not there
};

/// The destination, when it names a card in an address book of the resource's own mailbox. A destination in another
/// mailbox is refused: the caller's rights were looked at for this one alone.
std::optional<CardDestination> ReadDestination(const MESSAGECOMMANDPACK& command) {
  const auto header = command.Header("Destination");
  if (!header) return std::nullopt;
  const std::string path = DecodeURLSegment(TerminateAtChar(WithoutSchemeAndHost(Trim(*header)), '?'));
  const std::string_view postoffice = ResourcePostoffice(command);
  const std::string& mailbox = GetCurrentResourceUserId(command);
  const std::string home = Concat(kAddressBookHomeRoot, GetPrincipalUserName(mailbox, postoffice), "/");
  if (!StartsWithNoCase(path, home) || path.ends_with('/')) return std::nullopt;
  const std::string_view rest = std::string_view(path).substr(home.size());
  const size_t slash = rest.rfind('/');
  if (slash == npos || slash == 0) return std::nullopt;
  CardDestination destination{.Name = std::string(rest.substr(slash + 1)),
                              .Collection = std::string(RemoveTrailingSlashes(path.substr(0, home.size() + slash)))};
  for (const std::string_view segment : SplitDelimitedString(rest.substr(0, slash), '/')) {
    if (segment.empty()) return std::nullopt;
    if (!destination.Folder.empty()) destination.Folder += "/";
    destination.Folder += EncodeUTF8To7Bit_Ex(segment);
  }
  if (GetContainerClass(postoffice, mailbox, destination.Folder) == kContactContainer) return destination;
  // A folder that is not there is the client's conflict (RFC 4918), one that holds no cards is no place for one.
  const auto directory = GetFolderRootPath(postoffice, mailbox, destination.Folder);
  destination.Missing = directory && !FolderExists(*directory);
  return destination.Missing ? std::optional(destination) : std::nullopt;
}

bool SameFolder(std::string_view one, std::string_view other) {
  return EqualsNoCase(TrimLeft(one, "/\\"), TrimLeft(other, "/\\"));
}

/// Makes room for the card under its new name: what the name gives there goes, unless the client said not to
/// overwrite it. Nothing when there is room; else the status that ends the request.
std::optional<std::string_view> ClearName(const MESSAGECOMMANDPACK& command, StoreFolder& folder, std::string_view name,
                                          std::string_view source_id, bool& replaced) {
  if (!SelectItemByHrefName(folder, name)) return std::nullopt;
  if (EqualsNoCase(folder.CurrentItem().Id(), source_id)) return kHttpForbidden;
  if (EqualsNoCase(Trim(command.Header("Overwrite").value_or("T")), "F")) return kHttpPreconditionFailed;
  replaced = true;
  return folder.DeleteItem(folder.CurrentItem().Id()) ? std::nullopt : std::optional(kHttpInternalError);
}

HttpResponse Transfer(const MESSAGECOMMANDPACK& command, CopyOperation operation) {
  const auto name = ClientItemName(command.RequestURI);
  const auto destination = ReadDestination(command);
  if (!name || !destination) return DavResponse(command, kHttpForbidden);
  if (destination->Missing) return DavResponse(command, kHttpConflict);
  // A folder that is there but cannot be read or locked now is busy: the card is not gone, nor did the server fail.
  bool busy = false;
  const auto source = OpenResourceFolder(command, StoreKind::Contacts, busy);
  if (!source && busy) return FolderBusy(command);
  if (!source || source->Location().Kind != StoreKind::Contacts) return DavResponse(command, kHttpNotFound);
  std::string id;
  std::string uid;
  {
    const StoreIndexLock lock(*source);
    if (!lock.IsLocked()) return FolderBusy(command);
    if (!SelectItemByHrefName(*source, *name)) return DavResponse(command, kHttpNotFound);
    if (!IfMatchHolds(command, *source)) return DavResponse(command, kHttpPreconditionFailed);
    id = source->CurrentItem().Id();
    uid = source->CurrentItem().GetPropertyAsString("CONTACTUID");
    // A copy beside the card would be a second card of its UID.
    if (operation == CopyOperation::Copy && SameFolder(source->Location().Folder, destination->Folder)) {
      return UIDConflictResponse(
          command, UploadedObject::Card,
          GetItemHref(ItemCollectionPath(command), command, source->CurrentItem(), ObjectClass::Contact));
    }
  }

  const TQ_RESOURCE& resource = command.Resource;
  const std::string postoffice(ResourcePostoffice(command));
  bool replaced = false;
  // A moved card takes a new id, since its id names it too: within one folder a move is a copy, and the card then
  // goes; into another folder its id, often the name it was put under, would still name it there.
  const bool within = SameFolder(source->Location().Folder, destination->Folder);
  const std::string own_id = within ? id : "";
  const auto target =
      StoreFolder_Open(postoffice, resource.ResourceMailbox, destination->Folder, StoreKind::Contacts, busy);
  if (!target && busy) return FolderBusy(command);
  if (!target || target->Location().Kind != StoreKind::Contacts) return DavResponse(command, kHttpConflict);
  {
    const StoreIndexLock lock(*target);
    if (!lock.IsLocked()) return FolderBusy(command);
    if (auto refused = ClearName(command, *target, destination->Name, own_id, replaced)) {
      return DavResponse(command, *refused);
    }
    if (auto holder =
            FindUIDHolder(*target, command, "CONTACTUID", uid, own_id, ObjectClass::Contact, destination->Collection)) {
      return UIDConflictResponse(command, UploadedObject::Card, *holder);
    }
  }
  target->Close();

  StoreCopyData copy{.Postoffice = postoffice,
                     .Mailbox = resource.ResourceMailbox,
                     .SourceFolder = source->Location().Folder,
                     .DestFolder = destination->Folder,
                     .Operation = within ? CopyOperation::Copy : operation,
                     .PreserveItemIdsForMoves = false};
  copy.AddItem(id, StoreKind::Contacts);
  if (Direct_StoreIndex_CopyItems(copy, {}, "HTTPMAIL") != CopyResult::Done || !copy.Transactions[0].Succeeded) {
    return DavResponse(command, kHttpInternalError);
  }
  if (within) {
    const auto moved_from = OpenResourceFolder(command, StoreKind::Contacts);
    if (!moved_from) return DavResponse(command, kHttpInternalError);
    const StoreIndexLock lock(*moved_from);
    if (!lock.IsLocked() || !moved_from->DeleteItem(id)) return DavResponse(command, kHttpInternalError);
  }
  const auto moved = StoreFolder_Open(postoffice, resource.ResourceMailbox, destination->Folder, StoreKind::Contacts);
  if (!moved) return DavResponse(command, kHttpInternalError);
  {
    const StoreIndexLock lock(*moved);
    if (!lock.IsLocked() || !moved->SelectItem(copy.Transactions[0].TargetId)) {
      return DavResponse(command, kHttpInternalError);
    }
    RenameItem(*moved, destination->Name);
    if (!moved->CommitItem()) return DavResponse(command, kHttpInternalError);
  }
  return DavResponse(command, replaced ? kHttpReplaced : kHttpCreated);
}

HandlerReply Answer(MESSAGECOMMANDPACK& command, std::string_view method, CopyOperation operation) {
  DavDump dump(command, method);
  AddToActivityLogFile(command);
  return LoggedReply(command, dump.Response(Transfer(command, operation)));
}

}  // namespace

HandlerReply CardDAV_HTTPMsgMOVE(const RequestAttributes&, MESSAGECOMMANDPACK& command) {
  return Answer(command, "MOVE", CopyOperation::Move);
}

HandlerReply CardDAV_HTTPMsgCOPY(const RequestAttributes&, MESSAGECOMMANDPACK& command) {
  return Answer(command, "COPY", CopyOperation::Copy);
}

}  // namespace ombrelin
