/*
 * Wraps SQLite connections and statements in owning types and turns error codes into exceptions. A
 * SqlConnection keeps its prepared statements and lends them to SqlRows, which binds the values,
 * steps through the rows and resets the statement when it ends. SqlDatabase lends whole
 * connections to threads and takes them back for reuse.
 */
#include "providers/sqlite/sql_database.h"

#include <utility>

#include <sqlite3.h>

#include "foundation/errors.h"
#include "platform/paths.h"

namespace ombrelin {
namespace {

constexpr int kBusyTimeoutMilliseconds = 5000;

// SQLite binds a null pointer as NULL, and an empty view may have one.
const char* NeverNull(std::string_view text) { return text.empty() ? "" : text.data(); }

}  // namespace

// The source is left empty, so that only one of the two objects resets the statement.
SqlRows::SqlRows(SqlRows&& other) noexcept : statement_(std::exchange(other.statement_, nullptr)) {}

SqlRows::~SqlRows() {
  if (!statement_) return;
  // Resetting ends the read and makes the kept statement ready for its next use. Bindings survive
  // a reset, so they are cleared separately.
  sqlite3_reset(statement_);
  sqlite3_clear_bindings(statement_);
}

bool SqlRows::Next() {
  const int result = sqlite3_step(statement_);
  if (result != SQLITE_ROW && result != SQLITE_DONE) Check(result);
  return result == SQLITE_ROW;
}

std::string SqlRows::Text(int column) const {
  // SQLite may convert the value when asked for its bytes, so the length is read after the
  // pointer. Numbers come out as decimal text, and a blob of length zero gives a null pointer, as
  // NULL does.
  const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement_, column));
  if (!bytes) return {};
  return {bytes, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column))};
}

std::optional<std::int64_t> SqlRows::Number(int column) const {
  if (sqlite3_column_type(statement_, column) == SQLITE_NULL) return std::nullopt;
  return sqlite3_column_int64(statement_, column);
}

void SqlRows::Bind(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's text may be gone by the first
  // step.
  Check(sqlite3_bind_text64(statement_, index, NeverNull(text), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

void SqlRows::Bind(int index, SqlBlob blob) {
  Check(sqlite3_bind_blob64(statement_, index, NeverNull(blob.Bytes), blob.Bytes.size(), SQLITE_TRANSIENT));
}

void SqlRows::Bind(int index, std::optional<std::int64_t> number) {
  Check(number ? sqlite3_bind_int64(statement_, index, *number) : sqlite3_bind_null(statement_, index));
}

void SqlRows::Check(int result) const {
  if (result != SQLITE_OK) throw Exception(sqlite3_errmsg(sqlite3_db_handle(statement_)));
}

SqlConnection::SqlConnection(const std::string& path, SqlAccess access) {
  const auto real_path = RealPath(path);
  if (!real_path) throw Exception(sqlite3_errstr(SQLITE_CANTOPEN));

  const int mode = access == SqlAccess::Read ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
  sqlite3* handle = nullptr;
  // Without the CREATE flag a missing file is an error. NOMUTEX drops SQLite's own locking, which
  // is why a connection must stay with one thread at a time.
  const int result = sqlite3_open_v2(real_path->c_str(), &handle, mode | SQLITE_OPEN_NOMUTEX, nullptr);
  // SQLite usually hands out a handle even when opening fails, and it has to be closed too, so it
  // is owned before the result is looked at.
  handle_.reset(handle);
  if (result != SQLITE_OK) throw Exception(sqlite3_errstr(result));

  // A statement that meets another connection's lock retries for up to five seconds before it
  // fails.
  sqlite3_busy_timeout(handle, kBusyTimeoutMilliseconds);
  // SQLite keeps this switch for each connection, not in the file, so it is set at every opening.
  RunScript("PRAGMA foreign_keys = ON");
}

void SqlConnection::RunScript(SqlText script) {
  if (sqlite3_exec(handle_.get(), script.Text, nullptr, nullptr, nullptr) != SQLITE_OK) {
    throw Exception(sqlite3_errmsg(handle_.get()));
  }
}

sqlite3_stmt* SqlConnection::Prepared(SqlText sql) {
  // The key is the literal's address, not its text; equal literals at two addresses are merely
  // prepared twice. After a failed preparation the entry stays null, and the next call tries
  // again.
  auto& kept = statements_[sql.Text];
  if (!kept) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v3(handle_.get(), sql.Text, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK) {
      throw Exception(sqlite3_errmsg(handle_.get()));
    }
    kept.reset(statement);
  }
  return kept.get();
}

int SqlConnection::ChangedRows() const { return sqlite3_changes(handle_.get()); }

// Closing rolls back an open transaction, which AddMailbox relies on when it throws.
void SqlConnection::Release::operator()(sqlite3* handle) const { sqlite3_close_v2(handle); }

void SqlConnection::Release::operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }

SqlDatabase::Lease SqlDatabase::Borrow() {
  std::unique_lock lock(mutex_);
  if (idle_.empty()) {
    // Opening a file can take a while, so other threads may borrow and return connections
    // meanwhile.
    lock.unlock();
    return {new SqlConnection(path_, SqlAccess::ReadWrite), GiveBack{this}};
  }
  // The lease takes ownership first, and pop_back then removes an empty pointer. The connection
  // returned last is lent first, with its statements already prepared.
  Lease lease(idle_.back().release(), GiveBack{this});
  idle_.pop_back();
  return lease;
}

// Runs when a lease ends and keeps the connection open. SqlRows taken from it must be gone by
// then, since another thread may borrow it at once.
void SqlDatabase::GiveBack::operator()(SqlConnection* connection) const {
  const std::lock_guard lock(Owner->mutex_);
  Owner->idle_.emplace_back(connection);
}

}  // namespace ombrelin
