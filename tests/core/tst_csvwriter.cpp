// The one CSV writer: the fields as a spreadsheet reads them back.
#include "core/csvwriter.h"
#include "tests/support/csvrows.h"

#include <QTest>

using namespace Qt::StringLiterals;

class CsvWriterTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void csvLine_data();
    void csvLine();
};

void CsvWriterTest::csvLine_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QByteArray>("line");

    QTest::newRow("plain") << QStringList{u"a"_s, u"1"_s} << QByteArray("a,1\r\n");
    // Two fields without text still need their one separator, so the line is a comma and the line
    // end, with no quotes.
    QTest::newRow("empty-fields") << QStringList{QString(), QString()} << QByteArray(",\r\n");
    QTest::newRow("comma-quoted") << QStringList{u"1348,1459"_s} << QByteArray("\"1348,1459\"\r\n");
    // Each quote inside the field is doubled and the whole is then wrapped in quotes, so "hi" with
    // its quotes ends in three quote characters.
    QTest::newRow("quote-doubled")
        << QStringList{u"say \"hi\""_s} << QByteArray("\"say \"\"hi\"\"\"\r\n");
    QTest::newRow("line-end-quoted") << QStringList{u"a\r\nb"_s} << QByteArray("\"a\r\nb\"\r\n");
    QTest::newRow("lone-cr-quoted")
        << QStringList{u"a\rb"_s, u"c"_s} << QByteArray("\"a\rb\",c\r\n");
    QTest::newRow("lone-lf-quoted") << QStringList{u"a\nb"_s} << QByteArray("\"a\nb\"\r\n");
    QTest::newRow("utf-8") << QStringList{u"\u00e9"_s} << QByteArray("\xc3\xa9\r\n");
}

void CsvWriterTest::csvLine()
{
    QFETCH(QStringList, fields);
    QFETCH(QByteArray, line);
    QCOMPARE(kvt::csvLine(fields), line);
    // The record is text without a line end; encoded and ended here, it must give the same bytes
    // as csvLine.
    QCOMPARE(kvt::csvRecord(fields).toUtf8() + "\r\n", line);
    // Exactly one row must come back, so a line end inside quotes may not split it.
    QCOMPARE(kvt::test::csvRows(line), QList<QStringList>{fields});
}

QTEST_GUILESS_MAIN(CsvWriterTest)
#include "tst_csvwriter.moc"
