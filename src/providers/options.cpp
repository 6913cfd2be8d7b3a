#include "providers/options.h"

#include "foundation/strings.h"
#include "providers/provider_set.h"

namespace ombrelin {

std::string MailboxScopeText(std::string_view postoffice, std::string_view mailbox) {
  return Concat(postoffice, "/", mailbox);
}

std::optional<std::string> GetOption(OptionScope scope, std::string_view scope_text, std::string_view name) {
  const auto provider = CurrentProviders()->Options;
  return provider ? provider->GetOption(scope, scope_text, name) : std::nullopt;
}

std::int32_t GetOptionValue(OptionScope scope, std::string_view scope_text, std::string_view name) {
  return ToInt(GetOption(scope, scope_text, name).value_or(""));
}

bool SetOption(OptionScope scope, std::string_view scope_text, std::string_view name, std::string_view value) {
  const auto provider = CurrentProviders()->Options;
  if (!provider) return false;
  provider->SetOption(scope, scope_text, name, value);
  return true;
}

std::string MailBoxSetting_GetProperty(std::string_view postoffice, std::string_view mailbox, std::string_view name,
                                       std::string_view fallback) {
  const auto value = GetOption(OptionScope::Mailbox, MailboxScopeText(postoffice, mailbox), name);
  return value && !value->empty() ? *value : std::string(fallback);
}

bool MailBoxSetting_SetProperty(std::string_view postoffice, std::string_view mailbox, std::string_view name,
                                std::string_view value) {
  return SetOption(OptionScope::Mailbox, MailboxScopeText(postoffice, mailbox), name, value);
}

}  // namespace ombrelin
