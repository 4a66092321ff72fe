#include "core/exitstatus.h"
#include "core/version.h"
#include "ports/portresolver.h"
#include "ports/ptypair.h"
#include "tests/support/privateruntimedir.h"
#include "tests/support/simulatorprocess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The output of a tool that must succeed.
QByteArray run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        qWarning("%s %s failed: %s", qPrintable(program), qPrintable(arguments.join(u' ')),
                 process.readAllStandardError().constData());
    return process.readAllStandardOutput();
}

// The long options a text names, "--port" as "port"; a manual page writes its hyphens "\-".
QSet<QString> longOptions(QString text)
{
    text.replace(QLatin1String("\\-"), QLatin1String("-"));
    static const QRegularExpression option(
        QStringLiteral("(?<![\\w-])--([a-z][a-z0-9-]*[a-z0-9])"));
    QSet<QString> names;
    for (const QRegularExpressionMatch &match : option.globalMatch(text))
        names.insert(match.captured(1));
    return names;
}

// The exit statuses a text lists: the first capture of each entry, in the part of the text from
// `from` up to the next `to` (or to its end).
QSet<int> statusesListed(const QString &text, const QString &from, const QString &to,
                         const QString &entry)
{
    const qsizetype start = text.indexOf(from);
    if (start < 0)
        return {};
    const qsizetype end = to.isEmpty() ? -1 : text.indexOf(to, start + from.size());
    const QString part = text.mid(start, end < 0 ? -1 : end - start);
    QSet<int> statuses;
    const QRegularExpression pattern(entry, QRegularExpression::MultilineOption);
    for (const QRegularExpressionMatch &match : pattern.globalMatch(part))
        statuses.insert(match.captured(1).toInt());
    return statuses;
}

// A window program from the package, started as a desktop would start it: no library path of
// ours, the offscreen platform instead of a screen. Ended when the test is done with it.
class Started {
public:
    explicit Started(const QString &program)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_process.setProcessEnvironment(environment);
        m_process.setStandardInputFile(QProcess::nullDevice());
        m_process.start(program, QStringList{});
    }
    ~Started() { kvt::test::endProcess(m_process); }
    Started(const Started &) = delete;
    Started &operator=(const Started &) = delete;

    QProcess &process() { return m_process; }

private:
    QProcess m_process;
};

// Whether the process holds the device open: its file descriptors are links in /proc.
bool holdsOpen(qint64 pid, const QString &device)
{
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QFileInfo &fd : fds.entryInfoList(QDir::System | QDir::NoDotAndDotDot)) {
        if (fd.symLinkTarget() == device)
            return true;
    }
    return false;
}

} // namespace

// The Debian package as a user installs it: unpacked into a scratch root, it holds what a
// desktop needs to list, start and document the programs, depends on the libraries they link,
// and its programs start from there against its own simulator.
class PackageTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void contents_data();
    void contents();
    void dependsOnQt();
    void manPageNamesEveryOption_data();
    void manPageNamesEveryOption();
    void completionNamesEveryOption();
    void exitStatusesAgree();
    void simulatorOffersPort();
    void windowsStart_data();
    void windowsStart();
    void docsSayWhatIsTrue_data();
    void docsSayWhatIsTrue();
    void portCompletionAsksTheProgram();

private:
    QString installed(const QString &path) const { return m_root.filePath(path.mid(1)); }
    // Whether the package's kvtsim offers its pseudo-terminal as the port, as it says it does.
    bool offersPort(const kvt::test::SimulatorProcess &simulator, int port) const;
    QString helpOf(const QString &program) const;

    kvt::test::PrivateRuntimeDir m_runtime;
    QTemporaryDir m_root;
    QString m_deb;
};

void PackageTest::initTestCase()
{
#ifdef KVT_NO_PACKAGE
    QSKIP(KVT_NO_PACKAGE);
#endif
    if (QStandardPaths::findExecutable(QStringLiteral("dpkg-deb")).isEmpty())
        QSKIP("dpkg-deb is not installed (package dpkg), so the package cannot be unpacked");
    const QDir debs(QStringLiteral(KVT_DEB_DIR));
    const QStringList found =
        debs.entryList({QStringLiteral("kvt_%1_*.deb").arg(QLatin1String(kvt::kVersion))});
    QVERIFY2(found.size() == 1,
             qPrintable(
                 QStringLiteral("no single package in %1: %2").arg(debs.path(), found.join(u' '))));
    m_deb = debs.filePath(found.constFirst());
    QVERIFY(m_root.isValid());
    run(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), m_deb, m_root.path()});
    QVERIFY2(QFileInfo(installed(QStringLiteral("/usr/bin/kvt1"))).isExecutable(),
             qPrintable(m_deb));
}

