#pragma once

#include "records/databaseurl.h"

#include <QString>
#include <QTemporaryDir>

namespace kvt::test {

// A fresh, empty database for one test, of the kind the test run asks for: an SQLite file in a
// temporary folder, or, where KVT_TEST_DATABASE=postgresql (the tests run under pg_virtualenv),
// a new database on the PostgreSQL server that PGHOST, PGPORT and PGUSER name, reached with
// libpq's own PGPASSWORD. A run asked for PostgreSQL without a server fails; it never skips.
class TestDatabase {
public:
    // A PostgreSQL database in this character encoding ("LATIN1", as an older factory's server
    // may be); empty: the server's own. An SQLite file has none to choose.
    explicit TestDatabase(const QString &encoding = {});
    ~TestDatabase();
    TestDatabase(const TestDatabase &) = delete;
    TestDatabase &operator=(const TestDatabase &) = delete;

    static bool postgresql();
    // Empty when the database could be made; else why not.
    const QString &failure() const { return m_failure; }
    const records::DatabaseUrl &url() const { return m_url; }
    QString text() const { return m_url.shown(); }
    // A folder of the test's own, for files beside the database.
    QString folder() const { return m_dir.path(); }

    // Runs SQL on the database outside the program's store (to set up an old schema).
    bool execute(const QString &sql, QString *error = nullptr);

    // The PostgreSQL server of the test run, stopped and started again (pg_ctlcluster).
    static bool stopServer();
    static bool startServer();

private:
    QTemporaryDir m_dir;
    records::DatabaseUrl m_url;
    QString m_failure;
};

} // namespace kvt::test
