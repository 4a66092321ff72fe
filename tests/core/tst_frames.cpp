/*
 * Pins the frames sent to a unit and the notation in which bytes and typed texts are shown. A body
 * made for one command goes through BuildFrame, which gives the frame as text, and lineBytes turns
 * that text into one byte for each character. frameUnit goes the opposite way and takes the unit
 * out of a finished frame, or gives an empty text when the bytes are not a whole command.
 * visibleBytes and visibleText serve display and do not change what is sent.
 */
#include "core/frames.h"

#include <QTest>

using namespace Qt::StringLiterals;

class FramesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void frameBytes_data();
    void frameBytes();
    void lineTextIsOneBytePerCharacter();
    void frameUnit_data();
    void frameUnit();
    void visibleBytes_data();
    void visibleBytes();
    void visibleText_data();
    void visibleText();
};

void FramesTest::frameUnit_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QString>("unit");

    // The frames come from the builders themselves, so these rows check that frameUnit gets back
    // the unit that was put in.
    const auto frame = [](const QString &body) {
        return kvt::core::lineBytes(kvt::core::BuildFrame(body));
    };
    QTest::newRow("return-count") << frame(kvt::core::returnCountBody(u"1"_s)) << u"1"_s;
    QTest::newRow("return-count-unit-10") << frame(kvt::core::returnCountBody(u"10"_s)) << u"10"_s;
    QTest::newRow("calibrate") << frame(kvt::core::calibrateBody(u"2"_s)) << u"2"_s;
    QTest::newRow("reset-one-channel") << frame(kvt::core::resetBody(u"7"_s, u"003"_s)) << u"7"_s;
    QTest::newRow("reset-all") << frame(kvt::core::resetBody(u"999"_s, u"000"_s)) << u"999"_s;
    // The address is a fixed 0 followed by the unit as typed. Only that one 0 is taken off again,
    // so 02 comes back as 02 and not as 2.
    QTest::newRow("typed-unit-kept") << frame(kvt::core::returnCountBody(u"02"_s)) << u"02"_s;
    // This answer starts just as a return-count command to unit 1 does, up to the C, so the start
    // alone cannot tell the two apart.
    QTest::newRow("an-answer-is-no-command")
        << QByteArray("\x02(P12/01C1348,1459,2058,1681,1792,1903,2014,2125,A00000000/06)\r\n")
        << QString();
    // The whole frame has to match: a missing line end is refused, and so is a byte in front of
    // the frame.
    QTest::newRow("no-line-end") << QByteArray("\x02(P12/01C001/06)") << QString();
    QTest::newRow("stray-byte-in-front") << QByteArray("\xff\x02(P12/01C001/06)\r\n") << QString();
    QTest::newRow("empty") << QByteArray() << QString();
}

void FramesTest::frameUnit()
{
    QFETCH(QByteArray, frame);
    QFETCH(QString, unit);
    QCOMPARE(kvt::core::frameUnit(frame), unit);
}

