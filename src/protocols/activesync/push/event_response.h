// Answers that are held back while a Ping or a Sync waits, and that the host fetches by their id when the wait ends.
//
// The command calls `HoldBack` and returns `HandlerResult::Pending`. Whoever ends the wait fills in the response, calls
// `IssueResponse`, commits what was delivered, and unregisters the id.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "protocols/activesync/response.h"

namespace ombrelin {

class AS_EventResponse {
 public:
  /// Shares in owning the response, and gives it a new id.
  explicit AS_EventResponse(AS_HTTPResponse& response);

  const std::string& getId() const { return response_->EventId; }
  AS_HTTPRequest& getRequest() const { return response_->Request; }
  AS_HTTPResponse& getResponse() const { return *response_; }

  /// Composes the message and calls the host, on this thread. False when the client has gone. Call it once.
  bool IssueResponse();

  /// The complete message; empty until it is issued. Any thread may call.
  std::string Message() const;

 private:
  const std::shared_ptr<AS_HTTPResponse> response_;
  mutable std::mutex mutex_;
  std::string message_;
};

/// The answers that are held back. Any thread may call.
class AS_EventResponseManager {
 public:
  static AS_EventResponseManager& EventResponseManager();

  void RegisterEventResponse(std::shared_ptr<AS_EventResponse> event_response);

  /// Null for an unknown id.
  std::shared_ptr<AS_EventResponse> GetEventResponse(std::string_view id) const;

  /// Ends the request, and so saves what it changed of the device's state. Does nothing for an unknown id.
  void UnregisterEventResponse(std::string_view id);

  void Clear();

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::string, std::shared_ptr<AS_EventResponse>> responses_;
};

/// Makes and registers the event response for `response`. Once another thread knows of it, the command must touch
/// neither the request nor the response again.
std::shared_ptr<AS_EventResponse> HoldBack(AS_HTTPResponse& response);

}  // namespace ombrelin
