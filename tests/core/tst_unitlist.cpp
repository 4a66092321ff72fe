// The unit list every program takes (kvtsim --units, --silent; kvtctl scan --units).
#include "core/unitlist.h"

#include <QTest>

class UnitListTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parse_data();
    void parse();
};

// An empty expectedError marks a list that is accepted. Otherwise it is a fragment the error has
// to contain, and the expected list stays empty.
void UnitListTest::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("expected");
    QTest::addColumn<QString>("expectedError");

    QTest::newRow("single") << QStringLiteral("1") << QList<int>{1} << QString();
    QTest::newRow("ranges-and-singles")
        << QStringLiteral("1-4,7") << QList<int>{1, 2, 3, 4, 7} << QString();
    QTest::newRow("order-kept") << QStringLiteral("7,1-2") << QList<int>{7, 1, 2} << QString();
    // Blanks may stand around the dash of a range as well as around the comma: " 5 - 6 " gives 5
    // and 6.
    QTest::newRow("blanks-around-items")
        << QStringLiteral(" 2 , 5 - 6 ") << QList<int>{2, 5, 6} << QString();
    QTest::newRow("largest-id") << QStringLiteral("999") << QList<int>{999} << QString();
    QTest::newRow("leading-zeros") << QStringLiteral("007") << QList<int>{7} << QString();
    // The 3 is taken first, then the range counts 1, 2 and reaches 3 again. The list is refused
    // whole; the second 3 is not silently dropped.
    QTest::newRow("named-twice-in-range")
        << QStringLiteral("3,1-3") << QList<int>{} << QStringLiteral("unit 3 is named twice");
    QTest::newRow("named-twice-with-blank")
        << QStringLiteral("1-2, 2") << QList<int>{} << QStringLiteral("unit 2 is named twice");
    QTest::newRow("zero") << QStringLiteral("0") << QList<int>{} << QStringLiteral("1 to 999");
    // One end beyond 999 refuses the range; it is not cut down to the units that would fit.
    QTest::newRow("too-large") << QStringLiteral("1-1000") << QList<int>{}
                               << QStringLiteral("1 to 999");
    QTest::newRow("backwards") << QStringLiteral("4-1") << QList<int>{}
                               << QStringLiteral("backwards");
    QTest::newRow("empty") << QString() << QList<int>{} << QStringLiteral("no unit I.D.");
    QTest::newRow("blank") << QStringLiteral("  ") << QList<int>{}
                           << QStringLiteral("no unit I.D.");
    QTest::newRow("empty-item") << QStringLiteral("1,,2") << QList<int>{}
                                << QStringLiteral("no unit I.D.");
    QTest::newRow("negative") << QStringLiteral("-3") << QList<int>{}
                              << QStringLiteral("no unit I.D.");
    // QString::toInt() would read "+3" as 3, so the parser has to judge the spelling and not just
    // the converted number.
    QTest::newRow("plus-sign") << QStringLiteral("+3") << QList<int>{}
                               << QStringLiteral("no unit I.D.");
    QTest::newRow("open-range") << QStringLiteral("2-") << QList<int>{}
                                << QStringLiteral("no unit I.D.");
    QTest::newRow("two-dashes") << QStringLiteral("1-2-3") << QList<int>{}
                                << QStringLiteral("no unit I.D.");
    // Twenty digits do not fit in 64 bits, so this value has to end in an error and not in a
    // wrapped number.
    QTest::newRow("huge-number") << QStringLiteral("99999999999999999999") << QList<int>{}
                                 << QStringLiteral("1 to 999");
}

void UnitListTest::parse()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, expected);
    QFETCH(QString, expectedError);

    const kvt::core::Parsed<QList<int>> units = kvt::core::parseUnitList(text);
    if (expectedError.isEmpty()) {
        QVERIFY2(units.ok(), qPrintable(units.error));
        QCOMPARE(units.value, expected);
    } else {
        QVERIFY2(units.error.contains(expectedError), qPrintable(units.error));
        // A refused list hands out no units, not even those before the bad item: "1,,2" must not
        // yield 1.
        QVERIFY(units.value.isEmpty());
    }
}

QTEST_GUILESS_MAIN(UnitListTest)
#include "tst_unitlist.moc"
