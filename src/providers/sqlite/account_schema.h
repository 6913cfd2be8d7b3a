// The tables of the account database, which docs/formats/accounts.md describes.
#pragma once

#include "providers/sqlite/sql_database.h"

namespace ombrelin {

/// Creates the tables that are missing. The write-ahead log lets a host read while the admin program writes.
inline constexpr SqlText kAccountSchema = R"sql(
PRAGMA journal_mode = WAL;
BEGIN IMMEDIATE;

CREATE TABLE IF NOT EXISTS postoffices (
  name   TEXT NOT NULL COLLATE NOCASE PRIMARY KEY,
  status INTEGER NOT NULL DEFAULT 1
) WITHOUT ROWID;

CREATE TABLE IF NOT EXISTS domains (
  name       TEXT NOT NULL COLLATE NOCASE PRIMARY KEY,
  postoffice TEXT NOT NULL COLLATE NOCASE REFERENCES postoffices
) WITHOUT ROWID;

CREATE TABLE IF NOT EXISTS mailboxes (
  postoffice TEXT NOT NULL COLLATE NOCASE REFERENCES postoffices,
  name       TEXT NOT NULL COLLATE NOCASE,
  quota      INTEGER CHECK (quota BETWEEN 0 AND 4294967294),
  PRIMARY KEY (postoffice, name)
) WITHOUT ROWID;

CREATE TABLE IF NOT EXISTS logins (
  postoffice TEXT NOT NULL COLLATE NOCASE,
  mailbox    TEXT NOT NULL COLLATE NOCASE,
  status     INTEGER NOT NULL DEFAULT 1,
  password   BLOB NOT NULL,
  PRIMARY KEY (postoffice, mailbox),
  FOREIGN KEY (postoffice, mailbox) REFERENCES mailboxes
) WITHOUT ROWID;

CREATE TABLE IF NOT EXISTS address_map (
  account     TEXT NOT NULL COLLATE NOCASE,
  source      TEXT NOT NULL COLLATE NOCASE UNIQUE,
  destination TEXT NOT NULL COLLATE NOCASE,
  scope       TEXT NOT NULL COLLATE NOCASE DEFAULT ''
);
CREATE INDEX IF NOT EXISTS address_map_by_destination ON address_map (destination);

CREATE TABLE IF NOT EXISTS options (
  scope_type INTEGER NOT NULL,
  scope      TEXT NOT NULL COLLATE NOCASE,
  name       TEXT NOT NULL COLLATE NOCASE,
  value      TEXT NOT NULL,
  PRIMARY KEY (scope_type, scope, name)
) WITHOUT ROWID;

CREATE TABLE IF NOT EXISTS directory_entries (
  id         TEXT NOT NULL COLLATE NOCASE PRIMARY KEY,
  postoffice TEXT NOT NULL COLLATE NOCASE REFERENCES postoffices,
  modified   INTEGER NOT NULL DEFAULT 1
) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS directory_entries_by_postoffice ON directory_entries (postoffice, id);

CREATE TABLE IF NOT EXISTS directory_properties (
  entry TEXT NOT NULL COLLATE NOCASE REFERENCES directory_entries,
  name  TEXT NOT NULL COLLATE NOCASE,
  value TEXT NOT NULL,
  PRIMARY KEY (entry, name)
);

CREATE TABLE IF NOT EXISTS auto_responders (
  postoffice TEXT NOT NULL COLLATE NOCASE,
  mailbox    TEXT NOT NULL COLLATE NOCASE,
  status     INTEGER NOT NULL DEFAULT 0,
  headers    TEXT NOT NULL DEFAULT '',
  body       TEXT NOT NULL DEFAULT '',
  PRIMARY KEY (postoffice, mailbox),
  FOREIGN KEY (postoffice, mailbox) REFERENCES mailboxes
);

COMMIT;
)sql";

}  // namespace ombrelin
