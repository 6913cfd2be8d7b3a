#include "providers/postoffices.h"

#include "providers/provider_set.h"

namespace ombrelin {

std::optional<PostofficeRecord> PostofficeGet(std::string_view postoffice) {
  const auto provider = CurrentProviders()->Postoffices;
  return provider ? provider->PostofficeGet(postoffice) : std::nullopt;
}

std::optional<MailboxRecord> MailboxGet(std::string_view postoffice, std::string_view mailbox) {
  const auto provider = CurrentProviders()->Postoffices;
  return provider ? provider->MailboxGet(postoffice, mailbox) : std::nullopt;
}

std::optional<MailboxRecord> MailboxFindFirst(std::string_view postoffice) {
  const auto provider = CurrentProviders()->Postoffices;
  return provider ? provider->MailboxFindFirst(postoffice) : std::nullopt;
}

std::optional<MailboxRecord> MailboxFindNext(const MailboxRecord& previous) {
  const auto provider = CurrentProviders()->Postoffices;
  return provider ? provider->MailboxFindNext(previous) : std::nullopt;
}

}  // namespace ombrelin
