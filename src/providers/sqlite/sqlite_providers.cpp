/*
 * Answers questions about logins, mailboxes, domains, addresses, options, directory entries and
 * auto-responders from the account database. OpenSqliteProviders builds the providers around one
 * shared SqlDatabase, so they draw on the same pool of connections. Reads go through FirstRow,
 * which borrows a connection, runs a statement and hands its first row to a small reading
 * function; writes borrow a connection for one statement. No answers are cached and no enumeration
 * keeps a cursor open, so a committed change shows in the next call.
 */
#include "providers/sqlite/sqlite_providers.h"

#include <utility>

#include <openssl/crypto.h>

#include "foundation/errors.h"
#include "foundation/files.h"
#include "foundation/settings.h"
#include "foundation/strings.h"
#include "providers/address_map.h"
#include "providers/auto_responder.h"
#include "providers/directory.h"
#include "providers/domains.h"
#include "providers/logins.h"
#include "providers/options.h"
#include "providers/postoffices.h"
#include "providers/sqlite/account_admin.h"
#include "providers/sqlite/password_cipher.h"
#include "providers/sqlite/sql_database.h"

namespace ombrelin {
namespace {

/// What all the providers here are made of.
template <typename Interface>
class OnDatabase : public Interface {
 public:
  // The shared pointer keeps the pool alive as long as any provider is, which the leases need.
  explicit OnDatabase(std::shared_ptr<SqlDatabase> database) : database_(std::move(database)) {}

 protected:
  SqlDatabase::Lease Borrow() const { return database_->Borrow(); }

  /// What `read` makes of the query's first row; none without a row.
  template <typename Read, typename... Values>
  std::optional<std::invoke_result_t<Read, SqlRows&>> FirstRow(Read read, SqlText sql, const Values&... values) const {
    // The connection is declared before the rows, so the rows are destroyed first. The other way
    // round, the statement would be reset after the connection had gone back to the pool.
    const auto connection = Borrow();
    SqlRows rows = connection->Query(sql, values...);
    if (!rows.Next()) return std::nullopt;
    // The reader gets the rows themselves and may step further, as ReadEntry does. What it returns
    // must own its data, because the statement ends here.
    return read(rows);
  }

 private:
  std::shared_ptr<SqlDatabase> database_;
};

std::string ReadText(SqlRows& row) { return row.Text(0); }

class SqliteLogins : public OnDatabase<LoginProvider> {
 public:
  SqliteLogins(std::shared_ptr<SqlDatabase> database, PasswordCipher cipher)
      : OnDatabase(std::move(database)), cipher_(std::move(cipher)) {}

  // Checks the password against the one LoginGet decrypts. The stored status is not weighed here
  // but travels in the answer's Login.Status.
  LoginAnswer LoginValidate(const LOGINTYPE& login) override {
    const LoginAnswer answer = LoginGet(login);
    const std::string& password = answer.Login.Password;
    // The sizes are compared first so that CRYPTO_memcmp stays within both strings; its running
    // time does not depend on where they differ. For an unknown login the answer is already an
    // empty LoginAnswer, so even an empty password cannot turn it into a valid one.
    const bool matches = password.size() == login.Password.size() &&
                         CRYPTO_memcmp(password.data(), login.Password.data(), password.size()) == 0;
    return matches ? answer : LoginAnswer{};
  }

  LoginAnswer LoginGet(const LOGINTYPE& login) override {
    // A named string, because `place` may be a view into it until the query has run.
    const std::string account = login.Account.empty() ? GetDefaultPostoffice() : login.Account;
    const auto [mailbox, place] =
        SplitOnce(login.UserName, "@").value_or(std::pair<std::string_view, std::string_view>(login.UserName, account));
    // The place may be a postoffice or a domain, and a postoffice of that name wins. If it is
    // neither, coalesce yields NULL, which equals nothing, so no row is found.
    const auto found = FirstRow([this](SqlRows& row) { return ReadLogin(row); },
                                "SELECT postoffice, mailbox, status, password FROM logins"
                                " WHERE mailbox = ?1 AND postoffice = coalesce("
                                "   (SELECT name FROM postoffices WHERE name = ?2),"
                                "   (SELECT postoffice FROM domains WHERE name = ?2))",
                                mailbox, place);
    return found ? LoginAnswer{LoginResult::Valid, *found} : LoginAnswer{};
  }