void FramesTest::frameBytes_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QByteArray>("expected");

    // fromHex skips the blanks, which only separate the bytes for the reader.
    const auto hex = [](const char *text) {
        return QByteArray::fromHex(text);
    };
    QTest::newRow("kvt1-return-count")
        << kvt::core::returnCountBody(u"1"_s)
        << hex("02 28 50 31 32 2F 30 31 43 30 30 31 2F 30 36 29 0D 0A");
    QTest::newRow("kvt1-calibrate") << kvt::core::calibrateBody(u"1"_s)
                                    << hex("02 28 50 31 32 2F 30 31 54 30 30 31 2F 30 36 29 0D 0A");
    QTest::newRow("kvt1-reset-all-channels")
        << kvt::core::resetBody(u"1"_s, u"000"_s)
        << hex("02 28 50 31 32 2F 30 31 52 30 30 30 2F 30 36 29 0D 0A");
    // The address grows with the unit and is not cut or padded, so this frame has 19 bytes where
    // that of unit 1 has 18.
    QTest::newRow("unit-10-three-character-address")
        << kvt::core::returnCountBody(u"10"_s)
        << hex("02 28 50 31 32 2F 30 31 30 43 30 30 31 2F 30 36 29 0D 0A");
    // An empty unit is not refused at this level; the address is then just the fixed 0.
    QTest::newRow("empty-unit-bare-zero-address")
        << kvt::core::returnCountBody(QString())
        << hex("02 28 50 31 32 2F 30 43 30 30 31 2F 30 36 29 0D 0A");
    // The channel text is not brought to three characters, so a text such as 0010 reaches the line
    // in full.
    QTest::newRow("channel-text-copied-unchanged")
        << kvt::core::resetBody(u"1"_s, u"0010"_s) << QByteArray("\x02(P12/01R0010/06)\r\n");
    QTest::newRow("empty-channel-text")
        << kvt::core::resetBody(u"1"_s, QString()) << QByteArray("\x02(P12/01R/06)\r\n");
    QTest::newRow("typed-unit-not-trimmed")
        << kvt::core::calibrateBody(u" 2 "_s) << QByteArray("\x02(P12/0 2 T001/06)\r\n");
    // The character goes out as the single byte E9 and not as the two bytes it has in UTF-8.
    QTest::newRow("latin1-character-is-one-byte")
        << kvt::core::resetBody(u"1"_s, u"\u00e9"_s) << QByteArray("\x02(P12/01R\xe9/06)\r\n");
    QTest::newRow("non-latin1-character-becomes-question-mark")
        << kvt::core::resetBody(u"1"_s, u"\u20ac"_s) << QByteArray("\x02(P12/01R?/06)\r\n");
}

void FramesTest::frameBytes()
{
    QFETCH(QString, body);
    QFETCH(QByteArray, expected);
    QCOMPARE(kvt::core::lineBytes(kvt::core::BuildFrame(body)), expected);
}

void FramesTest::lineTextIsOneBytePerCharacter()
{
    // All 256 values must come back unchanged, 0 and the upper half included. Read as UTF-8, many
    // of them would be replaced or joined.
    QByteArray every;
    for (int byte = 0; byte < 256; ++byte)
        every.append(char(byte));
    const QString text = kvt::core::lineText(every);
    QCOMPARE(text.size(), 256);
    // The code of the character equals the value of the byte, which is what makes the way back
    // exact.
    QCOMPARE(text.at(0xe9), QChar(0xe9));
    QCOMPARE(kvt::core::lineBytes(text), every);
}

void FramesTest::visibleBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");

    // STX, CR and LF are shown by name; the other unprintable bytes in these rows appear as two
    // upper-case hexadecimal digits.
    QTest::newRow("frame") << QByteArray("\x02(P12/01C001/06)\r\n")
                           << u"<STX>(P12/01C001/06)<CR><LF>"_s;
    QTest::newRow("escape-and-high-bytes") << QByteArray("a\x1b\xff\x7f") << u"a<1B><FF><7F>"_s;
    // Length and fill value are given because a QByteArray made from the literal "\0" would stop
    // at the NUL and be empty.
    QTest::newRow("nul-byte") << QByteArray(1, '\0') << u"<00>"_s;
    QTest::newRow("empty") << QByteArray() << QString();
}

void FramesTest::visibleBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    QCOMPARE(kvt::core::visibleBytes(bytes), expected);
}

// A message shows typed text as typed, beyond Latin-1 too; only control characters, C1 among
// them, are named, in the notation of the bytes.
void FramesTest::visibleText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("pasted-line-end") << u"12\r\n"_s << u"12<CR><LF>"_s;
    QTest::newRow("stx-escape-delete") << u"\x02\x1b\x7f"_s << u"<STX><1B><7F>"_s;
    QTest::newRow("c1-control") << QString(QChar(0x85)) << u"<85>"_s;
    QTest::newRow("beyond-latin1-as-typed") << u"é€ 3"_s << u"é€ 3"_s;
    QTest::newRow("empty") << QString() << QString();
}

void FramesTest::visibleText()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(kvt::core::visibleText(text), expected);
}

QTEST_APPLESS_MAIN(FramesTest)
#include "tst_frames.moc"
