/*
 * Feeds texts of the form "baud,parity,data bits,stop bits" to the settings parser and compares
 * the result with QSerialPort's values, or the error with the field at fault. Both tests are
 * driven by tables, and no port is opened.
 */
#include "core/porterror.h"
#include "link/linesettings.h"

#include <QSerialPort>
#include <QTest>

using namespace Qt::StringLiterals;

class LineSettingsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parse_data();
    void parse();
    void malformed_data();
    void malformed();
};

void LineSettingsTest::parse_data()
{
    // The enum values are held as int, so that the table needs only plain column types.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("parity");
    QTest::addColumn<int>("dataBits");
    QTest::addColumn<int>("stopBits");

    QTest::newRow("unit-line") << u"9600,N,8,1"_s << 9600 << int(QSerialPort::NoParity) << 8
                               << int(QSerialPort::OneStop);
    QTest::newRow("even-seven-two") << u"19200,E,7,2"_s << 19200 << int(QSerialPort::EvenParity)
                                    << 7 << int(QSerialPort::TwoStop);
    // The one fractional value: "1.5" has to be matched as text or as a fraction, since reading it
    // as a whole number would fail.
    QTest::newRow("odd-one-and-a-half") << u"1200,O,5,1.5"_s << 1200 << int(QSerialPort::OddParity)
                                        << 5 << int(QSerialPort::OneAndHalfStop);
    QTest::newRow("mark") << u"9600,M,8,1"_s << 9600 << int(QSerialPort::MarkParity) << 8
                          << int(QSerialPort::OneStop);
    // The parity letter is accepted in lower case too.
    QTest::newRow("space-lower-case") << u"9600,s,6,1"_s << 9600 << int(QSerialPort::SpaceParity)
                                      << 6 << int(QSerialPort::OneStop);
}

void LineSettingsTest::parse()
{
    QFETCH(QString, text);
    QFETCH(int, baud);
    QFETCH(int, parity);
    QFETCH(int, dataBits);
    QFETCH(int, stopBits);

    const kvt::link::LineSettings settings = kvt::link::parseLineSettings(text);
    QCOMPARE(settings.baudRate, baud);
    QCOMPARE(int(settings.parity), parity);
    QCOMPARE(int(settings.dataBits), dataBits);
    QCOMPARE(int(settings.stopBits), stopBits);
}

void LineSettingsTest::malformed_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("why");

    QTest::newRow("empty") << QString() << u"expected baud"_s;
    QTest::newRow("three-fields") << u"9600,N,8"_s << u"expected baud"_s;
    // The trailing comma makes an empty fifth field. The number of fields must be exactly four, so
    // this is refused like the text with three.
    QTest::newRow("five-fields") << u"9600,N,8,1,"_s << u"expected baud"_s;
    QTest::newRow("baud-not-a-number") << u"fast,N,8,1"_s << u"bad baud rate"_s;
    // Zero and negative rates are valid integers, so a check of the number's form alone would let
    // them through.
    QTest::newRow("baud-zero") << u"0,N,8,1"_s << u"bad baud rate"_s;
    QTest::newRow("baud-negative") << u"-9600,N,8,1"_s << u"bad baud rate"_s;
    QTest::newRow("parity-unknown") << u"9600,X,8,1"_s << u"bad parity"_s;
    QTest::newRow("parity-word") << u"9600,None,8,1"_s << u"bad parity"_s;
    // Four and nine lie just outside the accepted range of 5 to 8 data bits.
    QTest::newRow("data-bits-four") << u"9600,N,4,1"_s << u"bad data bits"_s;
    QTest::newRow("data-bits-nine") << u"9600,N,9,1"_s << u"bad data bits"_s;
    QTest::newRow("stop-bits-three") << u"9600,N,8,3"_s << u"bad stop bits"_s;
    QTest::newRow("stop-bits-zero") << u"9600,N,8,0"_s << u"bad stop bits"_s;
}

void LineSettingsTest::malformed()
{
    QFETCH(QString, text);
    QFETCH(QString, why);
    try {
        kvt::link::parseLineSettings(text);
        QFAIL("a malformed settings text was accepted");
    } catch (const kvt::core::PortError &error) {
        // The kind is compared exactly, but the message only for a fragment naming the bad field,
        // so the rest of its wording may change.
        QCOMPARE(error.kind(), kvt::core::PortError::Kind::BadSettings);
        QVERIFY2(error.message().contains(why), qPrintable(error.message()));
    }
}

// The parser needs no application object or event loop.
QTEST_APPLESS_MAIN(LineSettingsTest)
#include "tst_linesettings.moc"
