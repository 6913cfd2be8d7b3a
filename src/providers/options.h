// The option provider: named texts that hold for the system, a postoffice or a mailbox.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ombrelin {

/// What an option belongs to, and so what its scope text is.
enum class OptionScope {
  System = 0,      ///< `kSystemScopeText`
  Postoffice = 1,  ///< the postoffice's name
  Mailbox = 2,     ///< `MailboxScopeText`
};

inline constexpr std::string_view kSystemScopeText = "GLOBAL";

/// "postoffice/mailbox".
std::string MailboxScopeText(std::string_view postoffice, std::string_view mailbox);

/// What an option provider supplies: `GetOption` and `SetOption` below, as members.
class OptionProvider {
 public:
  virtual ~OptionProvider() = default;

  virtual std::optional<std::string> GetOption(OptionScope scope, std::string_view scope_text,
                                               std::string_view name) = 0;
  virtual void SetOption(OptionScope scope, std::string_view scope_text, std::string_view name,
                         std::string_view value) = 0;
};

/// The option's text; none when it is not set in exactly this scope or no provider is loaded.
std::optional<std::string> GetOption(OptionScope scope, std::string_view scope_text, std::string_view name);

/// The option as a decimal number; 0 when it is absent or empty.
std::int32_t GetOptionValue(OptionScope scope, std::string_view scope_text, std::string_view name);

/// Sets or replaces an option. False when no provider is loaded.
[[nodiscard]] bool SetOption(OptionScope scope, std::string_view scope_text, std::string_view name,
                             std::string_view value);

/// A mailbox's option, or `fallback` when it is absent or empty.
std::string MailBoxSetting_GetProperty(std::string_view postoffice, std::string_view mailbox, std::string_view name,
                                       std::string_view fallback = {});

/// Sets or replaces a mailbox's option. False when no provider is loaded.
[[nodiscard]] bool MailBoxSetting_SetProperty(std::string_view postoffice, std::string_view mailbox,
                                              std::string_view name, std::string_view value);

}  // namespace ombrelin
