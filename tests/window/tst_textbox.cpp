#include "window/textbox.h"

#include <QApplication>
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
        QTest::mouseRelease(&box, Qt::LeftButton, {}, inside);
        break;
    case Action::RightClick:
        QTest::mouseClick(&box, Qt::RightButton, {}, inside);
        break;
    case Action::PressInsideReleaseOutside:
        QTest::mousePress(&box, Qt::LeftButton, {}, inside);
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

    kvt::TextBox box(QStringLiteral("000"));
    box.resize(40, 20);
    box.show();
    QSignalSpy clicked(&box, &kvt::TextBox::clicked);

    perform(box, action);
    QCOMPARE(clicked.count(), clicks);

    // The click after a double click counts again.
    QTest::mouseClick(&box, Qt::LeftButton, {}, box.rect().center());
    QCOMPARE(clicked.count(), clicks + 1);
}

void TextBoxTest::keepsLongText()
{
    const QString text(100000, u'7');
    kvt::TextBox box(text);
    QCOMPARE(box.text(), text);
    box.setText(text + text);
    QCOMPARE(box.text().size(), 2 * text.size());
}

QTEST_MAIN(TextBoxTest)
#include "tst_textbox.moc"
