#include "tests/support/childprocess.h"
#include "tests/support/fakeport.h"
#include "tests/support/privateruntimedir.h"

// Both windows' classes are Form1, declared in a form1.h of their own.
#include "network/form1.h"
#include "single/form1.h"

#include "window/windowfont.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFile>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include <cstdio>

namespace {

constexpr char kLayoutScenario[] = "layout";
// Where Debian's fonts-dejavu-core puts DejaVu Sans.
constexpr char kDejaVuDirectory[] = "/usr/share/fonts/truetype/dejavu";

// QLineEdit keeps this many pixels free on each side of its text (qlineedit_p.h).
constexpr int kLineEditHorizontalMargin = 2;

// Why a control's caption or text does not show whole, or empty when it does. Each check lays
// the text out as the control paints it.
QString overflow(const QRect &needed, const QRect &area)
{
    return area.contains(needed) ? QString()
                                 : QStringLiteral("needs %1x%2 in %3x%4")
                                       .arg(needed.width())
                                       .arg(needed.height())
                                       .arg(area.width())
                                       .arg(area.height());
}

QString labelClip(const QLabel &label)
{
    const QRect area = label.contentsRect();
    const QRect needed = label.fontMetrics().boundingRect(
        area, int(label.alignment()) | Qt::TextWordWrap, label.text());
    return overflow(needed, area);
}

QString buttonClip(const QPushButton &button)
{
    QStyleOptionButton option;
    option.initFrom(&button);
    const QRect area =
        button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button);
    const QRect needed = button.fontMetrics().boundingRect(
        area, Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic, button.text());
    return overflow(needed, area);
}

// A line edit clips its text to its contents rectangle and centres the line in it; a text
// wider than the line scrolls, so its start or its end is hidden.
QString lineEditClip(const QLineEdit &edit)
{
    QStyleOptionFrame option;
    option.initFrom(&edit);
    option.lineWidth = edit.hasFrame()
                           ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit)
                           : 0;
    option.state |= QStyle::State_Sunken;
    const QRect clip = edit.style()
                           ->subElementRect(QStyle::SE_LineEditContents, &option, &edit)
                           .marginsRemoved(edit.textMargins());
    const QFontMetrics metrics = edit.fontMetrics();
    const QRect ink = metrics.boundingRect(edit.text());
    const int lineHeight = qMax(ink.height(), metrics.height());
    const int baseline = clip.y() + (clip.height() - lineHeight + 1) / 2 + metrics.ascent();
    const int width = metrics.horizontalAdvance(edit.text());
    const bool fits = width <= clip.width() - 2 * kLineEditHorizontalMargin &&
                      (edit.text().isEmpty() || (baseline + ink.top() >= clip.top() &&
                                                 baseline + ink.bottom() <= clip.bottom()));
    return fits ? QString()
                : QStringLiteral("needs %1 wide, ink %2 to %3, in %4x%5")
                      .arg(width)
                      .arg(baseline + ink.top())
                      .arg(baseline + ink.bottom())
                      .arg(clip.width())
                      .arg(clip.height());
}

// Where the visible characters of a line end: trailing blanks show nothing.
int inkEnd(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && text[end - 1].isSpace())
        --end;
    return int(end);
}

// The help boxes break lines only at their CR LF: every line of text, its trailing blanks
// aside, must lie inside the viewport. The empty line after the last CR LF shows nothing.
QString multiLineClip(const QPlainTextEdit &box)
{
    const QRect viewport = box.viewport()->rect();
    const qreal margin = box.document()->documentMargin();
    qreal top = margin;
    QStringList clipped;
    for (QTextBlock block = box.document()->begin(); block.isValid(); block = block.next()) {
        // Lays the block out if painting has not done so yet.
        const qreal height = box.document()->documentLayout()->blockBoundingRect(block).height();
        const QTextLayout *layout = block.layout();
        const int end = inkEnd(block.text());
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const qreal bottom = top + line.y() + line.height();
            const qreal right =
                margin + line.cursorToX(qMin(end, line.textStart() + line.textLength()));
            if (end > 0 && (bottom > viewport.height() || right > viewport.width()))
                clipped.append(QStringLiteral("line %1 reaches %2, %3")
                                   .arg(block.blockNumber() + 1)
                                   .arg(right)
                                   .arg(bottom));
        }
        top += height;
    }
    return clipped.isEmpty()
               ? QString()
               : clipped.join(u' ') +
                     QStringLiteral(" of %1x%2").arg(viewport.width()).arg(viewport.height());
}

