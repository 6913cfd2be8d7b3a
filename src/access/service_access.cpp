#include "access/service_access.h"

#include "foundation/settings.h"
#include "foundation/strings.h"
#include "platform/process.h"
#include "providers/options.h"
#include "providers/postoffices.h"
#include "providers/provider_set.h"

namespace ombrelin {
namespace {

bool IsPostofficeEnabled(PostofficeProvider& provider, std::string_view postoffice) {
  const auto record = provider.PostofficeGet(postoffice);
  return record && record->Status != 0;
}

bool IsBarred(OptionProvider& provider, OptionScope scope, std::string_view scope_text, std::string_view service) {
  const auto option = provider.GetOption(scope, scope_text, service);
  return option && ToInt(*option) == 0;
}

}  // namespace

bool HasAccessToService(std::string_view postoffice, std::string_view mailbox, std::string_view service) {
  const auto providers = CurrentProviders();
  if (providers->Postoffices && !IsPostofficeEnabled(*providers->Postoffices, postoffice)) return false;
  if (GetRegistryWord("System", "Check Service Access") != 1U) return true;

  if (!providers->Options) {
    WriteStandardOutput("Unable to Load Provider DLL - Assumed denial\n");
    return false;
  }
  if (IsBarred(*providers->Options, OptionScope::Postoffice, postoffice, service)) return false;
  return mailbox.empty() ||
         !IsBarred(*providers->Options, OptionScope::Mailbox, MailboxScopeText(postoffice, mailbox), service);
}

}  // namespace ombrelin
