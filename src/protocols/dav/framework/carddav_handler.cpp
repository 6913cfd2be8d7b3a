#include <algorithm>
#include <optional>

#include "foundation/strings.h"
#include "http/configuration.h"
#include "http/plain_answers.h"
#include "protocols/dav/carddav/carddav_methods.h"
#include "protocols/dav/framework/client_names.h"
#include "protocols/dav/framework/dav_handlers.h"
#include "protocols/dav/framework/methods.h"
#include "protocols/dav/framework/resource_folder.h"
#include "protocols/dav/framework/send_file.h"

namespace ombrelin {
namespace {

bool IsCardDAVRequest(const RequestAttributes& attributes) {
  return attributes.IsDAVAddressBooksRoot || attributes.IsContactsPath || attributes.IsContactsRoot ||
         attributes.IsContact;
}

/// The methods whose URL names an item; a REPORT's names a collection, and PROPFIND's walk tells the two apart itself.
constexpr std::string_view kItemMethods[] = {"GET", "HEAD", "PUT", "DELETE", "MOVE", "COPY"};

/// A URL below "/contacts/" and a folder other than the address book's names nothing: an upload there has no
/// collection to go to (409), and anything else finds nothing (404).
std::optional<HandlerReply> RefuseOtherContactsFolder(const RequestAttributes& attributes,
                                                      MESSAGECOMMANDPACK& command) {
  const auto item_method = std::ranges::find_if(kItemMethods, [&](auto name) { return command.HasMethod(name); });
  const bool names_item = item_method != std::end(kItemMethods);
  if (!names_item && !command.HasMethod("REPORT")) return std::nullopt;
  if (!NamesOtherContactsFolder(attributes, command, names_item)) return std::nullopt;
  if (command.HasMethod("PUT")) return LoggedReply(command, DavResponse(command, kHttpConflict));
  return LoggedReply(command, NotFoundResponse(command));
}

}  // namespace

HandlerReply ProcessCardDAVMessage(RequestAttributes& attributes, MESSAGECOMMANDPACK& command) {
  if (StartsWithNoCase(command.RequestURI, "/directory/")) return HandlerResult::NotImplemented;
  if (!IsCardDAVRequest(attributes)) return HandlerResult::NotHandled;
  if (!CardDAVStatus()) return HandlerResult::LoginRequired;
  if (!IsPlainClientPath(command.RequestURI)) return HandlerResult::Failed;
  if (auto refused = RefuseOtherContactsFolder(attributes, command)) return *std::move(refused);
  return ServeMethod(CardDAVMethods(), attributes, command);
}

}  // namespace ombrelin
