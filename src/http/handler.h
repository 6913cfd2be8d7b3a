// The form that every protocol's entry point has. The front door offers each request to a chain of
// them (frontdoor/handler_chain.cpp) until one claims it.
#pragma once

#include <string>
#include <utility>

#include "foundation/strings.h"
#include "http/request_attributes.h"
#include "http/request_record.h"
#include "http/response.h"

namespace ombrelin {

/// What became of a request. The host sees the number.
enum class HandlerResult {
  Failed = 0,           ///< 400.
  Handled = 1,          ///< The text is the answer.
  NotHandled = 2,       ///< Not this handler's request: the next one is asked.
  Forbidden = 4,        ///< 403.
  NotImplemented = 5,   ///< 503.
  HandledBinary = 10,   ///< The text is the answer, and has a binary multipart body.
  Pending = 11,         ///< The text is the id of an answer that comes later.
  LoginRequired = 401,  ///< A new challenge.
  NotSupported = 501,   ///< 501.
};

/// A handler's outcome. Return an HttpResponse, or a bare result for the front door to word:
///
///     if (!attributes.IsMyFiles) return HandlerResult::NotHandled;
///     if (!command.Resource.HasFullAccess()) return HandlerResult::LoginRequired;
///     return HttpResponse(kHttpCreated).StandardHeaders(command).ConnectionClose();
///
/// A reply that has a text is sent as it stands, whatever its result.
struct [[nodiscard]] HandlerReply {
  HandlerReply(HandlerResult result) : Result(result) {}
  HandlerReply(HandlerResult result, std::string text) : Result(result), Text(std::move(text)) {}
  HandlerReply(const HttpResponse& response) : Text(response.TextBeforeSharedBody()), Body(response.Shared()) {}

  bool IsClaimed() const { return Result != HandlerResult::NotHandled; }

  /// The text and the body together, for a caller that needs one piece.
  std::string WholeText() const { return Body.Part.empty() ? Text : Concat(Text, Body.Part); }

  HandlerResult Result = HandlerResult::Handled;
  std::string Text;
  SharedBody Body;  ///< sent after the text, when the answer has one
};

/// A protocol's entry point. It runs on the host's request thread, and may throw: the client then
/// gets a 500. Both arguments end with the call, so a pending request copies what it needs,
/// `command.Handler` included.
using ProtocolHandler = HandlerReply (*)(RequestAttributes& attributes, MESSAGECOMMANDPACK& command);

}  // namespace ombrelin
