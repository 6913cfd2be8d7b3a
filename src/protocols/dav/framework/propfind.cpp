/*
 * Answers PROPFIND, either with the walk over the store's own URLs or with one that the caller
 * supplies. Both ways gather entries in a Multistatus, turn it into a status and body, and pass
 * the reply through a DavDump. The request is checked before the store walk starts, so a refused
 * one lists nothing.
 */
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
  // Busy is tested first, because a folder that could not be read would otherwise pass for a short
  // list or a 404.
  if (answer.IsBusy()) return dump.Response(FolderBusy(command));
  const std::string_view status = found && answer.Count() > 0 ? kHttpMultiStatus : kHttpNotFound;
  return dump.Response(DavResponse(command, status, answer.Finish(), "text/xml;charset=UTF-8"));
}

/// Whether a propfind asks for properties in one of its three ways: "prop", "allprop" (with an "include" at most) or
/// "propname", and for nothing else of this namespace. Elements of other namespaces are extensions, and are ignored.
bool AsksOneWay(XmlNode propfind) {
  int ways = 0;
  bool all = false;
  bool include = false;
  for (XmlNode child = propfind.FirstChild(); child; child = child.NextSibling()) {
    if (ResolvePrefixToNamespace(child) != kDavNamespace) continue;
    const std::string_view name = child.LocalName();
    if (name == "include") {
      include = true;
    } else if (name == "prop" || name == "allprop" || name == "propname") {
      ++ways;
      all = all || name == "allprop";
    } else {
      return false;
    }
  }
  // Judged after the loop, so "include" may stand before "allprop". With "allprop" and "include"
  // ways is 1 and all is true, which passes; "prop" with "include" fails on all, and "prop" with
  // "propname" fails with ways at 2.
  return ways <= 1 && (!include || all);
}

}  // namespace

std::optional<HttpResponse> RefusePropfind(const MESSAGECOMMANDPACK& command, bool lists_collections) {
  if (!Trim(command.Body).empty()) {
    const auto body = XmlDocument::Parse(command.Body);
    // A body that does not parse gives an empty node and so ends in the same 400 as a wrong root.
    // This check precedes the one on depth, so a bad body is 400 at any depth.
    const XmlNode root = body ? body->Root() : XmlNode{};
    if (!root || root.LocalName() != "propfind" || ResolvePrefixToNamespace(root) != kDavNamespace ||
        !AsksOneWay(root)) {
      return DavResponse(command, kHttpBadRequest);
    }
  }
  // Without the header a PROPFIND goes all the way down.
  const auto depth = command.Header("Depth");
  const bool infinite = !depth || EqualsNoCase(Trim(*depth), "infinity");
  if (!infinite || !lists_collections) return std::nullopt;
  return DavErrorResponse(command, kHttpForbidden, "D", kDavNamespace, "propfind-finite-depth");
}

HandlerReply AnswerPropfind(const RequestAttributes& attributes, const MESSAGECOMMANDPACK& command,
                            const std::function<bool(const EntryReporter& report)>& walk) {
  DavDump dump(command, "PROPFIND");
  Multistatus answer(attributes, command, QueryType::Propfind);
  // The callback refers to the local answer, so a walk must not keep it after returning.
  if (!walk([&answer](const DavEntry& entry) { answer.Report(entry); })) return dump.Response(FolderBusy(command));
  return Answer(command, dump, answer, true);
}

HandlerReply CalDAV_HTTPMsgPROPFIND(const RequestAttributes& attributes, MESSAGECOMMANDPACK& command) {
  command.CommandName = "PROPFIND";
  DavDump dump(command, "PROPFIND");
  Multistatus answer(attributes, command, QueryType::Propfind);
  // The answer has to exist by now, since the test for listed collections reads the request
  // through it.
  if (auto refused = RefusePropfind(command, WalkListsCollections(answer))) return dump.Response(*std::move(refused));
  const bool found = WalkPropfind(answer);
  return Answer(command, dump, answer, found);
}

}  // namespace ombrelin
