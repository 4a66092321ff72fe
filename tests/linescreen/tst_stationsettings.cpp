// kvtstation's settings: the command line over the settings file, each value read by kvtctl
// test's own readers, a bad one refused naming its key and where it came from.
#include "linescreen/stationsettings.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using kvt::linescreen::readStationStart;
using kvt::linescreen::StationStart;

// Runs readStationStart() over two tables of rows, each row a command line and the text of a
// settings file. An accepted row gives the action to expect and, where the window is to be shown,
// the port, unit, station and pattern; a refused row gives how the error must begin. Both tests
// write the file into a temporary folder made for that row, so no row sees the settings of
// another.
class StationSettingsTest : public QObject {
    Q_OBJECT

private slots:
    void accepted_data();
    void accepted();
    void refused_data();
    void refused();
};

namespace {

// No argument made here can hold a space: "--port 7 --unit=03" becomes --port, 7 and --unit=03.
QStringList words(const char *text)
{
    return QString::fromUtf8(text).split(u' ', Qt::SkipEmptyParts);
}

// A settings file holding `text` in a folder of its own; an empty text: no file.
QString settingsFile(const QTemporaryDir &dir, const QByteArray &text)
{
    // The path is returned even when no file is written, so the reader is also given a path with
    // nothing at it.
    const QString path = dir.filePath(QStringLiteral("station.conf"));
    if (!text.isEmpty()) {
        QFile file(path);
        // A short write counts as a failure too, and qFatal() ends the whole run, since a row read
        // from half a file would prove nothing. The file is closed, and so flushed, at the end of
        // this block, before the path is used.
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            qFatal("cannot write %s", qPrintable(path));
    }
    return path;
}

} // namespace

void StationSettingsTest::accepted_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("station");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("action");
    QTest::newRow("defaults") << QStringList() << QByteArray() << 2 << QStringLiteral("1")
                              << QString() << QString() << int(StationStart::Action::ShowWindow);
    // A value may follow its option after a space or an equals sign, and the unit comes back
    // without its leading zero: 03 is expected as 3.
    QTest::newRow("options") << words("--port 7 --unit=03 --station bench-2 --serial-pattern SN-.*")
                             << QByteArray() << 7 << QStringLiteral("3")
                             << QStringLiteral("bench-2") << QStringLiteral("SN-.*")
                             << int(StationStart::Action::ShowWindow);
    // The quotes around the pattern belong to the file's syntax and must not reach the value,
    // while the station's name keeps its space without any.
    QTest::newRow("file-alone") << QStringList()
                                << QByteArray("port=5\nunit=2\nstation=line 4\n"
                                              "serial-pattern=\"[A-Z]{2}[0-9]+\"\n")
                                << 5 << QStringLiteral("2") << QStringLiteral("line 4")
                                << QStringLiteral("[A-Z]{2}[0-9]+")
                                << int(StationStart::Action::ShowWindow);
    // The two sources are merged key by key: port 8 comes from the option, unit 2 still from the
    // file.
    QTest::newRow("option-wins-over-key")
        << words("--port 8") << QByteArray("port=5\nunit=2\n") << 8 << QStringLiteral("2")
        << QString() << QString() << int(StationStart::Action::ShowWindow);
    QTest::newRow("qt-options-left-to-qt")
        << words("-platform offscreen --port 4") << QByteArray() << 4 << QStringLiteral("1")
        << QString() << QString() << int(StationStart::Action::ShowWindow);
    // Help needs no settings: a bad file does not stand in its way.
    QTest::newRow("help-over-a-bad-file")
        << words("--port 4 --help") << QByteArray("port=x\n") << 2 << QStringLiteral("1")
        << QString() << QString() << int(StationStart::Action::Help);
    // Port, unit, station and pattern are only fillers in this row, as accepted() stops after the
    // action when no window is to be shown.
    QTest::newRow("list-ports") << words("--list-ports") << QByteArray("port=x\n") << 2
                                << QStringLiteral("1") << QString() << QString()
                                << int(StationStart::Action::ListPorts);
}

