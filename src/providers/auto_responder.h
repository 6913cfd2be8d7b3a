// A mailbox's out-of-office reply. The mail server sends it; we only read and set it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ombrelin {

struct AutoResponderContent {
  /// The value of the reply's "Subject:" header.
  std::string Subject;
  /// The reply's body.
  std::string Content;
};

/// What an auto-responder provider supplies. A mailbox that never had a reply has empty texts and is switched off.
class AutoResponderProvider {
 public:
  virtual ~AutoResponderProvider() = default;

  virtual std::string GetAutoResponderContents(std::string_view postoffice, std::string_view mailbox) = 0;
  virtual std::string GetAutoResponderSubject(std::string_view postoffice, std::string_view mailbox) = 0;
  virtual void SetAutoResponderContents(std::string_view postoffice, std::string_view mailbox, std::string_view headers,
                                        std::string_view body) = 0;
  virtual bool GetAutoResponderStatus(std::string_view postoffice, std::string_view mailbox) = 0;
  virtual void SetAutoResponderStatus(std::string_view postoffice, std::string_view mailbox, bool enabled) = 0;
};

// The four functions below never throw.

/// The reply's subject and body; none when the provider fails or is not loaded.
std::optional<AutoResponderContent> GetAutoResponderContent(std::string_view postoffice, std::string_view mailbox);

/// Replaces the reply: header lines separated by CR LF, and a body. False when it was not stored.
[[nodiscard]] bool SetAutoResponderText(std::string_view postoffice, std::string_view mailbox, std::string_view headers,
                                        std::string_view body);

/// Whether the reply is switched on; false also when the provider fails or is not loaded.
bool GetAutoResponderStatus(std::string_view postoffice, std::string_view mailbox);

/// Switches the reply on or off. False when that was not stored.
bool SetAutoResponderStatus(std::string_view postoffice, std::string_view mailbox, bool enabled);

}  // namespace ombrelin
