#include "window/windowfont.h"

#include <QApplication>
#include <QFontInfo>
#include <QLineEdit>
#include <QTest>

// Which family the windows' font is drawn in, and that building a window in it leaves the
// application's own font as it was.
class WindowFontTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void family_data();
    void family();
    void fallbackScale_data();
    void fallbackScale();
    void defaultPutBack();
};

void WindowFontTest::family_data()
{
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<QString>("family");

    QTest::newRow("the original") << QStringList{"Arial", "MS Sans Serif"} << "MS Sans Serif";
    QTest::newRow("preference, not list order")
        << QStringList{"Arial", "Microsoft Sans Serif"} << "Microsoft Sans Serif";
    QTest::newRow("Linux") << QStringList{"DejaVu Sans", "Liberation Sans", "Liberation Mono"}
                           << "Liberation Sans";
    QTest::newRow("several foundries")
        << QStringList{"Liberation Sans [1ASC]", "Liberation Sans [GOOG]"} << "Liberation Sans";
    QTest::newRow("case") << QStringList{"liberation sans"} << "Liberation Sans";
    QTest::newRow("a longer name is another family")
        << QStringList{"Arial Black", "Arial Narrow", "Liberation Sans Narrow"} << QString();
    QTest::newRow("none") << QStringList{"DejaVu Sans"} << QString();
    QTest::newRow("empty") << QStringList{} << QString();
}

void WindowFontTest::family()
{
    QFETCH(QStringList, installed);
    QFETCH(QString, family);
    QCOMPARE(kvt::font::msSansSerifFamily(installed), family);
}

void WindowFontTest::fallbackScale_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<qreal>("least");
    QTest::addColumn<qreal>("most");

    // The stand-in is what the layout was made for: it is drawn at its size.
    QTest::newRow("stand-in") << "Liberation Sans" << 0.999 << 1.0;
    // A plain Debian desktop's sans serif is about 14 % wider.
    QTest::newRow("wider-sans") << "DejaVu Sans" << 0.8 << 0.9;
    // The URW sans serif that comes with Ghostscript is named as an Arial stand-in, but runs wider
    // and draws its lines further apart.
    QTest::newRow("urw-sans") << "Nimbus Sans" << 0.8 << 0.98;
}

void WindowFontTest::fallbackScale()
{
    QFETCH(QString, family);
    QFETCH(qreal, least);
    QFETCH(qreal, most);

    const QFont font(family);
    // Installed by scripts/setup.sh; "Nimbus Sans [urw]" where two foundries make one family.
    QVERIFY2(QFontInfo(font).family().startsWith(family), qPrintable(QFontInfo(font).family()));
    const qreal scale = kvt::font::fallbackScale(font);
    QVERIFY2(least <= scale && scale <= most, qPrintable(QString::number(scale)));
}

void WindowFontTest::defaultPutBack()
{
    const QFont platform = QApplication::font();
    QFont inside;
    {
        const kvt::window::WindowFontAsDefault scope;
        inside = QApplication::font();
        QLineEdit box(QStringLiteral("0000"));
        QCOMPARE(box.font(), kvt::window::windowFont());
    }
    QCOMPARE(inside, kvt::window::windowFont());
    QCOMPARE(QApplication::font(), platform);
    // Message boxes and tooltips made later speak the platform's font again.
    QCOMPARE(QLineEdit().font(), platform);
}

QTEST_MAIN(WindowFontTest)
#include "tst_windowfont.moc"