 private:
  LOGINTYPE ReadLogin(const SqlRows& row) const {
    const std::string postoffice = row.Text(0);
    const std::string mailbox = row.Text(1);
    const std::string user_name = Concat(mailbox, "@", postoffice);
    const auto password = cipher_.Decrypt(row.Text(3), postoffice, mailbox);
    // A password that does not decrypt means a wrong key or a damaged row. Throwing keeps that
    // apart from a user who typed the wrong password.
    if (!password) throw Exception(Concat("The account key does not open the password of ", user_name));
    return {.UserName = user_name,
            .Status = static_cast<int>(row.Number(2).value_or(0)),
            .Password = *password,
            .Account = postoffice};
  }

  PasswordCipher cipher_;
};

class SqlitePostoffices : public OnDatabase<PostofficeProvider> {
 public:
  using OnDatabase::OnDatabase;

  std::optional<PostofficeRecord> PostofficeGet(std::string_view postoffice) override {
    return FirstRow(ReadPostoffice, "SELECT name, status FROM postoffices WHERE name = ?1", postoffice);
  }

  std::optional<MailboxRecord> MailboxGet(std::string_view postoffice, std::string_view mailbox) override {
    return FirstRow(ReadMailbox, "SELECT postoffice, name, quota FROM mailboxes WHERE postoffice = ?1 AND name = ?2",
                    postoffice, mailbox);
  }

  std::optional<MailboxRecord> MailboxFindFirst(std::string_view postoffice) override {
    // The empty name sorts before every other, so the search starts with the first mailbox.
    return MailboxAfter(postoffice, "");
  }

  std::optional<MailboxRecord> MailboxFindNext(const MailboxRecord& previous) override {
    return MailboxAfter(previous.Postoffice, previous.Mailbox);
  }

 private:
  // Continues after a name instead of keeping a cursor. With Ann, bob and carl, "" leads to Ann,
  // "Ann" to bob and "carl" to none. The previous mailbox may have been deleted in between, since
  // only its name is compared. The primary key already supplies the order, and FirstRow reads no
  // further than one row.
  std::optional<MailboxRecord> MailboxAfter(std::string_view postoffice, std::string_view mailbox) const {
    return FirstRow(ReadMailbox,
                    "SELECT postoffice, name, quota FROM mailboxes WHERE postoffice = ?1 AND name > ?2 ORDER BY name",
                    postoffice, mailbox);
  }

  static PostofficeRecord ReadPostoffice(SqlRows& row) {
    return {.Name = row.Text(0), .Status = static_cast<int>(row.Number(1).value_or(0))};
  }

  static MailboxRecord ReadMailbox(SqlRows& row) {
    // A NULL quota stays an empty optional, distinct from a quota of 0.
    return {.Postoffice = row.Text(0), .Mailbox = row.Text(1), .Quota = row.Number(2)};
  }
};

class SqliteDomains : public OnDatabase<DomainProvider> {
 public:
  using OnDatabase::OnDatabase;

  std::optional<SMTPDOMAINTYPE> SMTPDomainGet(std::string_view domain) override {
    return FirstRow(ReadDomain, "SELECT name, postoffice FROM domains WHERE name = ?1", domain);
  }

 private:
  static SMTPDOMAINTYPE ReadDomain(SqlRows& row) { return {.DomainName = row.Text(0), .Postoffice = row.Text(1)}; }
};

class SqliteAddressMap : public OnDatabase<AddressMapProvider> {
 public:
  using OnDatabase::OnDatabase;

