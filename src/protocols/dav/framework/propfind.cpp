#include "protocols/dav/framework/propfind.h"

#include "foundation/strings.h"
#include "foundation/xml_document.h"
#include "http/plain_answers.h"
#include "protocols/dav/framework/dav_dump.h"
#include "protocols/dav/framework/methods.h"
#include "protocols/dav/framework/propfind_walk.h"
#include "protocols/dav/properties/dav_namespaces.h"
#include "protocols/dav/properties/multistatus.h"

namespace ombrelin {
namespace {

HandlerReply Answer(const MESSAGECOMMANDPACK& command, DavDump& dump, Multistatus& answer, bool found) {
  if (answer.IsBusy()) return dump.Response(FolderBusy(command));
  const std::string_view status = found && answer.Count() > 0 ? kHttpMultiStatus : kHttpNotFound;
  return dump.Response(DavResponse(command, status, answer.Finish(), "text/xml;charset=UTF-8"));
}

}  // namespace

std::optional<HttpResponse> RefusePropfind(const MESSAGECOMMANDPACK& command, bool lists_collections) {
  if (!Trim(command.Body).empty()) {
    const auto body = XmlDocument::Parse(command.Body);
    const XmlNode root = body ? body->Root() : XmlNode{};
    if (!root || root.LocalName() != "propfind" || ResolvePrefixToNamespace(root) != kDavNamespace) {
      return DavResponse(command, kHttpBadRequest);
    }
  }
  const bool infinite = EqualsNoCase(Trim(command.Header("Depth").value_or("")), "infinity");
  if (!infinite || !lists_collections) return std::nullopt;
  return DavErrorResponse(command, kHttpForbidden, "D", kDavNamespace, "propfind-finite-depth");
}

HandlerReply AnswerPropfind(const RequestAttributes& attributes, const MESSAGECOMMANDPACK& command,
                            const std::function<bool(const EntryReporter& report)>& walk) {
  DavDump dump(command, "PROPFIND");
  Multistatus answer(attributes, command, QueryType::Propfind);
  if (!walk([&answer](const DavEntry& entry) { answer.Report(entry); })) return dump.Response(FolderBusy(command));
  return Answer(command, dump, answer, true);
}

HandlerReply CalDAV_HTTPMsgPROPFIND(const RequestAttributes& attributes, MESSAGECOMMANDPACK& command) {
  command.CommandName = "PROPFIND";
  DavDump dump(command, "PROPFIND");
  Multistatus answer(attributes, command, QueryType::Propfind);
  if (auto refused = RefusePropfind(command, WalkListsCollections(answer))) return dump.Response(*std::move(refused));
  const bool found = WalkPropfind(answer);
  return Answer(command, dump, answer, found);
}

}  // namespace ombrelin
