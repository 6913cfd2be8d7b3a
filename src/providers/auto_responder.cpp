#include "providers/auto_responder.h"

#include "foundation/errors.h"
#include "providers/provider_set.h"

namespace ombrelin {

std::optional<AutoResponderContent> GetAutoResponderContent(std::string_view postoffice, std::string_view mailbox) {
  const auto provider = CurrentProviders()->AutoResponders;
  if (!provider) return std::nullopt;
  return Guarded(std::nullopt, [&] {
    return std::optional(AutoResponderContent{.Subject = provider->GetAutoResponderSubject(postoffice, mailbox),
                                              .Content = provider->GetAutoResponderContents(postoffice, mailbox)});
  });
}

bool SetAutoResponderText(std::string_view postoffice, std::string_view mailbox, std::string_view headers,
                          std::string_view body) {
  const auto provider = CurrentProviders()->AutoResponders;
  if (!provider) return false;
  return Guarded(false, [&] {
    provider->SetAutoResponderContents(postoffice, mailbox, headers, body);
    return true;
  });
}

bool GetAutoResponderStatus(std::string_view postoffice, std::string_view mailbox) {
  const auto provider = CurrentProviders()->AutoResponders;
  if (!provider) return false;
  return Guarded(false, [&] { return provider->GetAutoResponderStatus(postoffice, mailbox); });
}

bool SetAutoResponderStatus(std::string_view postoffice, std::string_view mailbox, bool enabled) {
  const auto provider = CurrentProviders()->AutoResponders;
  if (!provider) return false;
  return Guarded(false, [&] {
    provider->SetAutoResponderStatus(postoffice, mailbox, enabled);
    return true;
  });
}

}  // namespace ombrelin
