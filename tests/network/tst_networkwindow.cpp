/*
 * Opens one window on a fake port and checks how it looks and reads before a user has done
 * anything, then what a single click paints. The form and port are made once and shared by all the
 * cases, which find the controls by object name. State therefore carries over from case to case,
 * and Qt Test runs them in the order of their declaration. The cases with a data function run once
 * per row, against that same window.
 */
#include "network/form1.h"
#include "tests/network/paintlog.h"
#include "tests/support/fakeport.h"
#include "tests/support/formcontrols.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <limits>

using kvt::test::box;
using kvt::test::button;

// The window as it opens: captions and starting texts, the flag toggle's colour, the hidden
// current unit box, the keyboard order and the names screen readers announce.
class NetworkWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void freshWindow();
    void startingTexts_data();
    void startingTexts();
    void captionsFit();
    void tabOrder();
    void accessibleNames_data();
    void accessibleNames();
    // Keep this case after startingTexts: its click leaves "001" in Text8, while startingTexts
    // expects "000" there.
    void channelShownDuringHold();

private:
    // Owned by the test object as its parent, so it outlives the form, which cleanupTestCase
    // deletes by hand.
    kvt::test::FakePort *m_port = nullptr;
    kvt::network::Form1 *m_form = nullptr;
};

void NetworkWindowTest::initTestCase()
{
    m_port = new kvt::test::FakePort(this);
    m_form = new kvt::network::Form1(*m_port);
    m_form->showAsProgramWindow();
    // A failure here makes Qt Test skip the cases, so they can count on a window that is on
    // screen.
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
}

void NetworkWindowTest::cleanupTestCase()
{
    delete m_form;
}

void NetworkWindowTest::freshWindow()
{
    QCOMPARE(m_form->windowTitle(), QStringLiteral("Serial KTV Unit Network Test Program"));
    // The state is a set of flags, so only the maximized bit is tested and others may be set
    // beside it.
    QVERIFY(m_form->windowState() & Qt::WindowMaximized);
    // A maximized window's own size depends on the screen, so the size it would restore to is
    // compared. At 15 twips to the pixel, 4680 / 15 = 312 and 3195 / 15 = 213.
    QCOMPARE(m_form->normalGeometry().size(), QSize(312, 213)); // 4680 x 3195 twips
    QCOMPARE(box(*m_form, "Text3")->text(), QString());
    QVERIFY(m_port->log().isEmpty()); // the port waits for the first command
    // This says something only because the window is shown: children of an unshown window all
    // report themselves invisible.
    QVERIFY(!box(*m_form, "Text6")->isVisible());
    QCOMPARE(button(*m_form, "Command4")->palette().color(QPalette::Button), QColor(192, 192, 192));
    // QLineEdit stops at 32767 characters by default, so this holds only if the form has raised
    // the limit on each box.
    for (const QLineEdit *box : m_form->findChildren<QLineEdit *>())
        QCOMPARE(box->maxLength(), std::numeric_limits<int>::max());
}

void NetworkWindowTest::startingTexts_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("text");

    QTest::newRow("return-count") << "Command1"
                                  << "Return Count";
    QTest::newRow("calibrate") << "Command2"
                               << "Calibrate";
    QTest::newRow("reset-count") << "Command3"
                                 << "Reset Count";
    QTest::newRow("auto-scan-keeps-trailing-blank") << "Command4"
                                                    << "Auto Scan ";
    QTest::newRow("exit") << "Command5"
                          << "Exit";
    QTest::newRow("clear-data") << "Command6"
                                << "Clear Data";
    QTest::newRow("flag-off") << "Text1"
                              << "Off";
    QTest::newRow("command-string-empty") << "Text2"
                                          << "";
    QTest::newRow("returned-data-empty") << "Text3"
                                         << "";
    QTest::newRow("port-three") << "Text4"
                                << "3";
    QTest::newRow("one-unit") << "Text5"
                              << "1";
    QTest::newRow("current-unit-one") << "Text6"
                                      << "1";
    QTest::newRow("service-unit-one") << "Text7"
                                      << "1";
    QTest::newRow("all-channels") << "Text8"
                                  << "000";
}

