/*
 * Creates the account database with its key file and makes the administrator's changes in it: new
 * mailboxes, enabled states and quotas. Each change opens a connection of its own through
 * OpenAccountDatabase, which insists on an existing file, so CreateAccountDatabase has to come
 * first. AddMailbox writes several tables in one transaction and settles the postoffice's name
 * before it checks the names. The other changes are a single UPDATE whose row count tells whether
 * the target exists.
 */
#include "providers/sqlite/account_admin.h"

#include <algorithm>

#include "foundation/errors.h"
#include "foundation/files.h"
#include "foundation/item_ids.h"
#include "foundation/printf.h"
#include "foundation/settings.h"
#include "foundation/strings.h"
#include "platform/file.h"
#include "platform/paths.h"
#include "providers/address_map.h"
#include "providers/logins.h"
#include "providers/options.h"
#include "providers/sqlite/account_schema.h"
#include "providers/sqlite/password_cipher.h"
#include "providers/sqlite/sql_database.h"

namespace ombrelin {
namespace {

// The data directory matters only when the setting is absent. A setting that is present is used as
// it stands and is not joined to that directory.
std::string AccountFilePath(std::string_view setting, std::string_view default_name) {
  const std::string data_directory = GetRegistryString(kServerKey, "Data Directory").value_or("");
  return GetRegistryString(kProvidersKey, setting).value_or(JoinPath(data_directory, default_name));
}

void CreateOwnerOnlyFile(const std::string& path, std::string_view content) {
  if (FileExists(path)) return;
  // A bare file name such as "accounts.db" has no parent folder to make.
  if (const std::string_view folder = GetParentFromPath(path); !folder.empty())
    FileManagement::ensurePathExists(folder);
  const FileStatus status = ReplaceFile(path, content, {.MustBeNew = true, .OwnerOnly = true});
  if (!status) throw Exception(Printf("Cannot create %s (error %d)", path, status.Error()));
}

SqlConnection OpenAccountDatabase() {
  const std::string path = AccountDatabasePath();
  // SqlConnection would refuse a missing file too, but its message would not say which path was
  // tried.
  if (!FileExists(path)) throw Exception(Concat("There is no account database at ", path));
  return {path, SqlAccess::ReadWrite};
}

// These names become folders, and parts of logins, addresses, URLs and share keys.
void CheckName(std::string_view kind, std::string_view name) {
  // Bytes beyond ASCII pass, but "@" and "/" do not. Logins are split at the "@", and the cipher
  // joins postoffice and mailbox with "/", so neither may occur within a name.
  const auto is_allowed = [](char c) {
    return IsLetter(c) || IsDigit(c) || IsEightBit(c) || Contains("._-+'", {&c, 1});
  };
  // Single dots inside a name are fine, as in "example.org"; "a..b" and "example." are refused.
  if (!IsPlainName(name) || Contains(name, "..") || name.ends_with('.') || !std::ranges::all_of(name, is_allowed)) {
    throw Exception(Printf("\"%s\" cannot name a %s: use letters, digits and . _ - + '", name, kind));
  }
}

void CheckLogin(const NewMailbox& mailbox, std::string_view postoffice) {
  CheckName("mailbox", mailbox.Mailbox);
  CheckName("domain", mailbox.Domain);
  CheckName("postoffice", postoffice);
  // A user may log in with the domain or with the postoffice after the "@", so the longer of the
  // two has to fit. For "ann", "example.org" and "acme" the length checked is 3 + 1 + 11 = 15.
  if (mailbox.Mailbox.size() + 1 + std::max(mailbox.Domain.size(), postoffice.size()) > kMaxLoginTextLength) {
    throw Exception(Printf("A login can have at most %d characters", kMaxLoginTextLength));
  }
  if (mailbox.Password.empty() || mailbox.Password.size() > kMaxLoginTextLength ||
      std::ranges::any_of(mailbox.Password, IsControl)) {
    throw Exception(Printf("A password has 1 to %d printable characters", kMaxLoginTextLength));
  }
}

// Callers look up by a primary key that ignores case, so there is at most one row, and its text
// has the stored spelling.
std::optional<std::string> FindText(SqlConnection& database, SqlText sql, std::string_view key) {
  SqlRows rows = database.Query(sql, key);
  return rows.Next() ? std::optional(rows.Text(0)) : std::nullopt;
}

/// Adds the postoffice and the domain where they are new. Returns the postoffice as the database spells it.
std::string AddPostofficeAndDomain(SqlConnection& database, const NewMailbox& mailbox) {
  const auto owner = FindText(database, "SELECT postoffice FROM domains WHERE name = ?1", mailbox.Domain);
  // A domain stays with its postoffice. If "acme" owns it, a request for "ACME" passes and goes on
  // with "acme", while a request for another postoffice fails instead of moving the domain.
  if (owner && !mailbox.Postoffice.empty() && !EqualsNoCase(*owner, mailbox.Postoffice)) {
    throw Exception(Printf("The domain %s belongs to the postoffice %s", mailbox.Domain, *owner));
  }
  if (owner) return *owner;

  const std::string& wanted = mailbox.Postoffice.empty() ? mailbox.Domain : mailbox.Postoffice;
  // A postoffice stored as "acme" and requested as "Acme" goes on as "acme", so that the rows
  // written later share one spelling.
  std::string postoffice = FindText(database, "SELECT name FROM postoffices WHERE name = ?1", wanted).value_or(wanted);
  // The postoffice has to be there before the domain, whose foreign key is checked as soon as its
  // row is inserted. For a postoffice that exists this does nothing.
  database.Run("INSERT OR IGNORE INTO postoffices (name) VALUES (?1)", postoffice);
  database.Run("INSERT INTO domains (name, postoffice) VALUES (?1, ?2)", mailbox.Domain, postoffice);
  return postoffice;
}

void AddDirectoryEntry(SqlConnection& database, std::string_view postoffice, const NewMailbox& mailbox,
                       std::string_view address) {
  // The directory always gets a display name, falling back to the mailbox's name, whereas
  // AddMailbox stores the DisplayName option only when one was given.
  const std::string_view name = mailbox.DisplayName.empty() ? mailbox.Mailbox : mailbox.DisplayName;
  const std::pair<std::string_view, std::string_view> properties[] = {
      {"DISPLAYNAME", name},         {"PR_DISPLAY_NAME", name},        {"EMAIL", address},
      {"PR_EMAIL_ADDRESS", address}, {"PR_NICKNAME", mailbox.Mailbox},
  };
  const std::string id = GetContactID();
  // The entry goes in before its properties, which refer to it by foreign key.
  database.Run("INSERT INTO directory_entries (id, postoffice) VALUES (?1, ?2)", id, postoffice);
  for (const auto& [property, value] : properties) {
    database.Run("INSERT INTO directory_properties (entry, name, value) VALUES (?1, ?2, ?3)", id, property, value);
  }
}

// Turns an UPDATE that matched no row into an error. SQLite counts matched rows even when the
// value stays the same, so enabling an enabled login is no failure.
void ExpectMailbox(int changed_rows, std::string_view postoffice, std::string_view mailbox) {
  if (changed_rows == 0) throw Exception(Printf("There is no mailbox %s in the postoffice %s", mailbox, postoffice));
}

}  // namespace

std::string AccountDatabasePath() { return AccountFilePath("Account Database", "accounts.db"); }

std::string AccountKeyPath() { return AccountFilePath("Account Key File", "accounts.key"); }

void CreateAccountDatabase() {
  // An empty file is an empty database, and SQLite gives its companion files the same permissions.
  CreateOwnerOnlyFile(AccountDatabasePath(), "");
  SqlConnection database = OpenAccountDatabase();
  database.RunScript(kAccountSchema);

  // A new key would hide that the real one is lost, and open none of the stored passwords.
  if (!FileExists(AccountKeyPath()) && database.Query("SELECT 1 FROM logins").Next()) {
    throw Exception(Concat("The account database has logins, but their key is missing from ", AccountKeyPath()));
  }
  // The key is made last, once it is known that no stored login depends on an earlier one.
  CreateOwnerOnlyFile(AccountKeyPath(), PasswordCipher::NewKey());
}

std::string AddMailbox(const NewMailbox& mailbox) {
  SqlConnection database = OpenAccountDatabase();
  // The key is read before the transaction begins, so a missing key fails without taking the write
  // lock.
  const auto cipher = PasswordCipher::FromKeyFile(AccountKeyPath());
  if (!cipher) throw Exception(Concat("There is no account key in ", AccountKeyPath()));
  if (std::ranges::any_of(mailbox.DisplayName, IsControl)) throw Exception("A display name is one printable line");

  // Whatever throws from here on closes the connection, which undoes everything.
  database.RunScript("BEGIN IMMEDIATE");
  std::string postoffice = AddPostofficeAndDomain(database, mailbox);
  // The check needs the final postoffice name, which may come from the database. Rows already
  // added for a name that fails here vanish with the transaction.
  CheckLogin(mailbox, postoffice);

  const std::string address = Concat(mailbox.Mailbox, "@", mailbox.Domain);
  // OR IGNORE turns a duplicate into a count of 0, which gives a clearer message than SQLite's
  // constraint error. This row must also precede the login that refers to it.
  if (!database.Run("INSERT OR IGNORE INTO mailboxes (postoffice, name) VALUES (?1, ?2)", postoffice,
                    mailbox.Mailbox)) {
    throw Exception(Printf("The postoffice %s already has a mailbox %s", postoffice, mailbox.Mailbox));
  }
  // The source column is unique across all postoffices, so an address can lead to one mailbox
  // only.
  if (!database.Run("INSERT OR IGNORE INTO address_map (account, source, destination) VALUES (?1, ?2, ?3)", postoffice,
                    SmtpAddressText(address), MailboxAddressText(postoffice, mailbox.Mailbox))) {
    throw Exception(Printf("The address %s is taken", address));
  }
  // The password is bound to this postoffice and mailbox. Renaming either in the table would leave
  // a password that no longer decrypts.
  database.Run("INSERT INTO logins (postoffice, mailbox, password) VALUES (?1, ?2, ?3)", postoffice, mailbox.Mailbox,
               SqlBlob{cipher->Encrypt(mailbox.Password, postoffice, mailbox.Mailbox)});
  if (!mailbox.DisplayName.empty()) {
    database.Run("REPLACE INTO options (scope_type, scope, name, value) VALUES (?1, ?2, 'DisplayName', ?3)",
                 static_cast<int>(OptionScope::Mailbox), MailboxScopeText(postoffice, mailbox.Mailbox),
                 mailbox.DisplayName);
  }
  AddDirectoryEntry(database, postoffice, mailbox, address);
  database.RunScript("COMMIT");
  return postoffice;
}

void SetPostofficeEnabled(std::string_view postoffice, bool enabled) {
  // The temporary connection lives until the condition has been evaluated; outside a transaction
  // the UPDATE commits by itself.
  if (!OpenAccountDatabase().Run("UPDATE postoffices SET status = ?2 WHERE name = ?1", postoffice, enabled ? 1 : 0)) {
    throw Exception(Concat("There is no postoffice ", postoffice));
  }
}

void SetLoginEnabled(std::string_view postoffice, std::string_view mailbox, bool enabled) {
  const int changed = OpenAccountDatabase().Run("UPDATE logins SET status = ?3 WHERE postoffice = ?1 AND mailbox = ?2",
                                                postoffice, mailbox, enabled ? kLoginEnabled : 0);
  ExpectMailbox(changed, postoffice, mailbox);
}

void SetMailboxQuota(std::string_view postoffice, std::string_view mailbox, std::optional<std::uint32_t> quota) {
  // No quota is stored as NULL. The table accepts 0 to 4294967294, so the largest 32-bit value,
  // 4294967295, is refused with an exception.
  const int changed = OpenAccountDatabase().Run("UPDATE mailboxes SET quota = ?3 WHERE postoffice = ?1 AND name = ?2",
                                                postoffice, mailbox, quota);
  ExpectMailbox(changed, postoffice, mailbox);
}

}  // namespace ombrelin
