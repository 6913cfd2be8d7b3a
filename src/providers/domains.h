// The SMTP connector's configuration provider: which mail domains are local, and whose they are.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ombrelin {

struct SMTPDOMAINTYPE {
  std::string DomainName;
  std::string Postoffice;
};

/// What a domain provider supplies: the function below, as a member.
class DomainProvider {
 public:
  virtual ~DomainProvider() = default;

  virtual std::optional<SMTPDOMAINTYPE> SMTPDomainGet(std::string_view domain) = 0;
};

/// The local domain of that name; none when it is not local or no provider is loaded.
std::optional<SMTPDOMAINTYPE> SMTPDomainGet(std::string_view domain);

}  // namespace ombrelin
