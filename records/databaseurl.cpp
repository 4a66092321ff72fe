/*
 * Translates between database texts and DatabaseUrl. parseDatabaseUrl tries the sqlite: prefix
 * first and takes the rest as a PostgreSQL URL, returning either a filled value or a reason;
 * nothing is opened or connected to. shown() goes the other way for messages, and localDatabase
 * gives the default file.
 */
#include "records/databaseurl.h"

#include "records/clienttls.h"

#include <QDir>
#include <QStandardPaths>
#include <QUrl>
#include <QUrlQuery>

namespace kvt::records {

namespace {

// Shared by shown() and parseDatabaseUrl, so a file's shown text parses back to the same path.
const QString kSqlitePrefix = QStringLiteral("sqlite:");

} // namespace

QString DatabaseUrl::shown() const
{
    if (kind == Kind::Sqlite)
        return kSqlitePrefix + path;
    // The password is never copied into this URL, so no formatting option has to hide it.
    QUrl url;
    url.setScheme(QStringLiteral("postgresql"));
    url.setUserName(user);
    url.setHost(host);
    // A port of -1 means none was given, and QUrl then writes none.
    url.setPort(port);
    url.setPath(u'/' + name);
    if (!sslmode.isEmpty())
        url.setQuery(QStringLiteral("sslmode=") + sslmode);
    return url.toString();
}

DatabaseUrl localDatabase()
{
    // GenericDataLocation honours XDG_DATA_HOME and falls back to ~/.local/share.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    DatabaseUrl url;
    // Only the path is set, as the kind is Sqlite by default; the folder may not exist yet.
    url.path = QDir(folder).filePath(QStringLiteral("kvt/records.sqlite"));
    return url;
}

core::Parsed<DatabaseUrl> parseDatabaseUrl(const QString &text)
{
    const auto fail = [](const QString &why) {
        return core::Parsed<DatabaseUrl>{{}, why};
    };
    DatabaseUrl database;
    // Tested before QUrl sees the text, so the path is taken literally: in sqlite:/a%20b the %20
    // stays part of the file name.
    if (text.startsWith(kSqlitePrefix)) {
        database.path = text.mid(kSqlitePrefix.size());
        if (database.path.isEmpty())
            return fail(
                QStringLiteral("sqlite: needs a file, as in sqlite:/var/lib/kvt/records.sqlite"));
        return {database, {}};
    }
    // The URL itself is never repeated in a message: it may carry a password.
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme();
    if (!url.isValid() || (scheme != u"postgresql" && scheme != u"postgres"))
        return fail(QStringLiteral("the database must be sqlite:PATH or "
                                   "postgresql://user@host/dbname"));
    database.kind = DatabaseUrl::Kind::Postgresql;
    database.host = url.host();
    database.port = url.port();
    database.user = url.userName();
    database.password = url.password();
    // Drops the leading slash: /kvt gives kvt. A URL without a path gives an empty name, and /a/b
    // gives a/b; both are refused next.
    database.name = url.path().mid(1);
    if (database.name.isEmpty() || database.name.contains(u'/'))
        return fail(QStringLiteral("the PostgreSQL URL needs a database name after the host, as "
                                   "in postgresql://kvt@db.example/kvt"));
    // Otherwise the part from # on would be lost unnoticed, and kvt#2 would mean the database kvt.
    if (url.hasFragment())
        return fail(QStringLiteral("the PostgreSQL URL has a fragment (#...)"));
    const QUrlQuery query(url);
    // Without a query the loop does not run and sslmode stays empty. When sslmode is repeated,
    // each value is checked and the last one counts.
    for (const auto &[key, value] : query.queryItems(QUrl::FullyDecoded)) {
        static const QStringList modes = {
            QStringLiteral("disable"), QStringLiteral("allow"),     QStringLiteral("prefer"),
            QStringLiteral("require"), QStringLiteral("verify-ca"), QStringLiteral("verify-full")};
        if (key != u"sslmode")
            return fail(QStringLiteral("the PostgreSQL URL takes only sslmode=, not %1=").arg(key));
        if (!modes.contains(value))
            return fail(
                QStringLiteral("sslmode must be one of %1").arg(modes.join(QStringLiteral(", "))));
        // Refused here, before any connection: libpq would refuse it only once a test is done.
        const bool insistsOnTls = value == u"require" || value.startsWith(u"verify-");
        if (insistsOnTls && !clientHasTls())
            return fail(QStringLiteral("sslmode=%1 needs TLS, which the PostgreSQL client of the "
                                       "Windows programs has not; give sslmode=prefer, allow or "
                                       "disable (the connection is then not encrypted)")
                            .arg(value));
        database.sslmode = value;
    }
    return {database, {}};
}

} // namespace kvt::records
