// The postoffice provider: postoffices and the mailboxes in them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ombrelin {

struct PostofficeRecord {
  std::string Name;
  /// 0 for a postoffice that is switched off.
  int Status = 0;
};

struct MailboxRecord {
  std::string Postoffice;
  std::string Mailbox;
  /// In kilobytes; none for a mailbox without a limit.
  std::optional<std::uint32_t> Quota;
};

/// What a postoffice provider supplies: the functions below, as members.
class PostofficeProvider {
 public:
  virtual ~PostofficeProvider() = default;

  virtual std::optional<PostofficeRecord> PostofficeGet(std::string_view postoffice) = 0;
  virtual std::optional<MailboxRecord> MailboxGet(std::string_view postoffice, std::string_view mailbox) = 0;
  virtual std::optional<MailboxRecord> MailboxFindFirst(std::string_view postoffice) = 0;
  virtual std::optional<MailboxRecord> MailboxFindNext(const MailboxRecord& previous) = 0;
};

/// The postoffice of that name; none when it is unknown or no provider is loaded.
std::optional<PostofficeRecord> PostofficeGet(std::string_view postoffice);

/// The mailbox of that name; none when it is unknown or no provider is loaded.
std::optional<MailboxRecord> MailboxGet(std::string_view postoffice, std::string_view mailbox);

/// The first mailbox of a postoffice, in name order; none when it has none.
std::optional<MailboxRecord> MailboxFindFirst(std::string_view postoffice);

/// The mailbox after `previous` in its postoffice; none after the last. The record is the whole state of a walk.
std::optional<MailboxRecord> MailboxFindNext(const MailboxRecord& previous);

}  // namespace ombrelin
