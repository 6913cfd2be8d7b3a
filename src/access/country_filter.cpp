#include "access/country_filter.h"

#include <string>

#include "foundation/settings.h"
#include "foundation/strings.h"
#include "providers/options.h"

namespace ombrelin {
namespace {

constexpr std::string_view kEveryCountry = "*";

KeptSetting<bool> CountriesAreValidated([] {
  return GetRegistryWord(kAuthenticationProviderKey, "Validate Country").value_or(0) != 0;
});

struct ListOwner {
  OptionScope Scope;
  std::string ScopeText;
};

/// A mode of 1 hands the lists down: from the system to each postoffice, and from a postoffice to each mailbox.
ListOwner WhoseListsHold(std::string_view postoffice, std::string_view mailbox, std::string_view mode_option) {
  if (GetOptionValue(OptionScope::System, kSystemScopeText, mode_option) != 1) {
    return {OptionScope::System, std::string(kSystemScopeText)};
  }
  if (GetOptionValue(OptionScope::Postoffice, postoffice, mode_option) != 1) {
    return {OptionScope::Postoffice, std::string(postoffice)};
  }
  return {OptionScope::Mailbox, MailboxScopeText(postoffice, mailbox)};
}

/// The list's first item that is the country or "*"; empty when there is none.
std::string FirstMatch(const ListOwner& owner, std::string_view list_option, std::string_view country) {
  const std::string list = GetOption(owner.Scope, owner.ScopeText, list_option).value_or("");
  for (const std::string_view item : SplitDelimitedString(list, ',')) {
    if (item == country || item == kEveryCountry) return std::string(item);
  }
  return {};
}

}  // namespace

bool IsCountryPermitted(std::string_view country, std::string_view postoffice, std::string_view mailbox,
                        std::string_view service) {
  if (country.empty() || !CountriesAreValidated()) return true;

  const ListOwner owner = WhoseListsHold(postoffice, mailbox, Concat("Geo-", service, "-Mode"));
  const std::string refusal = FirstMatch(owner, Concat("Geo-", service, "-BlackList"), country);
  if (refusal.empty()) return true;
  // The white list makes exceptions to "*" only, never for a country that is refused by name.
  return refusal == kEveryCountry && !FirstMatch(owner, Concat("Geo-", service, "-WhiteList"), country).empty();
}

}  // namespace ombrelin
