// The one CSV writer: the fields as a spreadsheet reads them back.
#include "core/csvwriter.h"
#include "tests/support/csvrows.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Quoting a field for CSV and keeping a spreadsheet from running it as a formula are tested apart.
// Each csvLine row is checked both ways, as written bytes and as fields read back.
class CsvWriterTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void csvLine_data();
    void csvLine();
    void spreadsheetText_data();
    void spreadsheetText();
};

void CsvWriterTest::csvLine_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QByteArray>("line");

    QTest::newRow("plain") << QStringList{u"a"_s, u"1"_s} << QByteArray("a,1\r\n");
    // Empty fields are written without quotes, so two of them leave just the comma.
    QTest::newRow("empty-fields") << QStringList{QString(), QString()} << QByteArray(",\r\n");
    QTest::newRow("comma-quoted") << QStringList{u"1348,1459"_s} << QByteArray("\"1348,1459\"\r\n");
    // Inside a quoted field a quotation mark is written twice, since a single one would end the
    // field.
    QTest::newRow("quote-doubled")
        << QStringList{u"say \"hi\""_s} << QByteArray("\"say \"\"hi\"\"\"\r\n");
    QTest::newRow("line-end-quoted") << QStringList{u"a\r\nb"_s} << QByteArray("\"a\r\nb\"\r\n");
    // A CR or an LF alone needs quotes as much as the pair, or a reader could take it as the end
    // of the row.
    QTest::newRow("lone-cr-quoted")
        << QStringList{u"a\rb"_s, u"c"_s} << QByteArray("\"a\rb\",c\r\n");
    QTest::newRow("lone-lf-quoted") << QStringList{u"a\nb"_s} << QByteArray("\"a\nb\"\r\n");
    QTest::newRow("utf-8") << QStringList{u"\u00e9"_s} << QByteArray("\xc3\xa9\r\n");
}

void CsvWriterTest::csvLine()
{
    QFETCH(QStringList, fields);
    QFETCH(QByteArray, line);
    QCOMPARE(kvt::core::csvLine(fields), line);
    // csvRecord gives the same row as text without its line end, which is added here for the
    // comparison.
    QCOMPARE(kvt::core::csvRecord(fields).toUtf8() + "\r\n", line);
    QCOMPARE(kvt::test::csvRows(line), QList<QStringList>{fields});
}

void CsvWriterTest::spreadsheetText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("cell");

    // A spreadsheet takes a cell that starts with = as a formula; the apostrophe in front makes it
    // text. The quotation marks inside stay single here, as doubling them belongs to csvLine.
    QTest::newRow("hyperlink") << u"=HYPERLINK(\"http://x/\",\"open\")"_s
                               << u"'=HYPERLINK(\"http://x/\",\"open\")"_s;
    QTest::newRow("plus-command") << u"+cmd|' /C calc'!A0"_s << u"'+cmd|' /C calc'!A0"_s;
    QTest::newRow("minus") << u"-2+3"_s << u"'-2+3"_s;
    QTest::newRow("at") << u"@SUM(A1:A9)"_s << u"'@SUM(A1:A9)"_s;
    QTest::newRow("tab") << u"\t=1"_s << u"'\t=1"_s;
    QTest::newRow("carriage-return") << u"\r=1"_s << u"'\r=1"_s;
    QTest::newRow("plain-serial") << u"SN-0042"_s << u"SN-0042"_s;
    // Only the start of the text counts, so an = further in needs no apostrophe.
    QTest::newRow("formula-later") << u"a=1+2"_s << u"a=1+2"_s;
    QTest::newRow("empty") << QString() << QString();
}

void CsvWriterTest::spreadsheetText()
{
    QFETCH(QString, text);
    QFETCH(QString, cell);
    QCOMPARE(kvt::core::spreadsheetText(text), cell);
}

QTEST_GUILESS_MAIN(CsvWriterTest)
#include "tst_csvwriter.moc"
