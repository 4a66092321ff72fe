/*
 * Runs sample texts through kvt::core::safeText() and safeLines() and compares each result exactly
 * with the escaped form its row spells out. Qt Test calls the slot ending in _data first, which
 * fills the columns "text" and "shown". The test slot of the same name then runs once per row and
 * fetches both by those names.
 */
#include "core/safetext.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Texts from outside as they are shown: nothing in them can act on a terminal or reorder a line,
// and everything that only reads is kept as it is.
class SafeTextTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void shown_data();
    void shown();
    void shownLines_data();
    void shownLines();
};

void SafeTextTest::shown_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");

    QTest::newRow("plain-path") << u"/dev/serial/by-id/usb-FTDI_FT232R-if00"_s
                                << u"/dev/serial/by-id/usb-FTDI_FT232R-if00"_s;
    QTest::newRow("other-scripts-kept")
        << u"Zähler Ελλάδα 計数 🙂"_s << u"Zähler Ελλάδα 計数 🙂"_s;
    // In the expected text a doubled backslash is one visible backslash: the single ESC character
    // turns into the four characters \x1b, and the "[2J" behind it stays.
    QTest::newRow("clear-screen-and-colour")
        << u"/tmp/a\x1b[2J\x1b[31mred"_s << u"/tmp/a\\x1b[2J\\x1b[31mred"_s;
    QTest::newRow("carriage-return-forges-a-line")
        << u"x\rPort 5: free"_s << u"x\\x0dPort 5: free"_s;
    QTest::newRow("newline-and-tab") << u"a\nb\tc"_s << u"a\\x0ab\\x09c"_s;
    QTest::newRow("delete-and-c1") << u"a\x7f\u009b2J"_s << u"a\\x7f\\x9b2J"_s;
    // One character long, not empty: NUL has to be escaped rather than end the text.
    QTest::newRow("nul") << QString(QChar(0)) << u"\\x00"_s;
    QTest::newRow("bidi-override") << u"ttyUSB\u202E0gpj"_s << u"ttyUSB\\u202e0gpj"_s;
    QTest::newRow("zero-width-and-bom") << u"a\u200Bb\uFEFF"_s << u"a\\u200bb\\ufeff"_s;
    QTest::newRow("line-separator") << u"a\u2028b"_s << u"a\\u2028b"_s;
    // Built from a QChar because a string literal cannot name half of a surrogate pair.
    QTest::newRow("lone-surrogate") << QString(QChar(0xD800)) + u"x"_s << u"\\ud800x"_s;
    // Two QChars in the string but one escape of eight digits: the surrogate pair is read as one
    // character.
    QTest::newRow("tag-character") << u"a\U000E0041"_s << u"a\\U000e0041"_s;
    QTest::newRow("empty") << QString() << QString();
}

void SafeTextTest::shown()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(kvt::core::safeText(text), shown);
}

// A message's own line ends stay; anything else in its lines is shown as safeText() shows it.
void SafeTextTest::shownLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");

    QTest::newRow("one-line") << u"cannot read the plan a.json"_s
                              << u"cannot read the plan a.json"_s;
    QTest::newRow("lines-kept") << u"a\nkvtctl: b\n"_s << u"a\nkvtctl: b\n"_s;
    QTest::newRow("escape-in-a-line")
        << u"cannot read \x1b[2J\nkvtctl: \u202Eb"_s << u"cannot read \\x1b[2J\nkvtctl: \\u202eb"_s;
    // The CR is escaped and the LF stays, so the text still has two lines.
    QTest::newRow("carriage-return-is-no-line-end") << u"a\r\nb"_s << u"a\\x0d\nb"_s;
    QTest::newRow("empty") << QString() << QString();
}

void SafeTextTest::shownLines()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(kvt::core::safeLines(text), shown);
}

QTEST_GUILESS_MAIN(SafeTextTest)

#include "tst_safetext.moc"
