#include "frontdoor/handler_chain.h"

#include <algorithm>
#include <vector>

#include "http/plain_answers.h"
#include "protocols/activesync/activesync_handler.h"
#include "protocols/activesync/autodiscover/autodiscover_handler.h"
#include "protocols/dav/framework/dav_handlers.h"
#include "protocols/syncml/syncml_handler.h"

namespace ombrelin {
namespace {

HandlerReply ProcessOptionsMessage(RequestAttributes& attributes, MESSAGECOMMANDPACK& command) {
  if (!command.HasMethod("OPTIONS")) return HandlerResult::NotHandled;
  command.CommandName = "OPTIONS";
  return HTTPMsgOPTIONS(attributes, command);
}

struct ChainLink {
  ProtocolHandler Handler;
  /// A grant holds only where it is listed, so one that needed no login cannot reach a handler that claims any URL.
  std::vector<AccessGrant> Serves;
};

using enum AccessGrant;

const ChainLink kChain[] = {
    {ProcessSyncMLMessage, {NotAsked}},
    {AS_ProcessMessage, {ActiveSyncLogin}},
    {AutoDiscover_ProcessMessage, {Login, Autodiscover}},
    {ProcessFileRootMessage, {Login}},
    {ProcessPrincipalMessage, {Login}},
    {DAV_ProcessRootRequst, {Login}},
    {DAV_ProcessGuestRootRequest, {RootGuest}},
    {ProcessCardDAVMessage, {Login, AnonymousShare}},
    {ProcessCalDAVMessage, {Login, AnonymousShare, WebCal}},
    {ProcessGroupDAVMessage, {Login}},
    {ProcessHTTPMailMessage, {Login}},
    {ProcessOptionsMessage, {Login, RootGuest}},
};

}  // namespace

HandlerReply OfferToHandlers(RequestAttributes& attributes, MESSAGECOMMANDPACK& command) {
  for (const ChainLink& link : kChain) {
    if (std::ranges::count(link.Serves, command.Grant) == 0) continue;
    HandlerReply reply = link.Handler(attributes, command);
    if (reply.IsClaimed()) return reply;
  }
  return HandlerResult::NotHandled;
}

std::unique_ptr<ArrivingBody> TakeArrivingBody(const MESSAGECOMMANDPACK& command) {
  // The chain offers the file area to a login alone.
  if (command.Grant != Login) return nullptr;
  return TakeFileRootBody(command);
}

}  // namespace ombrelin
