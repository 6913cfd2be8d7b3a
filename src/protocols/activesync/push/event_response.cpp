#include "protocols/activesync/push/event_response.h"

#include "foundation/errors.h"
#include "foundation/item_ids.h"
#include "protocols/activesync/device/device_cache.h"

namespace ombrelin {

AS_EventResponse::AS_EventResponse(AS_HTTPResponse& response) : response_(response.shared_from_this()) {
  response.EventId = GetGUID();
}

bool AS_EventResponse::IssueResponse() {
  return Reported([&] {
    std::string message = response_->ProcessPostResponse().Text;
    {
      const std::lock_guard lock(mutex_);
      message_ = std::move(message);
    }
    return response_->IssueEventResponse();
  });
}

std::string AS_EventResponse::Message() const {
  const std::lock_guard lock(mutex_);
  return message_;
}

AS_EventResponseManager& AS_EventResponseManager::EventResponseManager() {
  static AS_EventResponseManager manager;
  return manager;
}

void AS_EventResponseManager::RegisterEventResponse(std::shared_ptr<AS_EventResponse> event_response) {
  const std::lock_guard lock(mutex_);
  const std::string id = event_response->getId();
  responses_.emplace(id, std::move(event_response));
}

std::shared_ptr<AS_EventResponse> AS_EventResponseManager::GetEventResponse(std::string_view id) const {
  const std::lock_guard lock(mutex_);
  const auto found = responses_.find(std::string(id));
  return found == responses_.end() ? nullptr : found->second;
}

void AS_EventResponseManager::UnregisterEventResponse(std::string_view id) {
  std::unique_lock lock(mutex_);
  const auto entry = responses_.extract(std::string(id));
  lock.unlock();
  if (entry) entry.mapped()->getRequest().Device().SaveState();
}

void AS_EventResponseManager::Clear() {
  const std::lock_guard lock(mutex_);
  responses_.clear();
}

std::shared_ptr<AS_EventResponse> HoldBack(AS_HTTPResponse& response) {
  auto event_response = std::make_shared<AS_EventResponse>(response);
  AS_EventResponseManager::EventResponseManager().RegisterEventResponse(event_response);
  return event_response;
}

}  // namespace ombrelin