  // Empty fields of `wanted` match anything, except that a search without a source always compares
  // the destination, even an empty one. Several sources may share a destination; the row with the
  // lowest rowid then wins, so the answer does not depend on the index used.
  std::optional<AddressMapping> AddressMapGet(const AddressMapping& wanted) override {
    // One statement for each direction, so that each has an index to use.
    if (!wanted.Source.empty()) {
      return FirstRow(ReadMapping,
                      "SELECT account, source, destination, scope FROM address_map WHERE source = ?1"
                      " AND (?2 = '' OR destination = ?2) AND (?3 = '' OR account = ?3) AND (?4 = '' OR scope = ?4)"
                      " ORDER BY rowid",
                      wanted.Source, wanted.Destination, wanted.Account, wanted.Scope);
    }
    return FirstRow(ReadMapping,
                    "SELECT account, source, destination, scope FROM address_map WHERE destination = ?1"
                    " AND (?2 = '' OR account = ?2) AND (?3 = '' OR scope = ?3) ORDER BY rowid",
                    wanted.Destination, wanted.Account, wanted.Scope);
  }

 private:
  static AddressMapping ReadMapping(SqlRows& row) {
    return {.Account = row.Text(0), .Source = row.Text(1), .Destination = row.Text(2), .Scope = row.Text(3)};
  }
};

class SqliteOptions : public OnDatabase<OptionProvider> {
 public:
  using OnDatabase::OnDatabase;

  std::optional<std::string> GetOption(OptionScope scope, std::string_view scope_text, std::string_view name) override {
    return FirstRow(ReadText, "SELECT value FROM options WHERE scope_type = ?1 AND scope = ?2 AND name = ?3",
                    static_cast<int>(scope), scope_text, name);
  }

  void SetOption(OptionScope scope, std::string_view scope_text, std::string_view name,
                 std::string_view value) override {
    // The primary key is scope type, scope and name, so REPLACE overwrites an earlier value
    // instead of adding a second. The lease lasts until the end of this statement.
    Borrow()->Run("REPLACE INTO options (scope_type, scope, name, value) VALUES (?1, ?2, ?3, ?4)",
                  static_cast<int>(scope), scope_text, name, value);
  }
};

class SqliteDirectory : public OnDatabase<DirectoryProvider> {
 public:
  using OnDatabase::OnDatabase;

  std::optional<DirectoryEntry> Directory_FindFirstEntry(const DirectoryFilter& filter) override {
    if (!filter.DirectoryId) return EntryAfter(filter.Postoffice, "");
    // The postoffice is compared as well as the id, so an entry of another postoffice is not found
    // by its id alone.
    return FirstRow(ReadEntry,
                    "SELECT id, modified, name, value FROM directory_entries"
                    " LEFT JOIN directory_properties ON entry = id WHERE postoffice = ?1 AND id = ?2",
                    filter.Postoffice, *filter.DirectoryId);
  }

  std::optional<DirectoryEntry> Directory_FindNextEntry(const DirectoryFilter& filter,
                                                        const DirectoryEntry& previous) override {
    const auto previous_id = GetDirectoryPropertyAsString(previous, "TQ_ITEM_ID");
    // A filter with an id matches one entry at most, so nothing can follow it. Without the
    // previous entry's id there is no place to continue from.
    if (filter.DirectoryId || !previous_id) return std::nullopt;
    return EntryAfter(filter.Postoffice, *previous_id);
  }

 private:
  // An entry spans as many rows as it has properties, so the subquery picks the next id first and
  // the join then fetches all its rows. After the last entry min(id) is NULL and no row matches.
  // The LEFT JOIN keeps an entry without properties, as one row with NULL for name and value.
  std::optional<DirectoryEntry> EntryAfter(std::string_view postoffice, std::string_view id) const {
    return FirstRow(ReadEntry,
                    "SELECT id, modified, name, value FROM directory_entries"
                    " LEFT JOIN directory_properties ON entry = id"
                    " WHERE id = (SELECT min(id) FROM directory_entries WHERE postoffice = ?1 AND id > ?2)",
                    postoffice, id);
  }

