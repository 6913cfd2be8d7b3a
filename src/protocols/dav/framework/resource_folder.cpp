#include "protocols/dav/framework/resource_folder.h"

#include "access/resources.h"
#include "foundation/files.h"
#include "foundation/folder_name_coding.h"
#include "foundation/strings.h"
#include "http/url_scheme.h"
#include "platform/paths.h"
#include "protocols/dav/properties/multistatus.h"
#include "store/folders/folder_paths.h"
#include "store/items/store_provider.h"

namespace ombrelin {

std::unique_ptr<StoreFolder> OpenResourceFolder(const MESSAGECOMMANDPACK& command, StoreKind kind) {
  bool busy = false;
  return OpenResourceFolder(command, kind, busy);
}

std::unique_ptr<StoreFolder> OpenResourceFolder(const MESSAGECOMMANDPACK& command, StoreKind kind, bool& busy) {
  const TQ_RESOURCE& resource = command.Resource;
  return StoreFolder_Open(resource.ResourcePostoffice, resource.ResourceMailbox, resource.ResourceFolder, kind, busy);
}

std::unique_ptr<StoreFolder> OpenResourceFolder(Multistatus& answer, StoreKind kind) {
  bool busy = false;
  auto folder = OpenResourceFolder(answer.Command(), kind, busy);
  if (!folder && busy) answer.MarkBusy();
  return folder;
}

bool ResourceFolderExists(const MESSAGECOMMANDPACK& command) {
  const TQ_RESOURCE& resource = command.Resource;
  // The postoffice's address list is made where it is first opened.
  if (IsPostofficeResource(resource)) return true;
  const auto directory =
      GetFolderRootPath(resource.ResourcePostoffice, resource.ResourceMailbox, resource.ResourceFolder);
  return directory && FolderExists(*directory);
}

bool NamesOtherContactsFolder(const RequestAttributes& attributes, const MESSAGECOMMANDPACK& command, bool names_item) {
  constexpr std::string_view kShortRoot = "/contacts/";
  const std::string path = DecodeURLSegment(TerminateAtChar(command.RequestURI, '?'));
  if (attributes.IsGAL || !StartsWithNoCase(path, kShortRoot)) return false;
  std::string_view rest = std::string_view(path).substr(kShortRoot.size());
  // The user "@" postoffice segment of a qualified URL names the owner, not a folder.
  if (const std::string_view first = TerminateAtChar(rest, '/'); Contains(first, "@")) rest.remove_prefix(first.size());
  if (names_item) rest = GetParentFromPath(RemoveTrailingSlashes(rest));
  const std::string_view folder = Trim(rest, "/");
  return !folder.empty() && !EqualsNoCase(folder, Encode7BitToBitToUTF8(command.Resource.ResourceFolder));
}

std::optional<ObjectClass> ShortFormCalendarItemClass(const RequestAttributes& attributes,
                                                      const MESSAGECOMMANDPACK& command) {
  if (!attributes.IsCalendarRoot || !attributes.ItemName.empty()) return std::nullopt;
  const std::string_view folder = TrimLeft(attributes.FolderPath, "/");
  if (!Contains(GetFileNameFromPath(folder), ".")) return std::nullopt;
  const TQ_RESOURCE& resource = command.Resource;
  const std::string_view parent = GetParentFromPath(folder);
  if (!parent.empty() && !EqualsNoCase(parent, resource.ResourceFolder)) return std::nullopt;
  const std::string container =
      GetContainerClass(resource.ResourcePostoffice, resource.ResourceMailbox, resource.ResourceFolder);
  if (container == kCalendarContainer) return ObjectClass::Appointment;
  if (container == kTaskContainer) return ObjectClass::Task;
  return std::nullopt;
}

}  // namespace ombrelin
