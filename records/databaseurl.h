#pragma once

#include "core/parsed.h"

#include <QString>

namespace kvt::records {

// Where records go: an SQLite file, or a PostgreSQL server.
//   sqlite:PATH                                  a file (made when missing)
//   postgresql://user@host[:port]/dbname         a server; postgres:// too
// A password is best left to libpq's own ways (PGPASSFILE, ~/.pgpass, PGPASSWORD): one given in
// the URL is used, but never shown.
struct DatabaseUrl {
    enum class Kind { Sqlite, Postgresql };
    Kind kind = Kind::Sqlite;
    QString path; // SQLite
    QString host; // PostgreSQL; empty leaves it to libpq (PGHOST, the local socket)
    int port = -1;
    QString user;
    QString password;
    QString name;    // the database
    QString sslmode; // empty: libpq's default

    bool remote() const { return kind == Kind::Postgresql; }
    // The URL as messages and records show it: never with its password.
    QString shown() const;
};

// The station's own file: $XDG_DATA_HOME/kvt/records.sqlite (~/.local/share/kvt/...).
DatabaseUrl localDatabase();

// A --db text; for a text that names no database, why (without the text, which may hold a
// password).
core::Parsed<DatabaseUrl> parseDatabaseUrl(const QString &text);

} // namespace kvt::records