QString clip(const QWidget &control)
{
    if (const auto *label = qobject_cast<const QLabel *>(&control))
        return labelClip(*label);
    if (const auto *button = qobject_cast<const QPushButton *>(&control))
        return buttonClip(*button);
    if (const auto *edit = qobject_cast<const QLineEdit *>(&control))
        return lineEditClip(*edit);
    return multiLineClip(*qobject_cast<const QPlainTextEdit *>(&control));
}

// In the child: "scale <device pixel ratio>", then for every visible control of both windows
// "<window>/<control> <x> <y> <width> <height> <why its text is clipped, or nothing>".
int printLayouts(int argc, char *argv[])
{
    QApplication app(argc, argv);
    kvt::test::FakePort singlePort;
    kvt::test::FakePort networkPort;
    kvt::single::Form1 single(singlePort);
    kvt::network::Form1 network(networkPort);
    const QList<QPair<const char *, QWidget *>> windows = {{"kvt1", &single}, {"kvtnet", &network}};
    for (const auto &[title, window] : windows) {
        static_cast<kvt::window::ProgramWindow *>(window)->showAsProgramWindow();
        if (!QTest::qWaitForWindowExposed(window))
            return 1;
    }
    QApplication::processEvents();
    std::printf("scale %g\n", single.devicePixelRatioF());
    std::printf("family %s\n", qPrintable(QFontInfo(kvt::window::windowFont()).family()));
    for (const auto &[title, window] : windows) {
        for (const QWidget *control : window->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (!control->isVisibleTo(window) || control->objectName().isEmpty())
                continue;
            const QRect place = control->geometry();
            std::printf("%s/%s %d %d %d %d %s\n", title, qPrintable(control->objectName()),
                        place.x(), place.y(), place.width(), place.height(),
                        qPrintable(clip(*control)));
        }
    }
    return 0;
}

struct Layout {
    QString scale;
    QString family;
    QMap<QString, QRect> places;
    QStringList clipped;
};

// A font configuration that knows the DejaVu fonts alone, as a plain Debian desktop has them,
// with the system's rules (DejaVu Sans is the sans serif): none of the windows' preferred
// families is there.
QString writeFallbackOnlyConfig(const QString &directory)
{
    const QString path = directory + QStringLiteral("/fonts.conf");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(
        QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                       "<fontconfig><dir>%1</dir><cachedir>%2/cache</cachedir>"
                       "<include ignore_missing=\"yes\">/etc/fonts/conf.d</include></fontconfig>\n")
            .arg(QLatin1String(kDejaVuDirectory), directory)
            .toUtf8());
    return path;
}

// The system's own font configuration, every font it knows, with the Liberation faces
// rejected: a desktop without fonts-liberation2, whose sans serif is then whatever else it has
// (the URW fonts that come with Ghostscript, say, as Nimbus Sans).
QString writeLiberationRejectedConfig(const QString &directory)
{
    const QString path = directory + QStringLiteral("/no-liberation.conf");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(
        QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                       "<fontconfig><include>/etc/fonts/fonts.conf</include>"
                       "<cachedir>%1/cache</cachedir><selectfont><rejectfont>"
                       "<glob>*Liberation*</glob><glob>*liberation*</glob>"
                       "</rejectfont></selectfont></fontconfig>\n")
            .arg(directory)
            .toUtf8());
    return path;
}

