/*
 * Sends key events to widgets and counts the clicked() signals that result. A table of keys runs
 * through one test that looks at the button twice: after the press, when it may be down but has
 * not clicked, and after the release, when the count must match the row. Two more tests cover
 * Enter away from a button: typed in a box beside one, and the default flags in both forms.
 */
#include "network/form1.h"
#include "single/form1.h"
#include "tests/support/fakeport.h"
#include "window/newcontrols.h"
#include "window/textbox.h"

#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

// The keys that click a focused button, and that no button of either window is a default
// button that Enter elsewhere would click.
class ButtonKeysTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void keysOnAFocusedButton_data();
    void keysOnAFocusedButton();
    void enterInABoxClicksNothing();
    void noDefaultButtonInTheWindows();
};

void ButtonKeysTest::keysOnAFocusedButton_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("autoRepeat");
    QTest::addColumn<int>("clicks");

    QTest::newRow("space") << int(Qt::Key_Space) << int(Qt::NoModifier) << false << 1;
    QTest::newRow("enter") << int(Qt::Key_Return) << int(Qt::NoModifier) << false << 1;
    QTest::newRow("keypad-enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << false << 1;
    // A held key repeats its press; only the release clicks, once.
    QTest::newRow("enter-held") << int(Qt::Key_Return) << int(Qt::NoModifier) << true << 1;
    // A row with 0 clicks also demands that the button stays up on the press, as the test compares
    // isDown() with clicks > 0.
    QTest::newRow("ctrl-enter") << int(Qt::Key_Return) << int(Qt::ControlModifier) << false << 0;
    QTest::newRow("letter") << int(Qt::Key_A) << int(Qt::NoModifier) << false << 0;
}

void ButtonKeysTest::keysOnAFocusedButton()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, autoRepeat);
    QFETCH(int, clicks);

    QWidget window;
    QPushButton *button = kvt::window::newButton(QStringLiteral("Return Count"), &window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    button->setFocus();
    QSignalSpy clicked(button, &QPushButton::clicked);

    const auto mods = Qt::KeyboardModifiers(modifiers);
    QTest::sendKeyEvent(QTest::Press, button, Qt::Key(key), QString(), mods);
    if (autoRepeat) {
        // sendKeyEvent has no parameter for auto-repeat, so this press is built by hand with the
        // flag true. In the enter-held row the count reads 0 after press and repeat, then 1 after
        // the release.
        QKeyEvent repeat(QEvent::KeyPress, key, mods, QString(), true);
        QApplication::sendEvent(button, &repeat);
    }
    QCOMPARE(button->isDown(), clicks > 0);
    QCOMPARE(clicked.count(), 0); // the click comes with the release, as Space's does
    QTest::sendKeyEvent(QTest::Release, button, Qt::Key(key), QString(), mods);
    QCOMPARE(clicked.count(), clicks);
}

void ButtonKeysTest::enterInABoxClicksNothing()
{
    QWidget window;
    QPushButton *button = kvt::window::newButton(QStringLiteral("Exit"), &window);
    kvt::window::TextBox *box = kvt::window::newBox(QStringLiteral("2"), &window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    box->setFocus();
    QSignalSpy clicked(button, &QPushButton::clicked);
    QTest::keyClick(box, Qt::Key_Return);
    QTest::keyClick(box, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(clicked.count(), 0);
}

void ButtonKeysTest::noDefaultButtonInTheWindows()
{
    kvt::test::FakePort port;
    kvt::single::Form1 single(port);
    kvt::network::Form1 network(port);
    for (QWidget *window : {static_cast<QWidget *>(&single), static_cast<QWidget *>(&network)}) {
        const QList<QPushButton *> buttons = window->findChildren<QPushButton *>();
        // An empty list would skip the loop below and pass without looking at a button.
        QVERIFY(!buttons.isEmpty());
        for (const QPushButton *button : buttons) {
            // autoDefault() counts too: a QPushButton inside a QDialog has it on by default, and
            // it lets the button become the default one when focused.
            QVERIFY2(!button->isDefault() && !button->autoDefault(),
                     qPrintable(button->objectName()));
        }
    }
}

QTEST_MAIN(ButtonKeysTest)
#include "tst_buttonkeys.moc"
