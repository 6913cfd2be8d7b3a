/*
 * Checks the account side, from logins, mailboxes and domains to address maps, options, the
 * directory and auto-responders, against a real SQLite database in a sandbox. Each test sets up
 * its own accounts, changes them through the admin functions or with SQL on a separate connection,
 * and then asks the provider functions. A recurring theme is that a lookup must tell a missing
 * entry from a failure and must not serve outdated answers.
 */
#include <sys/stat.h>

#include <atomic>
#include <thread>

#include <gmock/gmock.h>

#include "foundation/errors.h"
#include "platform/file_system.h"
#include "providers/address_map.h"
#include "providers/auto_responder.h"
#include "providers/directory.h"
#include "providers/domains.h"
#include "providers/logins.h"
#include "providers/postoffices.h"
#include "providers/provider_set.h"
#include "providers/sqlite/account_admin.h"
#include "providers/sqlite/sql_database.h"
#include "support/account_sandbox.h"

namespace ombrelin {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;
using testing::UnorderedElementsAre;

// Works past the providers on a connection that lives only for this statement, so it acts like a
// change made from outside.
void RunSql(SqlText sql) { SqlConnection(AccountDatabasePath(), SqlAccess::ReadWrite).RunScript(sql); }

LoginResult Validate(const std::string& user, const std::string& password) {
  return LoginValidate({.UserName = user, .Password = password}).Result;
}

TEST(Logins, EveryFormOfANameResolvesToTheStoredSpelling) {
  // The default account is what lets the bare name jo, the last form below, resolve to po.
  const AccountSandbox sandbox(
      R"(Providers.Authentication = {"Default Account Enabled" = 1, "Default Account" = "po"})");
  const LOGINTYPE forms[] = {
      {.UserName = "jo@po"}, {.UserName = "JO@Example.TEST"}, {.UserName = "jo", .Account = "PO"}, {.UserName = "jo"}};
  // Copies each form, because the password is filled in only after LoginGet has found the login
  // without one.
  for (LOGINTYPE form : forms) {
    EXPECT_EQ(LoginGet(form).Login.Password, "jo-secret") << form.UserName;
    form.Password = "jo-secret";
    const auto [result, login] = LoginValidate(form);
    EXPECT_EQ(result, LoginResult::Valid);
    EXPECT_EQ(login.UserName + " " + login.Account, "jo@po po");
    EXPECT_EQ(login.Status, kLoginEnabled);
  }
  // A disabled login can still be looked up; only its status changes.
  SetLoginEnabled("po", "jo", false);
  EXPECT_NE(LoginGet({.UserName = "jo@po"}).Login.Status, kLoginEnabled);
}

TEST(Logins, RefusesWhatIsNotExactlyRightAndTellsNothing) {
  using namespace std::string_literals;
  const AccountSandbox sandbox;
  // The literals with the s suffix keep the bytes after the zero byte; compared as C strings, they
  // would equal the right name or password. The name % would match any mailbox in a LIKE pattern,
  // and the one with quotes would change a query built by joining text.
  const std::pair<std::string, std::string> attempts[] = {
      {"jo@po", ""},          {"jo@po", "JO-SECRET"},     {"jo@po", "jo-secre"},        {"jo@po", "jo-secret\0x"s},
      {"jo@po", "al-secret"}, {"jo@other", "jo-secret"},  {"jo", "jo-secret"},          {"nobody@po", ""},
      {"%@po", "jo-secret"},  {"jo\0x@po"s, "jo-secret"}, {"' OR ''='@po", "jo-secret"}};
  for (const auto& [user, password] : attempts) {
    const LoginAnswer answer = LoginValidate({.UserName = user, .Password = password});
    EXPECT_EQ(answer.Result, LoginResult::Refused) << user << " " << password;
    // A refusal must not hand out the stored password with the answer.
    EXPECT_EQ(answer.Login.Password, "");
  }
}

TEST(Logins, PasswordsAreEncryptedAndTiedToTheirLoginAndKey) {
  const AccountSandbox sandbox;
  for (const char* name : {"accounts.db", "accounts.key"}) {
    struct stat status {};
    ASSERT_EQ(stat(sandbox.Path(name).c_str(), &status), 0);
    // 077 selects all rights of group and others: mode 0600 passes, 0640 leaves 040 and fails.
    EXPECT_EQ(status.st_mode & 077, 0U) << name;
  }
  // SQLite may keep recent writes in the -wal file before they reach the database, so both are
  // searched.
  EXPECT_THAT(sandbox.Read("accounts.db") + sandbox.Read("accounts.db-wal"), Not(HasSubstr("jo-secret")));

  // Puts eve's encrypted password into al's row. It does not work for al even with eve's password
  // typed in, and the outcome is an error, not an ordinary refusal.
  RunSql("UPDATE logins SET password = (SELECT password FROM logins WHERE mailbox = 'eve') WHERE mailbox = 'al'");
  EXPECT_EQ(Validate("al@po", "eve-secret"), LoginResult::Error);

  // Creating over an existing database must keep its accounts and its key.
  CreateAccountDatabase();
  LoadProviders();
  EXPECT_EQ(Validate("jo@po", "jo-secret"), LoginResult::Valid);

  // With the key gone, creation throws instead of going on with stored passwords that nothing can
  // decrypt. The provider then does not load, so the right password is refused.
  RemoveFile(AccountKeyPath());
  EXPECT_THROW(CreateAccountDatabase(), Exception);
  LoadProviders();
  EXPECT_EQ(Validate("jo@po", "jo-secret"), LoginResult::Refused);
  EXPECT_THAT(sandbox.Output(OutputChannel::StandardOutput), HasSubstr("Unable to Load Authentication Provider\n"));
}

TEST(Providers, AFailureIsNeverTakenForAnAbsence) {
  const AccountSandbox sandbox;
  // Taken while the table exists, this is the plain absence that the exception after the drop is
  // set against.
  ASSERT_EQ(GetOption(OptionScope::Postoffice, "po", "ActiveSync"), std::nullopt);
  RunSql("DROP TABLE options; DROP TABLE logins; DROP TABLE auto_responders");
  EXPECT_THROW(GetOption(OptionScope::Postoffice, "po", "ActiveSync"), Exception);
  EXPECT_EQ(Validate("jo@po", "jo-secret"), LoginResult::Error);
  // The auto-responder functions report the failure by an empty or false result, not by throwing.
  EXPECT_FALSE(GetAutoResponderContent("po", "jo"));
  EXPECT_FALSE(SetAutoResponderStatus("po", "jo", true));
}

TEST(Providers, WithoutADatabaseNobodyIsKnownAndNoneIsMade) {
  const Sandbox sandbox;
  LoadProviders();
  EXPECT_EQ(Validate("jo@po", ""), LoginResult::Refused);
  EXPECT_FALSE(SMTPDomainGet("example.test"));
  EXPECT_FALSE(MailBoxSetting_SetProperty("po", "jo", "TimeZone", "UTC"));
  // Opening a missing SQLite file for writing can create it, so this shows that neither the
  // lookups nor the attempted setting did.
  EXPECT_FALSE(GetFileInfo(AccountDatabasePath()));
  EXPECT_EQ(sandbox.Output(OutputChannel::StandardOutput),
            "Unable to Load Authentication Provider\nUnable to Postoffice Configuration Provider\n");
}

// The readers end by themselves once they see new9, the last mailbox added, and until then keep
// checking that jo can log in.
TEST(Providers, ReadersOnManyThreadsSeeWhatAnotherConnectionAdds) {
  const AccountSandbox sandbox;
  std::atomic<int> wrong_answers = 0;
  std::vector<std::jthread> readers;
  for (int i = 0; i < 4; ++i) {
    readers.emplace_back([&] {
      while (!MailboxGet("po", "new9")) wrong_answers += Validate("jo@po", "jo-secret") != LoginResult::Valid;
    });
  }
  for (int i = 0; i < 10; ++i) AddMailbox({"new" + std::to_string(i), "example.test", "secret"});
  // Destroying the threads joins them; read earlier, the count could still change.
  readers.clear();
  EXPECT_EQ(wrong_answers, 0);
}

TEST(AccountAdmin, AddsAllOfAMailboxOrNothing) {
  const AccountSandbox sandbox;
  // The first differs from the existing jo only in case. The name of 55 letters makes 64
  // characters together with @new.test, as many as the refused password has. The last asks for a
  // domain that already belongs to another postoffice.
  const NewMailbox refused[] = {{"JO", "example.test", "secret"},
                                {"../jo", "new.test", "secret"},
                                {"a|b", "new.test", "secret"},
                                {"bo", "new.test", "secret", "a/b"},
                                {"bo", "new.test", ""},
                                {"bo", "new.test", std::string(64, 'x')},
                                {std::string(55, 'b'), "new.test", "secret"},
                                {"bo", "example.test", "secret", "other"}};
  for (const NewMailbox& mailbox : refused) EXPECT_THROW(AddMailbox(mailbox), Exception) << mailbox.Mailbox;
  // The refused entries named new.test, so a domain or postoffice found here would be the remains
  // of a half-finished addition.
  EXPECT_FALSE(SMTPDomainGet("new.test"));
  EXPECT_FALSE(PostofficeGet("new.test"));
  EXPECT_EQ(Validate("jo@po", "jo-secret"), LoginResult::Valid);

  // Without a postoffice of its own, the mailbox gets one named after the domain.
  EXPECT_EQ(AddMailbox({"bo", "new.test", "secret"}), "new.test");
  EXPECT_EQ(SMTPDomainGet("NEW.test").value().Postoffice, "new.test");
  EXPECT_EQ(Validate("bo@new.test", "secret"), LoginResult::Valid);
}

TEST(Postoffices, ListsItsOwnMailboxesWithTheirQuotas) {
  const AccountSandbox sandbox;
  // Above 2147483647, so a signed 32-bit value on the way would spoil it.
  SetMailboxQuota("po", "jo", 4'000'000'000U);
  std::vector<std::string> names;
  // Each mailbox found serves as the position from which the next is sought.
  for (auto mailbox = MailboxFindFirst("PO"); mailbox; mailbox = MailboxFindNext(*mailbox)) {
    names.push_back(mailbox->Mailbox);
  }
  EXPECT_THAT(names, ElementsAre("al", "jo"));
  EXPECT_EQ(MailboxGet("po", "Jo").value().Quota, 4'000'000'000U);
  // No quota is a missing value, not 0.
  EXPECT_EQ(MailboxGet("po", "al").value().Quota, std::nullopt);
  // eve belongs to the other postoffice, so the call must fail rather than change nothing in
  // silence.
  EXPECT_THROW(SetMailboxQuota("po", "eve", 1), Exception);
}

TEST(AddressMap, AnswersInBothDirections) {
  const AccountSandbox sandbox;
  RunSql(
      "INSERT INTO address_map (account, source, destination) VALUES"
      " ('po', '[SMTP:boss@example.test]', '[SF:po/jo]'), ('po', '[SMTP:away@example.test]', '[SMTP:x@far.test]')");
  for (const char* address : {"JO@example.test", "[SMTP:jo@example.test]", "boss@example.test"}) {
    const MailboxDetails details = GetMailboxDetailsFromEMailAddress(address).value();
    EXPECT_EQ(details.Postoffice + "/" + details.Mailbox, "po/jo");
  }
  for (const char* address : {"", "nobody@example.test", "away@example.test"}) {
    EXPECT_FALSE(GetMailboxDetailsFromEMailAddress(address)) << address;
  }
  EXPECT_EQ(MailBoxSetting_GetDefaultAddress("po", "jo"), "jo@example.test");
  EXPECT_EQ(MailBoxSetting_GetDefaultAddress("other", "jo"), "");

  AccountSandbox::Set(OptionScope::Mailbox, "po/jo", "DefaultAddress", "smith@far.test");
  EXPECT_EQ(MailBoxSetting_GetDefaultAddress("po", "jo"), "smith@far.test");
  EXPECT_TRUE(MailboxOwnsAddress("po", "jo", "Smith@far.test"));
  EXPECT_TRUE(MailboxOwnsAddress("po", "jo", "boss@example.test"));
  EXPECT_FALSE(MailboxOwnsAddress("po", "jo", "al@example.test"));
}

TEST(Options, BelongToOneScopeAndShowOutsideChangesAtOnce) {
  const AccountSandbox sandbox;
  AccountSandbox::Set(OptionScope::Postoffice, "po", "Mode", "1");
  EXPECT_EQ(GetOptionValue(OptionScope::Postoffice, "PO", "mode"), 1);
  // The same name and id under another scope must not be found.
  EXPECT_EQ(GetOption(OptionScope::Mailbox, "po", "Mode"), std::nullopt);
  // Changed behind the provider's back; a value remembered from the read above would still give 1.
  RunSql("UPDATE options SET value = 2 WHERE name = 'Mode'");
  EXPECT_EQ(GetOptionValue(OptionScope::Postoffice, "po", "Mode"), 2);

  EXPECT_EQ(MailBoxSetting_GetProperty("po", "jo", "DisplayName", "jo"), "Jo Smith");
  // Takes the property away, so the fallback passed by the caller shows again.
  ASSERT_TRUE(MailBoxSetting_SetProperty("po", "jo", "DisplayName", {}));
  EXPECT_EQ(MailBoxSetting_GetProperty("po", "jo", "DisplayName", "jo"), "jo");
}

TEST(Directory, AWalkStaysInItsPostoffice) {
  const AccountSandbox sandbox;
  const auto names = [](const DirectoryFilter& filter) {
    std::vector<std::string> found;
    for (auto entry = Directory_FindFirstEntry(filter); entry; entry = Directory_FindNextEntry(filter, *entry)) {
      EXPECT_TRUE(GetDirectoryPropertyAsLong(*entry, "TQ_MODIFIED_DATE"));
      found.push_back(GetDirectoryPropertyAsString(*entry, "PR_DISPLAY_NAME").value());
    }
    return found;
  };
  // An id that exists, but in the other postoffice.
  const auto eve = GetDirectoryPropertyAsString(Directory_FindFirstEntry({"other"}).value(), "TQ_ITEM_ID");
  EXPECT_THAT(names({"po"}), UnorderedElementsAre("Jo Smith", "al"));
  EXPECT_THAT(names({"other", eve}), ElementsAre("eve"));
  EXPECT_THAT(names({"po", eve}), ElementsAre());
  // An empty id matches nothing, whereas leaving the id out, as in the first walk, lists every
  // entry; an empty postoffice does not stand for all of them either.
  EXPECT_THAT(names({"po", ""}), ElementsAre());
  EXPECT_THAT(names({""}), ElementsAre());
}

TEST(AutoResponder, TextAndStatusAreSetApart) {
  const AccountSandbox sandbox;
  EXPECT_EQ(GetAutoResponderContent("po", "jo").value().Content, "");
  EXPECT_TRUE(SetAutoResponderStatus("po", "jo", true));
  // Of the header lines only the subject is kept. The byte E9 is not valid UTF-8 on its own and
  // must come back unchanged.
  EXPECT_TRUE(SetAutoResponderText("po", "JO", "From: jo\r\nSubject: Away\r\nReply-To: <jo>", "Back\r\nsoon \xE9"));
  EXPECT_TRUE(GetAutoResponderStatus("po", "jo"));
  EXPECT_FALSE(GetAutoResponderStatus("po", "al"));

  // Switching off must leave the stored subject and text in place.
  EXPECT_TRUE(SetAutoResponderStatus("po", "jo", false));
  EXPECT_FALSE(GetAutoResponderStatus("po", "jo"));
  const auto [subject, content] = GetAutoResponderContent("po", "jo").value();
  EXPECT_EQ(subject, "Away");
  EXPECT_EQ(content, "Back\r\nsoon \xE9");
  EXPECT_FALSE(SetAutoResponderText("po", "nobody", "", "text"));
}

}  // namespace
}  // namespace ombrelin
