// A thin layer over SQLite. Statements are string literals, prepared once for each connection; values only ever
// enter as bound parameters. Every failure throws `Exception` with SQLite's own text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace ombrelin {

/// The text of a statement. It must be known at compile time, so nothing from outside can be joined into it.
struct SqlText {
  consteval SqlText(const char* text) : Text(text) {}  // NOLINT(google-explicit-constructor)
  const char* Text;
};

/// A parameter that is bytes, not text.
struct SqlBlob {
  std::string_view Bytes;
};

/// A running statement. It must not outlive its connection.
class SqlRows {
 public:
  ~SqlRows();
  SqlRows(SqlRows&& other) noexcept;
  SqlRows& operator=(SqlRows&&) = delete;

  /// Moves to the next row, the first one at first. False when there is none.
  bool Next();

  /// A column of the current row, counted from 0, as text or bytes; empty for NULL.
  std::string Text(int column) const;

  /// A column of the current row as a number; none for NULL.
  std::optional<std::int64_t> Number(int column) const;

 private:
  friend class SqlConnection;
  explicit SqlRows(sqlite3_stmt* statement) : statement_(statement) {}

  void Bind(int index, std::string_view text);
  void Bind(int index, SqlBlob blob);
  void Bind(int index, std::optional<std::int64_t> number);
  void Check(int result) const;

  sqlite3_stmt* statement_;
};

enum class SqlAccess { Read, ReadWrite };

/// An existing database file, open for one thread at a time.
class SqlConnection {
 public:
  SqlConnection(const std::string& path, SqlAccess access);

  /// Starts a statement with ?1, ?2, ... bound to the values. One statement can run only once at a time.
  template <typename... Values>
  SqlRows Query(SqlText sql, const Values&... values) {
    SqlRows rows(Prepared(sql));
    [[maybe_unused]] int index = 0;
    (rows.Bind(++index, values), ...);
    return rows;
  }

  /// Runs a statement that writes, and returns the number of rows it changed.
  template <typename... Values>
  int Run(SqlText sql, const Values&... values) {
    Query(sql, values...).Next();
    return ChangedRows();
  }

  /// Runs several statements that have no parameters.
  void RunScript(SqlText script);

 private:
  struct Release {
    void operator()(sqlite3* handle) const;
    void operator()(sqlite3_stmt* statement) const;
  };

  sqlite3_stmt* Prepared(SqlText sql);
  int ChangedRows() const;

  std::unique_ptr<sqlite3, Release> handle_;
  std::unordered_map<const char*, std::unique_ptr<sqlite3_stmt, Release>> statements_;
};

/// An existing database file that many threads use at once. Each borrows a connection of its own, so readers never
/// wait for each other, and none is opened once there are as many as there are threads asking.
class SqlDatabase {
 public:
  struct GiveBack {
    void operator()(SqlConnection* connection) const;
    SqlDatabase* Owner;
  };
  using Lease = std::unique_ptr<SqlConnection, GiveBack>;

  explicit SqlDatabase(std::string path) : path_(std::move(path)) {}

  /// A connection, until the lease ends. The lease must not outlive the database.
  Lease Borrow();

 private:
  const std::string path_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<SqlConnection>> idle_;
};

}  // namespace ombrelin