void PackageTest::contents_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("program");

    for (const char *program : {"kvt1", "kvtnet", "kvtsim", "kvtctl", "kvtstation"}) {
        QTest::addRow("%s", program)
            << QStringLiteral("/usr/bin/") + QLatin1String(program) << true;
        QTest::addRow("%s-manual", program)
            << QStringLiteral("/usr/share/man/man1/%1.1.gz").arg(QLatin1String(program)) << false;
    }
    for (const char *id : {"org.kvttools.kvt1", "org.kvttools.kvtnet", "org.kvttools.kvtstation"}) {
        const QString name = QLatin1String(id);
        QTest::addRow("%s-desktop-entry", id)
            << QStringLiteral("/usr/share/applications/%1.desktop").arg(name) << false;
        QTest::addRow("%s-icon", id)
            << QStringLiteral("/usr/share/icons/hicolor/scalable/apps/%1.svg").arg(name) << false;
        QTest::addRow("%s-metainfo", id)
            << QStringLiteral("/usr/share/metainfo/%1.metainfo.xml").arg(name) << false;
    }
    // kvtctl report's drawing, a helper that kvtctl starts and no user runs by its name.
    QTest::newRow("kvtreport") << "/usr/libexec/kvt/kvtreport" << true;
    QTest::newRow("kvtctl-bash-completion")
        << "/usr/share/bash-completion/completions/kvtctl" << false;
    QTest::newRow("copyright") << "/usr/share/doc/kvt/copyright" << false;
    QTest::newRow("changelog") << "/usr/share/doc/kvt/changelog.gz" << false;
}

// Every file in its place, and the programs stripped of their debugging symbols.
void PackageTest::contents()
{
    QFETCH(QString, path);
    QFETCH(bool, program);

    const QFileInfo file(installed(path));
    QVERIFY2(file.isFile() && file.size() > 0, qPrintable(path));
    if (!program)
        return;
    const QString type = QString::fromLocal8Bit(run(QStringLiteral("file"), {file.filePath()}));
    QVERIFY2(type.contains(QLatin1String("ELF")) && type.contains(QLatin1String(", stripped")),
             qPrintable(type));
}

// dpkg-shlibdeps worked out the Depends line from the libraries the programs link; the font the
// windows are laid out with is on it too.
void PackageTest::dependsOnQt()
{
    const QString depends = QString::fromLatin1(run(
        QStringLiteral("dpkg-deb"), {QStringLiteral("--field"), m_deb, QStringLiteral("Depends")}));
    for (const char *library :
         {"libqt6core6", "libqt6gui6", "libqt6widgets6", "libqt6serialport6", "libqt6svg6"})
        QVERIFY2(depends.contains(QLatin1String(library) + QLatin1String(" (>= ")),
                 qPrintable(depends));
    for (const char *package : {"fonts-liberation2", "libqt6sql6-sqlite", "libqt6sql6-psql"})
        QVERIFY2(depends.split(QStringLiteral(", ")).contains(QLatin1String(package)),
                 qPrintable(depends));
}

void PackageTest::manPageNamesEveryOption_data()
{
    QTest::addColumn<QString>("program");
    QTest::newRow("kvtsim") << QStringLiteral("kvtsim");
    QTest::newRow("kvt1") << QStringLiteral("kvt1");
    QTest::newRow("kvtnet") << QStringLiteral("kvtnet");
    QTest::newRow("kvtctl") << QStringLiteral("kvtctl");
    QTest::newRow("kvtstation") << QStringLiteral("kvtstation");
}

QString PackageTest::helpOf(const QString &program) const
{
    const QString path = installed(QStringLiteral("/usr/bin/") + program);
    QString help = QString::fromLocal8Bit(run(path, {QStringLiteral("--help")}));
    // kvtctl's report has a usage of its own.
    if (program == u"kvtctl")
        help +=
            QString::fromLocal8Bit(run(path, {QStringLiteral("report"), QStringLiteral("--help")}));
    return help;
}

// The manual page and the program's --help name the same options.
void PackageTest::manPageNamesEveryOption()
{
    QFETCH(QString, program);
    const QString help = helpOf(program);
    const QString page = QString::fromUtf8(
        run(QStringLiteral("gzip"),
            {QStringLiteral("-dc"),
             installed(QStringLiteral("/usr/share/man/man1/%1.1.gz").arg(program))}));
    QVERIFY(longOptions(help).contains(QStringLiteral("port")));
    QCOMPARE(longOptions(page), longOptions(help));
}

// The completion of kvtctl offers the options that its --help names; the help's "--list-ports"
// is the windows' option, named for what "ports" shows.
void PackageTest::completionNamesEveryOption()
{
    QFile completion(installed(QStringLiteral("/usr/share/bash-completion/completions/kvtctl")));
    QVERIFY(completion.open(QIODevice::ReadOnly));
    QSet<QString> help = longOptions(helpOf(QStringLiteral("kvtctl")));
    QVERIFY(help.contains(QStringLiteral("rs485")));
    help.remove(QStringLiteral("list-ports"));
    QCOMPARE(longOptions(QString::fromUtf8(completion.readAll())), help);
}