  // One row for each property.
  static DirectoryEntry ReadEntry(SqlRows& rows) {
    // The number in `modified` is read as text, so the default 1 becomes "1".
    DirectoryEntry entry{{{"TQ_ITEM_ID", rows.Text(0)}, {"TQ_MODIFIED_DATE", rows.Text(1)}}};
    // FirstRow has already moved to the first row, so it is read before the next step; a plain
    // while loop would lose one property. The five properties that AddMailbox writes arrive as
    // five rows. An empty name is the NULL of an entry without any.
    do {
      if (const std::string name = rows.Text(2); !name.empty()) entry.Properties.emplace(ToUpper(name), rows.Text(3));
    } while (rows.Next());
    return entry;
  }
};

class SqliteAutoResponders : public OnDatabase<AutoResponderProvider> {
 public:
  using OnDatabase::OnDatabase;

  std::string GetAutoResponderContents(std::string_view postoffice, std::string_view mailbox) override {
    return FirstRow(ReadText, "SELECT body FROM auto_responders WHERE postoffice = ?1 AND mailbox = ?2", postoffice,
                    mailbox)
        .value_or("");
  }

  std::string GetAutoResponderSubject(std::string_view postoffice, std::string_view mailbox) override {
    const auto headers = FirstRow(
        ReadText, "SELECT headers FROM auto_responders WHERE postoffice = ?1 AND mailbox = ?2", postoffice, mailbox);
    // The added line break lets a subject on the very first line be found, while "X-Subject:"
    // still does not match. "Subject: Away" followed by a line break and more headers gives "
    // Away", which is trimmed to "Away".
    const std::string lines = Concat("\n", headers.value_or(""));
    return std::string(Trim(ReturnSubString(lines, "\nSubject:", "\n", Case::Insensitive).value_or("")));
  }

  void SetAutoResponderContents(std::string_view postoffice, std::string_view mailbox, std::string_view headers,
                                std::string_view body) override {
    // The update leaves the status alone, where REPLACE would set it back to 0. A new row starts
    // switched off, so storing a text does not enable it. The foreign key makes this throw for a
    // mailbox that does not exist.
    Borrow()->Run(
        "INSERT INTO auto_responders (postoffice, mailbox, headers, body) VALUES (?1, ?2, ?3, ?4)"
        " ON CONFLICT DO UPDATE SET headers = ?3, body = ?4",
        postoffice, mailbox, headers, body);
  }

  bool GetAutoResponderStatus(std::string_view postoffice, std::string_view mailbox) override {
    // The condition on the status is in the query, so a row being found is the whole answer and
    // its text is not looked at.
    return FirstRow(ReadText, "SELECT 1 FROM auto_responders WHERE postoffice = ?1 AND mailbox = ?2 AND status != 0",
                    postoffice, mailbox)
        .has_value();
  }

  void SetAutoResponderStatus(std::string_view postoffice, std::string_view mailbox, bool enabled) override {
    // Keeps headers and body, so status and contents can be set in either order. Without a row
    // yet, it creates one with empty texts.
    Borrow()->Run(
        "INSERT INTO auto_responders (postoffice, mailbox, status) VALUES (?1, ?2, ?3)"
        " ON CONFLICT DO UPDATE SET status = ?3",
        postoffice, mailbox, enabled ? 1 : 0);
  }
};

}  // namespace

ProviderSet OpenSqliteProviders() {
  const std::string path = AccountDatabasePath();
  // Without a database file the set is empty, and nothing is created here.
  if (!FileExists(path)) return {};

  // No connection is opened yet; a file that SQLite cannot open or read shows up as an exception
  // from the first query.
  const auto database = std::make_shared<SqlDatabase>(path);
  const auto cipher = PasswordCipher::FromKeyFile(AccountKeyPath());
  // Without a usable key only the logins are missing, as the other providers store nothing
  // encrypted. The key is read once and copied into the provider, so a replaced key file takes
  // effect only when the providers are opened again.
  return {.Logins = cipher ? std::make_shared<SqliteLogins>(database, *cipher) : nullptr,
          .Postoffices = std::make_shared<SqlitePostoffices>(database),
          .Domains = std::make_shared<SqliteDomains>(database),
          .AddressMap = std::make_shared<SqliteAddressMap>(database),
          .Options = std::make_shared<SqliteOptions>(database),
          .Directory = std::make_shared<SqliteDirectory>(database),
          .AutoResponders = std::make_shared<SqliteAutoResponders>(database)};
}

}  // namespace ombrelin
