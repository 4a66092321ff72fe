#include "tests/support/testdatabase.h"

#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <atomic>

namespace kvt::test {

namespace {

std::atomic<int> g_serial{0};

// SQL on the server's own "postgres" database, for making and dropping test databases.
bool onServer(const QString &sql, QString *error)
{
    const QString name = QStringLiteral("kvt-test-admin-%1").arg(g_serial++);
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setDatabaseName(QStringLiteral("postgres"));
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

bool cluster(const QString &action)
{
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

TestDatabase::TestDatabase()
{
    if (!postgresql()) {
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
    m_url.name = QStringLiteral("kvt_test_") + QUuid::createUuid().toString(QUuid::Id128);
    QString error;
    if (!onServer(QStringLiteral("CREATE DATABASE ") + m_url.name, &error))
        m_failure = QStringLiteral("cannot make a test database: ") + error;
}

TestDatabase::~TestDatabase()
{
    if (postgresql() && m_failure.isEmpty())
        onServer(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_url.name),
                 nullptr);
}

bool TestDatabase::execute(const QString &sql, QString *error)
{
    const QString name = QStringLiteral("kvt-test-setup-%1").arg(g_serial++);
    bool ok = false;
    {
        QSqlDatabase db;
        if (m_url.remote()) {
            db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
            db.setDatabaseName(m_url.name);
        } else {
            db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(m_url.path);
        }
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

bool TestDatabase::stopServer()
{
    return cluster(QStringLiteral("stop"));
}

bool TestDatabase::startServer()
{
    return cluster(QStringLiteral("start"));
}

} // namespace kvt::test
