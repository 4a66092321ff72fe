/*
 * Pins how a port number leads to a device: by an alias in a directory of the user, or by a fixed
 * rule on the number. The tests create their files below m_runtime, so they do not depend on the
 * user's own aliases. Rows share that directory, and each test therefore removes what it made once
 * it has its result. A pseudo terminal serves as the device, so no serial hardware is needed.
 */
#include "core/portalias.h"
#include "core/portresolver.h"
#include "core/ptypair.h"
#include "tests/support/privateruntimedir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

class TestPortResolver : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void fixedRule_data();
    void fixedRule();
    void aliasDirectory();
    void aliasDirectoryProblem_data();
    void aliasDirectoryProblem();
    void aliasGivesCanonicalDevice_data();
    void aliasGivesCanonicalDevice();

private:
    // Constructed with the test object and so in place before the first test. The expected alias
    // paths rest on XDG_RUNTIME_DIR naming this directory.
    kvt::test::PrivateRuntimeDir m_runtime;
};

void TestPortResolver::initTestCase() {}

void TestPortResolver::fixedRule_data()
{
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("device");

    // Three blocks of 32 ports follow one another, and each counts its devices from 0: port 64 is
    // 64 - 33 = 31, the last ttyUSB.
    QTest::newRow("first-built-in") << 1 << u"/dev/ttyS0"_s;
    QTest::newRow("last-built-in") << 32 << u"/dev/ttyS31"_s;
    QTest::newRow("first-usb-adapter") << 33 << u"/dev/ttyUSB0"_s;
    QTest::newRow("last-usb-adapter") << 64 << u"/dev/ttyUSB31"_s;
    QTest::newRow("first-modem-class") << 65 << u"/dev/ttyACM0"_s;
    QTest::newRow("last-modem-class") << 96 << u"/dev/ttyACM31"_s;
    // Numbers outside 1 to 96 have no device and give an empty text.
    QTest::newRow("zero") << 0 << QString();
    QTest::newRow("past-the-rule") << 97 << QString();
    QTest::newRow("negative") << -1 << QString();
    QTest::newRow("largest-16-bit") << 32767 << QString();
}

void TestPortResolver::fixedRule()
{
    QFETCH(int, port);
    QFETCH(QString, device);
    QCOMPARE(kvt::fixedRuleDevice(port), device);
}

void TestPortResolver::aliasDirectory()
{
    QCOMPARE(kvt::aliasDirectory(), QDir(m_runtime.path()).filePath(u"kvt"_s));
    QCOMPARE(kvt::aliasPath(5), QDir(m_runtime.path()).filePath(u"kvt/COM5"_s));
    qunsetenv("XDG_RUNTIME_DIR");
    const QString fallback = kvt::aliasDirectory();
    // The variable is put back before the comparison, because a failing QCOMPARE leaves the
    // function at once and later tests would run without it.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    QCOMPARE(fallback, u"/tmp/kvt-%1"_s.arg(::getuid()));
}

void TestPortResolver::aliasDirectoryProblem_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("problem");

    QTest::newRow("private-directory") << u"mode 0700"_s << QString();
    QTest::newRow("writable-by-group") << u"mode 0770"_s << u"can be written by other users"_s;
    // In 0703 others may write but not read; the right to write is enough for the directory to be
    // refused.
    QTest::newRow("writable-by-others") << u"mode 0703"_s << u"can be written by other users"_s;
    QTest::newRow("missing") << u"missing"_s << u"does not exist"_s;
    QTest::newRow("a-file") << u"file"_s << u"is not a directory"_s;
    // The link leads to a real directory and is still refused, so the check has to look at the
    // link itself and not at its target.
    QTest::newRow("symlink-not-trusted") << u"symlink"_s << u"is not a directory"_s;
}

void TestPortResolver::aliasDirectoryProblem()
{
    QFETCH(QString, setup);
    QFETCH(QString, problem);

    const QString path = QDir(m_runtime.path()).filePath(u"probe"_s);
    const QString target = QDir(m_runtime.path()).filePath(u"target"_s);
    // The setup "missing" matches none of the branches, so nothing is created for it.
    if (setup.startsWith(u"mode ")) {
        QVERIFY(QDir().mkpath(path));
        // mkpath is subject to the umask, so the mode is set by chmod afterwards. sliced(5) cuts
        // off "mode ", and base 8 reads 0770 as permission bits.
        QVERIFY(::chmod(QFile::encodeName(path).constData(),
                        mode_t(setup.sliced(5).toUInt(nullptr, 8))) == 0);
    } else if (setup == u"file") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else if (setup == u"symlink") {
        QVERIFY(QDir().mkpath(target));
        QVERIFY(QFile::link(target, path));
    }
    const QString found = kvt::aliasDirectoryProblem(path);
    // Removed before the result is judged, so a failing comparison leaves nothing for the next
    // row. QFile::remove takes a file or the link itself and fails on a directory, which the next
    // line deletes; with the link gone first, that line cannot reach the target through it.
    QFile::remove(path);
    QDir(path).removeRecursively();
    QDir(target).removeRecursively();
    if (problem.isEmpty())
        QCOMPARE(found, QString());
    else
        QVERIFY2(found.startsWith(path) && found.contains(problem), qPrintable(found));
}

void TestPortResolver::aliasGivesCanonicalDevice_data()
{
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("throughSymlink");

    QTest::newRow("alias-to-the-device") << 5 << false;
    QTest::newRow("alias-to-a-symlink-to-the-device") << 6 << true;
    // The fixed rule has a device for port 2 as well, /dev/ttyS1, so this row shows that the alias
    // is asked first.
    QTest::newRow("alias-wins-over-fixed-rule") << 2 << false;
}

void TestPortResolver::aliasGivesCanonicalDevice()
{
    QFETCH(int, port);
    QFETCH(bool, throughSymlink);

    // Lives until the end of the test, so the device exists while the alias is resolved.
    kvt::PtyPair pty;
    QString target = pty.slavePath();
    const QString link = QDir(m_runtime.path()).filePath(u"by-id-device"_s);
    if (throughSymlink) {
        QVERIFY(QFile::link(pty.slavePath(), link));
        target = link;
    }
    {
        // The inner block ends the life of the alias before the link it may point to is removed.
        const kvt::PortAlias alias(port, target);
        // Both sides are free of links, so an alias to the device and an alias to a link to it
        // must give the same path.
        QCOMPARE(kvt::resolvePortDevice(port), QFileInfo(pty.slavePath()).canonicalFilePath());
    }
    QFile::remove(link);
}

QTEST_GUILESS_MAIN(TestPortResolver)
#include "tst_portresolver.moc"
