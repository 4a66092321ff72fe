/*
 * Gives a test a database of its own: a path in a temporary folder for SQLite, or a newly created,
 * randomly named database for PostgreSQL. The constructor reports trouble through m_failure
 * instead of throwing, and the destructor drops a server database only if that is empty. Each
 * statement goes through executeOnce, on a connection opened for it alone.
 */
#include "tests/support/testdatabase.h"

#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <atomic>

namespace kvt::test {

namespace {

// Numbers the connection names: Qt keeps connections by name, and adding a name already in use
// would replace the earlier one.
std::atomic<int> g_serial{0};

// One statement on a connection of its own, named name, to the database given by driver and
// databaseName; the connection is removed again before this returns.
bool executeOnce(const QString &name, const QString &driver, const QString &databaseName,
                 const QString &sql, QString *error)
{
    bool ok = false;
    {
        // The inner block ends the life of db and query before removeDatabase(), which must not
        // run while an object still uses the connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(driver, name);
        db.setDatabaseName(databaseName);
        if (db.open()) {
            QSqlQuery query(db);
            ok = query.exec(sql);
            if (!ok && error != nullptr)
                *error = query.lastError().text();
        } else if (error != nullptr) {
            *error = db.lastError().text();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// SQL on the server's own "postgres" database, for making and dropping test databases.
bool onServer(const QString &sql, QString *error)
{
    // A database cannot be dropped over a connection to itself, nor connected to before it is
    // made. No host or user is set here, so libpq takes them from the PG variables.
    return executeOnce(QStringLiteral("kvt-test-admin-%1").arg(g_serial++), QStringLiteral("QPSQL"),
                       QStringLiteral("postgres"), sql, error);
}

bool cluster(const QString &action)
{
    // Without PGVERSION nothing is run and the result is false.
    const QString version = qEnvironmentVariable("PGVERSION");
    if (version.isEmpty())
        return false;
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(QStringLiteral("pg_ctlcluster"), {version, QStringLiteral("regress"), action});
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

} // namespace

bool TestDatabase::postgresql()
{
    return qEnvironmentVariable("KVT_TEST_DATABASE") == u"postgresql";
}

TestDatabase::TestDatabase(const QString &encoding)
{
    if (!postgresql()) {
        // Only the path is set; SQLite makes the file when a connection first uses it.
        m_url.path = m_dir.filePath(QStringLiteral("records.sqlite"));
        return;
    }
    if (qEnvironmentVariable("PGHOST").isEmpty()) {
        m_failure = QStringLiteral("KVT_TEST_DATABASE=postgresql, but no server: run the tests "
                                   "under pg_virtualenv");
        return;
    }
    m_url.kind = records::DatabaseUrl::Kind::Postgresql;
    m_url.host = qEnvironmentVariable("PGHOST");
    m_url.port = qEnvironmentVariableIntValue("PGPORT");
    m_url.user = qEnvironmentVariable("PGUSER");
    // Id128 gives 32 hex digits without braces or hyphens, so the name, 41 characters with its
    // prefix, needs no quoting in the SQL.
    m_url.name = QStringLiteral("kvt_test_") + QUuid::createUuid().toString(QUuid::Id128);
    QString sql = QStringLiteral("CREATE DATABASE ") + m_url.name;
    // The C locale goes with any encoding, and only template0 may be copied into another.
    if (!encoding.isEmpty())
        sql += QStringLiteral(" ENCODING '%1' LC_COLLATE 'C' LC_CTYPE 'C' TEMPLATE template0")
                   .arg(encoding);
    QString error;
    if (!onServer(sql, &error))
        m_failure = QStringLiteral("cannot make a test database: ") + error;
}

TestDatabase::~TestDatabase()
{
    // FORCE ends sessions still open on the database, which would otherwise block the drop.
    if (postgresql() && m_failure.isEmpty())
        onServer(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_url.name),
                 nullptr);
}

bool TestDatabase::execute(const QString &sql, QString *error)
{
    const QString name = QStringLiteral("kvt-test-setup-%1").arg(g_serial++);
    if (m_url.remote())
        return executeOnce(name, QStringLiteral("QPSQL"), m_url.name, sql, error);
    return executeOnce(name, QStringLiteral("QSQLITE"), m_url.path, sql, error);
}

bool TestDatabase::stopServer()
{
    return cluster(QStringLiteral("stop"));
}

bool TestDatabase::startServer()
{
    return cluster(QStringLiteral("start"));
}

} // namespace kvt::test