void NetworkWindowTest::startingTexts()
{
    QFETCH(QString, control);
    QFETCH(QString, text);

    const QWidget *widget = m_form->findChild<QWidget *>(control);
    QVERIFY(widget != nullptr);
    // Rows may name only buttons and line edits, since whatever is not a button is read as a line
    // edit.
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        QCOMPARE(button->text(), text);
    else
        QCOMPARE(qobject_cast<const QLineEdit *>(widget)->text(), text);
}

// No caption is cut off by the box the layout gives it: labels wrap within their width.
void NetworkWindowTest::captionsFit()
{
    for (const QLabel *label : m_form->findChildren<QLabel *>()) {
        // The height of 1000 leaves room for wrapping, so the result tells how tall the text grows
        // at the label's width. The width is checked too, because a single word wider than the
        // label cannot wrap.
        const QRect needed = label->fontMetrics().boundingRect(
            QRect(QPoint(), QSize(label->width(), 1000)), Qt::TextWordWrap, label->text());
        QVERIFY2(needed.width() <= label->width() && needed.height() <= label->height(),
                 qPrintable(label->objectName()));
    }
    // Button text stays on one line and must leave more than 8 pixels over: on a button 100 wide
    // it may take at most 91.
    for (const QAbstractButton *button : m_form->findChildren<QAbstractButton *>())
        QVERIFY2(button->fontMetrics().horizontalAdvance(button->text()) < button->width() - 8,
                 qPrintable(button->objectName()));
}

// Focus starts on Return Count; Tab skips the labels and the hidden box and wraps round.
void NetworkWindowTest::tabOrder()
{
    // There is no focus widget to ask for until the window is active.
    QVERIFY(QTest::qWaitForWindowActive(m_form));
    QCOMPARE(QApplication::focusWidget(), button(*m_form, "Command1"));

    // Focus is already on Command1, so the list starts with the next stop and its thirteenth Tab
    // comes back to Command1.
    const QStringList order = {"Command2", "Command3", "Command4", "Command5", "Text1",
                               "Text2",    "Text3",    "Text4",    "Command6", "Text5",
                               "Text7",    "Text8",    "Command1"};
    QStringList visited;
    for (qsizetype i = 0; i < order.size(); ++i) {
        // Each key goes to the widget that has focus now, so every step starts where the last one
        // ended.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(visited, order);
}

void NetworkWindowTest::accessibleNames_data()
{
    QTest::addColumn<QString>("boxName");
    QTest::addColumn<QString>("name");

    QTest::newRow("command-string") << "Text2"
                                    << "Command String";
    QTest::newRow("returned-data") << "Text3"
                                   << "Returned Data";
    QTest::newRow("port") << "Text4"
                          << "Comm Port";
    QTest::newRow("units") << "Text5"
                           << "Number of Units on Network";
    QTest::newRow("service-unit") << "Text7"
                                  << "Reset and Cal Unit Number";
    QTest::newRow("channel") << "Text8"
                             << "Reset Channel";
    QTest::newRow("flag-named-by-its-toggle") << "Text1"
                                              << "Auto Scan";
}

void NetworkWindowTest::accessibleNames()
{
    QFETCH(QString, boxName);
    QFETCH(QString, name);

    QCOMPARE(box(*m_form, qPrintable(boxName))->accessibleName(), name);
}

// A click on the channel selector box paints the new channel before its half-second hold, in
// which the window processes no events.
void NetworkWindowTest::channelShownDuringHold()
{
    QLineEdit *channel = box(*m_form, "Text8");
    // Must exist before the click to record the paints made during it.
    const kvt::test::PaintLog screen({channel});
    kvt::test::click(channel);
    QCOMPARE(channel->text(), QStringLiteral("001"));
    // The test runs no event loop between the click and this line, so a repaint merely left
    // pending would not be in the log. With an empty log the index is -1, and value() gives an
    // empty string that fails the comparison.
    QCOMPARE(screen.entries().value(screen.entries().size() - 1),
             kvt::test::PaintLog::painted("Text8", "001"));
}

QTEST_MAIN(NetworkWindowTest)
#include "tst_networkwindow.moc"