// kvtctl's --help, its manual page and its guide list the same exit statuses, those
// core/exitstatus.h gives kvtctl; report's --help and the guide's table for report list its own.
void PackageTest::exitStatusesAgree()
{
    using namespace kvt::core;
    const QString kvtctl = installed(QStringLiteral("/usr/bin/kvtctl"));
    const QString help = QString::fromLocal8Bit(run(kvtctl, {QStringLiteral("--help")}));
    const QString page = QString::fromUtf8(
        run(QStringLiteral("gzip"),
            {QStringLiteral("-dc"), installed(QStringLiteral("/usr/share/man/man1/kvtctl.1.gz"))}));
    QFile guideFile(QStringLiteral(KVT_SOURCE_DIR "/docs/kvtctl.md"));
    QVERIFY(guideFile.open(QIODevice::ReadOnly));
    const QString guide = QString::fromUtf8(guideFile.readAll());
    const QString tableRow = QStringLiteral("^\\| (\\d+) \\|");

    const QSet<int> statuses{kExitOk,        kExitUnavailable, kExitUsage,    kExitSilent,
                             kExitBadAnswer, kExitOutputError, kExitPortLost, kExitInterrupted};
    QCOMPARE(statusesListed(help, QStringLiteral("Exit status:"), {}, QStringLiteral("^  (\\d+) ")),
             statuses);
    QCOMPARE(statusesListed(page, QStringLiteral(".SH EXIT STATUS"), QStringLiteral("\n.SH "),
                            QStringLiteral("^\\.B (\\d+)$")),
             statuses);
    QCOMPARE(
        statusesListed(guide, QStringLiteral("## Exit status"), QStringLiteral("\n## "), tableRow),
        statuses);

    const QSet<int> reportStatuses{kExitOk, kExitUnavailable, kExitUsage, kExitOutputError};
    const QString reportHelp =
        QString::fromLocal8Bit(run(kvtctl, {QStringLiteral("report"), QStringLiteral("--help")}))
            .simplified();
    QCOMPARE(statusesListed(reportHelp, QStringLiteral("Exit status:"), {},
                            QStringLiteral("[:;] (\\d+) ")),
             reportStatuses);
    QCOMPARE(statusesListed(guide, QStringLiteral("| status of `report`"), QStringLiteral("\n\n"),
                            tableRow),
             reportStatuses);
}

bool PackageTest::offersPort(const kvt::test::SimulatorProcess &simulator, int port) const
{
    const QRegularExpression line(
        QStringLiteral("^kvtsim: port %1 is /dev/pts/\\d+ \\(alias .+\\), units 1$").arg(port));
    if (!line.match(simulator.banner()).hasMatch()) {
        qWarning("kvtsim said: %s", qPrintable(simulator.banner()));
        return false;
    }
    if (simulator.aliasPath() != kvt::ports::aliasPath(port) ||
        QFileInfo(simulator.aliasPath()).symLinkTarget() != simulator.device()) {
        qWarning("no alias %s to %s", qPrintable(kvt::ports::aliasPath(port)),
                 qPrintable(simulator.device()));
        return false;
    }
    return true;
}

// The unpacked kvtsim prints its start line, offers its pseudo-terminal as port 2 and takes
// the alias away when it is stopped.
void PackageTest::simulatorOffersPort()
{
    {
        kvt::test::SimulatorProcess simulator(installed(QStringLiteral("/usr/bin/kvtsim")),
                                              {QStringLiteral("--port"), QStringLiteral("2")});
        QVERIFY2(simulator.started(), qPrintable(simulator.failure()));
        QVERIFY(offersPort(simulator, 2));
    }
    QVERIFY(!QFileInfo(kvt::ports::aliasPath(2)).isSymLink());
}

void PackageTest::windowsStart_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("opensAtStart");

    // kvt1 opens port 2 as its window loads; kvtnet leaves port 3 closed until a command.
    QTest::newRow("kvt1") << "kvt1" << 2 << true;
    QTest::newRow("kvtnet") << "kvtnet" << 3 << false;
}

