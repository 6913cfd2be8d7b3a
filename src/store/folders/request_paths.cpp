/*
 * Turns the names in a request into store paths by choosing the mailbox and the area, and leaves
 * checking and joining to the store path functions. MailboxOf and IsPublic hold the shared
 * choices, and a refused name comes back as an empty optional. GetPhysicalMailboxRootPath alone
 * changes the request it is given.
 */
#include "store/folders/request_paths.h"

#include "foundation/item_ids.h"
#include "foundation/strings.h"
#include "store/folders/folder_names.h"
#include "store/folders/store_path.h"

namespace ombrelin {
namespace {

std::string_view MailboxOf(const RequestFolder& request) {
  return request.ResourceMailbox.empty() ? request.Mailbox : request.ResourceMailbox;
}

// Both must hold: with public folders switched off, a public folder's name is treated as one in
// the mailbox.
bool IsPublic(const RequestFolder& request) {
  return RelativeFolderIsPublicFolder(request.Folder) && PublicFoldersEnabled();
}

}  // namespace

std::optional<std::string> GetPhysicalMessageFileName(const RequestFolder& request, std::string_view message_id) {
  return GetPhysicalMessageFileName_Ex2(request.Postoffice, MailboxOf(request), request.Folder, message_id);
}

std::optional<std::string> GetPhysicalMessageFileName_Ex(const RequestFolder& request, std::string_view message_id) {
  const std::optional<std::string> directory =
      GetMailFolderPath(request.Postoffice, MailboxOf(request), request.Folder);
  return directory ? AppendStoreName(*directory, message_id) : std::nullopt;
}

std::optional<std::string> GetPhysicalMessageFileNameWithNewID(const RequestFolder& request) {
  return GetPhysicalMessageFileName_Ex(request, GetMessageID());
}

std::optional<std::string> GetPhysicalMessageTempFileName(const RequestFolder& request, std::string_view message_id) {
  // The bare id is checked first, since the prefix would hide a bad one: an empty id would become
  // "_", which is no longer empty.
  if (!IsValidStoreName(message_id)) return std::nullopt;
  return GetPhysicalMessageFileName_Ex(request, Concat("_", message_id));
}

std::optional<std::string> GetPhysicalFolderPath(const RequestFolder& request, CreateMissing create) {
  return StoreIndex_SetPhyscialFolderPath(request.Postoffice, MailboxOf(request), request.Folder, create);
}

std::optional<std::string> GetPhysicalFolderRootPath(const RequestFolder& request) {
  return BuildStorePath(IsPublic(request) ? StoreArea::Public : StoreArea::Mail, request.Postoffice,
                        MailboxOf(request));
}

std::optional<std::string> GetPhysicalMailboxRootPath(RequestFolder& request) {
  if (IsPublic(request)) return BuildStorePath(StoreArea::Public, request.Postoffice, {});

  // The order matters, as the second fill copies the first. Both stay in the caller's request, so
  // in later calls MailboxOf answers with ResourceMailbox instead of Mailbox.
  if (request.TargetMailbox.empty()) request.TargetMailbox = TerminateAtChar(request.Mailbox, '@');
  if (request.ResourceMailbox.empty()) request.ResourceMailbox = request.TargetMailbox;
  const StoreArea area = StartsWithNoCase(request.Folder, kFileRootFolderName) ? StoreArea::Files : StoreArea::Mail;
  return BuildStorePath(area, request.Postoffice, request.ResourceMailbox);
}

}  // namespace ombrelin