Layout layoutAt(const QString &scale, const QString &fontConfig = {})
{
    QList<QPair<QString, QString>> environment{{"QT_SCALE_FACTOR", scale}};
    if (!fontConfig.isEmpty())
        environment.append({"FONTCONFIG_FILE", fontConfig});
    const kvt::test::ChildResult child = kvt::test::runChild(kLayoutScenario, environment);
    Layout layout;
    for (const QString &line : child.out.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(u' ');
        if (fields.constFirst() == u"scale") {
            layout.scale = fields.value(1);
            continue;
        }
        if (fields.constFirst() == u"family") {
            layout.family = fields.sliced(1).join(u' ');
            continue;
        }
        layout.places.insert(fields[0], QRect(fields[1].toInt(), fields[2].toInt(),
                                              fields[3].toInt(), fields[4].toInt()));
        const QString why = fields.mid(5).join(u' ').trimmed();
        if (!why.isEmpty())
            layout.clipped.append(fields[0] + QStringLiteral(": ") + why);
    }
    if (child.exitCode != 0 || layout.places.isEmpty())
        qWarning("the child at scale %s failed: %s", qPrintable(scale), qPrintable(child.err));
    return layout;
}

} // namespace

// Both windows at the scale factors of high-DPI screens, each in a child process that sets
// QT_SCALE_FACTOR before its QApplication: every control keeps the place it has at scale 1,
// measured in device-independent pixels, and shows its caption or starting text whole. The
// same holds on a machine that has none of the fonts the windows prefer.
class HighDpiTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void scaled_data();
    void scaled();

private:
    kvt::test::PrivateRuntimeDir m_runtime;
    QTemporaryDir m_fonts;
    QString m_fallbackOnly;
    QString m_liberationRejected;
    Layout m_unscaled;
};

void HighDpiTest::initTestCase()
{
    m_unscaled = layoutAt(QStringLiteral("1"));
    QCOMPARE(m_unscaled.scale, QStringLiteral("1"));
    // Both windows, buttons, labels and boxes all counted.
    QVERIFY2(m_unscaled.places.size() >= 60, qPrintable(QString::number(m_unscaled.places.size())));
    QVERIFY2(QFile::exists(QLatin1String(kDejaVuDirectory) + QStringLiteral("/DejaVuSans.ttf")),
             "DejaVu Sans is missing: apt-get install fonts-dejavu-core");
    m_fallbackOnly = writeFallbackOnlyConfig(m_fonts.path());
    QVERIFY(!m_fallbackOnly.isEmpty());
    m_liberationRejected = writeLiberationRejectedConfig(m_fonts.path());
    QVERIFY(!m_liberationRejected.isEmpty());
}

void HighDpiTest::scaled_data()
{
    QTest::addColumn<QString>("scale");
    QTest::addColumn<QString>("fonts"); // "", "dejavu-only" or "no-liberation"

    QTest::newRow("unscaled") << "1" << QString();
    QTest::newRow("one-and-a-half") << "1.5" << QString();
    QTest::newRow("double") << "2" << QString();
    QTest::newRow("no-preferred-font") << "1"
                                       << "dejavu-only";
    QTest::newRow("no-preferred-font-double") << "2"
                                              << "dejavu-only";
    QTest::newRow("system-fonts-without-liberation") << "1"
                                                     << "no-liberation";
    QTest::newRow("system-fonts-without-liberation-double") << "2"
                                                            << "no-liberation";
}

void HighDpiTest::scaled()
{
    QFETCH(QString, scale);
    QFETCH(QString, fonts);

    const QString config = fonts == u"dejavu-only"     ? m_fallbackOnly
                           : fonts == u"no-liberation" ? m_liberationRejected
                                                       : QString();
    const Layout layout = scale == u"1" && fonts.isEmpty() ? m_unscaled : layoutAt(scale, config);
    QCOMPARE(layout.scale, scale);
    if (fonts == u"dejavu-only")
        QCOMPARE(layout.family, QStringLiteral("DejaVu Sans"));
    if (fonts == u"no-liberation")
        QVERIFY2(!layout.family.contains(QStringLiteral("Liberation")), qPrintable(layout.family));
    QVERIFY2(layout.clipped.isEmpty(), qPrintable(layout.clipped.join(u'\n')));
    QCOMPARE(layout.places.keys(), m_unscaled.places.keys());
    for (auto control = layout.places.cbegin(); control != layout.places.cend(); ++control)
        QVERIFY2(control.value() == m_unscaled.places.value(control.key()),
                 qPrintable(control.key()));
}

int main(int argc, char *argv[])
{
    return kvt::test::testMain<QApplication, HighDpiTest>(argc, argv,
                                                          {{kLayoutScenario, printLayouts}});
}

#include "tst_highdpi.moc"
