/*
 * Exercises one text box from two sides: what the user does to it and what the program sets. Mouse
 * actions are named by an enum, played by perform() and judged by the number of clicked() signals.
 * Edits arrive by clipboard paste or by an input method's commit and are compared with the text
 * that should remain. Two plain tests then set text through the constructor and setText(), where
 * neither length nor control characters may change it.
 */
#include "window/textbox.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QSignalSpy>
#include <QTest>

// The box a window's click handler hangs on: how many clicks a user's mouse actions make, and
// that it keeps text of any length.
class TextBoxTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void clicksCounted_data();
    void clicksCounted();
    void keepsLongText();
    void userEditKeepsOneLine_data();
    void userEditKeepsOneLine();
    void programTextStaysExact();
};

namespace {

enum class Action { Click, DoubleClick, RightClick, PressInsideReleaseOutside };

void perform(QWidget &box, Action action)
{
    const QPoint inside = box.rect().center();
    switch (action) {
    case Action::Click:
        QTest::mouseClick(&box, Qt::LeftButton, {}, inside);
        break;
    case Action::DoubleClick: // as a window system delivers it: the second press is the double
                              // click
        QTest::mouseClick(&box, Qt::LeftButton, {}, inside);
        QTest::mouseDClick(&box, Qt::LeftButton, {}, inside);
        // Ends the second press, so that the box has seen two complete press and release pairs
        // when the clicks are counted.
        QTest::mouseRelease(&box, Qt::LeftButton, {}, inside);
        break;
    case Action::RightClick:
        QTest::mouseClick(&box, Qt::RightButton, {}, inside);
        break;
    case Action::PressInsideReleaseOutside:
        QTest::mousePress(&box, Qt::LeftButton, {}, inside);
        // The box's own coordinates start at (0, 0), so (-5, -5) lies just beyond its top left
        // corner.
        QTest::mouseRelease(&box, Qt::LeftButton, {}, QPoint(-5, -5));
        break;
    }
}

} // namespace

void TextBoxTest::clicksCounted_data()
{
    QTest::addColumn<Action>("action");
    QTest::addColumn<int>("clicks");

    QTest::newRow("single-click") << Action::Click << 1;
    QTest::newRow("double-click-is-one-click") << Action::DoubleClick << 1;
    QTest::newRow("right-button-is-no-click") << Action::RightClick << 0;
    QTest::newRow("released-outside-is-no-click") << Action::PressInsideReleaseOutside << 0;
}

void TextBoxTest::clicksCounted()
{
    QFETCH(Action, action);
    QFETCH(int, clicks);

    kvt::window::TextBox box(QStringLiteral("000"));
    box.resize(40, 20);
    box.show();
    QSignalSpy clicked(&box, &kvt::window::TextBox::clicked);

    perform(box, action);
    QCOMPARE(clicked.count(), clicks);

    // The click after a double click counts again.
    QTest::mouseClick(&box, Qt::LeftButton, {}, box.rect().center());
    // Shows that no action leaves state behind that swallows the next click: after a double click
    // the total goes from 1 to 2, after a right click from 0 to 1.
    QCOMPARE(clicked.count(), clicks + 1);
}

void TextBoxTest::keepsLongText()
{
    // Well past 32767 characters, the length at which a QLineEdit cuts its text by default.
    const QString text(100000, u'7');
    kvt::window::TextBox box(text);
    QCOMPARE(box.text(), text);
    box.setText(text + text);
    QCOMPARE(box.text().size(), 2 * text.size());
}

enum class Route { Paste, InputMethod };

void TextBoxTest::userEditKeepsOneLine_data()
{
    QTest::addColumn<Route>("route");
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("cursor"); // -1: the whole text selected
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("after");

    const QString frame = QStringLiteral("\x02(P12/01T001/06)\r\n");
    // The pasted text holds two line ends and an STX. The cut at the first line end leaves 003, so
    // nothing of the frame gets in.
    QTest::newRow("paste-line-end-then-a-frame")
        << Route::Paste << "000" << -1 << QStringLiteral("003\r\n") + frame << "003";
    QTest::newRow("paste-spreadsheet-cell") << Route::Paste << "000" << -1 << "003\r\n"
                                            << "003";
    QTest::newRow("paste-lone-lf") << Route::Paste << "000" << -1 << "00\n3"
                                   << "00";
    QTest::newRow("paste-lone-cr") << Route::Paste << "000" << -1 << "00\r3"
                                   << "00";
    // The literal is split because a hex escape takes in all the hex digits that follow: written
    // in one piece, \x0203 would be a single character.
    QTest::newRow("paste-stx-dropped") << Route::Paste << "000" << -1
                                       << "0\x02"
                                          "03"
                                       << "003";
    // The cut applies to the pasted text, not to the box: x goes in at position 2 and the old tail
    // 34 stays behind it.
    QTest::newRow("paste-into-the-middle") << Route::Paste << "1234" << 2 << "x\ny"
                                           << "12x34";
    // Spaces, tabs, ETX (\x03) and non-ASCII letters must pass unchanged, so a filter that dropped
    // all control characters would fail here.
    QTest::newRow("paste-everything-else-kept")
        << Route::Paste << "" << 0 << QStringLiteral("0 3\t\x03\u00e9")
        << QStringLiteral("0 3\t\x03\u00e9");
    QTest::newRow("composed-line-end") << Route::InputMethod << "1" << 1 << "2\r\n3"
                                       << "12";
}

// What a user pastes or composes into a box keeps its text before the first line end, and no
// STX: no frame delimiter can reach a frame from a box.
void TextBoxTest::userEditKeepsOneLine()
{
    QFETCH(Route, route);
    QFETCH(QString, before);
    QFETCH(int, cursor);
    QFETCH(QString, input);
    QFETCH(QString, after);

    kvt::window::TextBox box(before);
    box.show();
    box.setFocus();
    // With the whole text selected, the input replaces it: 000 becomes 003 and not 000003.
    if (cursor < 0)
        box.selectAll();
    else
        box.setCursorPosition(cursor);
    if (route == Route::Paste) {
        QGuiApplication::clipboard()->setText(input);
        QTest::keySequence(&box, QKeySequence::Paste);
    } else {
        // A commit string reaches the box as an event of its own, without the clipboard or a key
        // press, so a filter on paste alone would miss it.
        QInputMethodEvent composed;
        composed.setCommitString(input);
        QApplication::sendEvent(&box, &composed);
    }
    QCOMPARE(box.text(), after);
}

// The windows show frames and replies in boxes, delimiters and all.
void TextBoxTest::programTextStaysExact()
{
    // The same kinds of characters that a paste loses, STX and line ends, must survive here, both
    // through the constructor and through setText().
    const QString frame = QStringLiteral("\x02(P12/01C001/06)\r\n");
    kvt::window::TextBox box(frame);
    QCOMPARE(box.text(), frame);
    box.setText(frame + frame);
    QCOMPARE(box.text(), frame + frame);
}

QTEST_MAIN(TextBoxTest)
#include "tst_textbox.moc"
