// The audit log: each mailbox's daily file of security-relevant events, shared with the server's other services.
#pragma once

#include <string_view>

namespace ombrelin {

enum class AuditCategory {
  MessageSent = 6,
  /// Named by whoever failed to log in, so it never makes a mailbox's folder.
  Abuse = 9,
};

/// An event of this level also becomes a critical system message.
inline constexpr int kCriticalAuditLevel = 10;

struct AuditEntry {
  /// The system message's id, should the level be critical.
  int MessageId = 0;
  /// When empty: the default postoffice.
  std::string_view Postoffice{};
  /// The mailbox; anything from an "@" on is ignored. Without one, nothing is written.
  std::string_view User{};
  std::string_view Text{};
  /// When given, ". Client IP: " and the address follow the text.
  std::string_view ClientAddress{};
  int Level = 0;
  AuditCategory Category = AuditCategory::MessageSent;
};

/// Appends the entry to today's file when auditing is on and wants its level, and purges old files. Fails silently.
/// Any thread may call.
void WriteAuditEntry(const AuditEntry& entry);

}  // namespace ombrelin
