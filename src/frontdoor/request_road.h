// The road of one request, from its raw text to its answer.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "http/arriving_body.h"
#include "http/handler.h"
#include "ombrelin/ombrelin.h"

namespace ombrelin {

/// Answers a request, starting the library first if need be. `handler` and `connection` may be null. An error on the
/// way is logged and answered with a 500; only running out of memory for that answer throws.
HandlerReply ProcessHTTPMessageFromCPP(std::string_view request, EventResponseHandler handler,
                                       const OmbrelinConnection* connection);

/// Checks the login of a request's header block (the request line and the header lines) before its body comes.
/// Unclaimed when the body may follow; otherwise the answer to send in its place: an early answer, a challenge, or
/// 413 for a caller that no login vouches for. Errors are handled as above.
HandlerReply CheckHTTPLoginFromCPP(std::string_view header, const OmbrelinConnection* connection);

/// A request whose body the host hands over as it reads it: begun by BeginRequestFromCPP, answered by
/// AnswerArrivedRequest. One thread at a time may use it.
class ArrivingRequest {
 public:
  /// Takes the next piece of the body.
  void Add(std::string_view piece) {
    if (stored_) return stored_->Add(piece);
    body_.append(piece);
  }

 private:
  friend HandlerReply BeginRequestFromCPP(std::string_view, const OmbrelinConnection*, ArrivingRequest&);
  friend HandlerReply AnswerArrivedRequest(ArrivingRequest&, EventResponseHandler);

  /// What the host said of the connection, copied.
  struct Peer {
    std::string Client;
    std::string Server;
    std::string Name;
    int64_t Id = 0;
  };

  std::string headers_;
  std::optional<Peer> peer_;
  std::string body_;  ///< what came, where no handler stores it as it comes
  std::unique_ptr<ArrivingBody> stored_;
};

/// Checks the login of a request's header block as CheckHTTPLoginFromCPP does, and answers the same. Unclaimed when
/// the body may follow: `request` is then ready to take it, stored as it comes where the handler does that.
HandlerReply BeginRequestFromCPP(std::string_view header, const OmbrelinConnection* connection,
                                 ArrivingRequest& request);

/// Answers a request whose body has come, as ProcessHTTPMessageFromCPP does. Whatever of the body was stored and not
/// kept by the answer is thrown away.
HandlerReply AnswerArrivedRequest(ArrivingRequest& request, EventResponseHandler handler);

}  // namespace ombrelin