// Each window program starts from the scratch root with the system's libraries and stays up
// with its window shown, against the package's simulator on its starting port.
void PackageTest::windowsStart()
{
    QFETCH(QString, program);
    QFETCH(int, port);
    QFETCH(bool, opensAtStart);

    kvt::test::SimulatorProcess simulator(installed(QStringLiteral("/usr/bin/kvtsim")),
                                          {QStringLiteral("--port"), QString::number(port)});
    QVERIFY2(simulator.started(), qPrintable(simulator.failure()));
    QVERIFY(offersPort(simulator, port));
    const QString device = simulator.device();

    Started window(installed(QStringLiteral("/usr/bin/") + program));
    QProcess &process = window.process();
    QVERIFY2(process.waitForStarted(10000), qPrintable(process.errorString()));
    const qint64 pid = process.processId();
    // A port that does not open ends kvt1 only once its message box is closed; stderr has it.
    if (opensAtStart)
        QTRY_VERIFY2_WITH_TIMEOUT(holdsOpen(pid, device),
                                  process.readAllStandardError().constData(), 10000);
    // Up, shown and idle: a program that fails to start has ended by now.
    QVERIFY2(!process.waitForFinished(1500), process.readAllStandardError().constData());
    QCOMPARE(holdsOpen(pid, device), opensAtStart);
}

void PackageTest::docsSayWhatIsTrue_data()
{
    QTest::addColumn<QString>("file"); // in the source tree
    QTest::addColumn<QString>("says");

    // The install guide names what the package installs (contents() checks that it does).
    QTest::newRow("install-guide-kvtctl")
        << "docs/install.md"
        << "`kvt1`, `kvtnet`, `kvtsim`, `kvtctl` and `kvtstation` install";
    QTest::newRow("install-guide-manual-pages") << "docs/install.md"
                                                << "manual pages for all five";
    QTest::newRow("install-guide-completion") << "docs/install.md"
                                              << "bash completion";
    // kvtnet's scan polls a unit, holds 2 s, and then the next: 2.2 s apart, as its guide says.
    QTest::newRow("kvtnet-guide-interval") << "docs/kvtnet.md"
                                           << "About every 2.2 seconds";
    QTest::newRow("readme-interval") << "README.md"
                                     << "about 2.2 seconds apart";
    QTest::newRow("demo-interval") << "scripts/demo.sh"
                                   << "about 2.2 seconds apart";
    QTest::newRow("manual-interval") << "packaging/kvtnet.1"
                                     << "about 2.2 seconds apart";
}

// What a newcomer reads first agrees with what the package and the programs do.
void PackageTest::docsSayWhatIsTrue()
{
    QFETCH(QString, file);
    QFETCH(QString, says);

    QFile text(QStringLiteral(KVT_SOURCE_DIR "/") + file);
    QVERIFY(text.open(QIODevice::ReadOnly));
    // Line breaks in prose are where a paragraph was wrapped.
    const QString prose = QString::fromUtf8(text.readAll()).simplified();
    QVERIFY2(prose.contains(says), qPrintable(says));
}

// The package's completion of kvtctl --port offers the numbers kvtctl ports lists, whatever
// rule the port folder follows: not a dangling alias, and the fixed rule's ports too.
void PackageTest::portCompletionAsksTheProgram()
{
    kvt::ports::PtyPair pty;
    QVERIFY(QDir().mkpath(kvt::ports::aliasDirectory()));
    QVERIFY(QFile::link(pty.slavePath(), kvt::ports::aliasPath(6)));
    QVERIFY(QFile::link(QStringLiteral("/dev/kvt-test-unplugged"), kvt::ports::aliasPath(5)));
    const auto cleanup = qScopeGuard([] {
        QFile::remove(kvt::ports::aliasPath(5));
        QFile::remove(kvt::ports::aliasPath(6));
    });

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PATH"), installed(QStringLiteral("/usr/bin")) +
                                                   QStringLiteral(":") +
                                                   environment.value(QStringLiteral("PATH")));
    const auto inPackage = [&](const QString &script) {
        QProcess shell;
        shell.setProcessEnvironment(environment);
        shell.start(QStringLiteral("bash"), {QStringLiteral("-c"), script});
        shell.waitForFinished(20000);
        return QString::fromUtf8(shell.readAllStandardOutput()).split(u' ', Qt::SkipEmptyParts);
    };
    QStringList offered = inPackage(
        QStringLiteral("source '%1'; COMP_WORDS=(kvtctl count --port ''); "
                       "COMP_CWORD=3; _kvtctl; echo -n \"${COMPREPLY[*]}\"")
            .arg(installed(QStringLiteral("/usr/share/bash-completion/completions/kvtctl"))));
    QStringList listed =
        inPackage(QStringLiteral("kvtctl ports | awk '$1 ~ /^[0-9]+$/ { printf \"%s \", $1 }'"));
    offered.sort();
    listed.sort();
    QVERIFY2(listed.contains(QStringLiteral("6")) && !listed.contains(QStringLiteral("5")),
             qPrintable(listed.join(u' ')));
    QCOMPARE(offered, listed);
}

QTEST_GUILESS_MAIN(PackageTest)

#include "tst_package.moc"