void StationSettingsTest::accepted()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, file);
    QFETCH(int, port);
    QFETCH(QString, unit);
    QFETCH(QString, station);
    QFETCH(QString, pattern);
    QFETCH(int, action);
    QTemporaryDir dir;
    // The program's name goes first, as in a real argument list, and must not be taken for an
    // argument.
    const kvt::core::Parsed<StationStart> read = readStationStart(
        QStringList{QStringLiteral("kvtstation")} + arguments, settingsFile(dir, file));
    QVERIFY2(read.ok(), qPrintable(read.error));
    QCOMPARE(int(read.value.action), action);
    if (action != int(StationStart::Action::ShowWindow))
        return;
    QCOMPARE(int(read.value.settings.line.port), port);
    QCOMPARE(read.value.settings.line.unitText, unit);
    QCOMPARE(read.value.settings.line.station, station);
    QCOMPARE(read.value.settings.serialPattern.text, pattern);
}

void StationSettingsTest::refused_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("error"); // the error's start; the file's path is "FILE"
    QTest::newRow("bad-port-option")
        << words("--port 0") << QByteArray() << QStringLiteral("--port needs a port number");
    // The error for a key wraps the option's own: the file, the key, then what --port would say by
    // itself.
    QTest::newRow("bad-port-key") << QStringList() << QByteArray("port=abc\n")
                                  << QStringLiteral("FILE: the key port: --port needs");
    // The option would win, but the file is the station's and is wrong: said, not hidden.
    QTest::newRow("bad-key-under-an-option")
        << words("--port 3") << QByteArray("port=abc\n") << QStringLiteral("FILE: the key port:");
    QTest::newRow("unknown-key") << QStringList() << QByteArray("prot=3\n")
                                 << QStringLiteral("FILE: unknown key prot");
    QTest::newRow("bad-pattern") << words("--serial-pattern (SN") << QByteArray()
                                 << QStringLiteral("--serial-pattern is no regular expression");
    QTest::newRow("bad-db") << words("--db mysql://x") << QByteArray() << QStringLiteral("--db: ");
    // Here the value is given and empty, unlike the no-value row below, where nothing follows
    // --port at all.
    QTest::newRow("empty-operator")
        << words("--operator=") << QByteArray() << QStringLiteral("--operator needs a name");
    // --serial is the beginning of --serial-pattern and is still refused: an option is not
    // recognised by its first letters.
    QTest::newRow("unknown-option")
        << words("--serial SN-1") << QByteArray() << QStringLiteral("unknown option --serial");
    QTest::newRow("twice") << words("--port 3 --port 4") << QByteArray()
                           << QStringLiteral("--port is given twice");
    QTest::newRow("no-value") << words("--port") << QByteArray()
                              << QStringLiteral("--port needs a value");
    QTest::newRow("argument") << words("SN-1") << QByteArray()
                              << QStringLiteral("unexpected argument \"SN-1\"");
}

void StationSettingsTest::refused()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, file);
    QFETCH(QString, error);
    QTemporaryDir dir;
    const QString path = settingsFile(dir, file);
    const kvt::core::Parsed<StationStart> read =
        readStationStart(QStringList{QStringLiteral("kvtstation")} + arguments, path);
    QVERIFY(!read.ok());
    // The temporary folder's name differs from run to run, so the path is swapped for FILE before
    // comparing. replace() changes the text it is called on, hence the copy of the const error.
    const QString shown = QString(read.error).replace(path, QStringLiteral("FILE"));
    // Only the start is fixed, so a row can leave the detail open, as the --db row does with its
    // reason.
    QVERIFY2(shown.startsWith(error), qPrintable(shown));
}

// A QCoreApplication is enough, as no widget is made here, so the test needs no display.
QTEST_GUILESS_MAIN(StationSettingsTest)
#include "tst_stationsettings.moc"
