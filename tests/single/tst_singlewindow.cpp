/*
 * Checks the freshly opened window against one table of expected controls, so a planned change of
 * layout is entered in windowTable() and reaches several tests at once. initTestCase() builds a
 * single Form1 on a FakePort and the test functions share it. They only look at it, apart from
 * tabOrder(), which moves the focus once around and ends where it began. The data functions
 * convert the expected places from twips to pixels, and their test functions run once for each
 * row.
 */
#include "single/form1.h"
#include "single/multilinebox.h"
#include "tests/support/fakeport.h"
#include "tests/support/formcontrols.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <limits>

using kvt::test::box;
using kvt::test::find;

namespace {

// Passes through the test data as an int and is cast back in controls(), where it selects the
// checks.
enum class Kind { Button, Label, Box, MultiLine };

// One row of the window's table: kind, caption or text, place and size in twips, tab index,
// and the colours a control stores (invalid where it keeps the toolkit's).
struct ControlRow {
    // Both the object name to search for and the name of the test row. The pointer is borrowed, so
    // it must point to a literal or to other static storage.
    const char *name;
    Kind kind;
    QString text;
    int left, top, width, height;
    // Labels take numbers too, so the indexes of the controls that accept focus have gaps; only
    // their order is tested.
    int tab;
    QColor back;
    QColor textColour;
};

const QColor kGreen(0, 255, 0);
const QColor kRed(255, 0, 0);
const QColor kLightGrey(192, 192, 192);

// Compared exactly, so the blanks before the line ends and the closing CR LF are part of the
// expectation.
const QString kIdHelp = QStringLiteral("Please ensure the I.D. \r\n"
                                       "setting in the KVT unit \r\n"
                                       "is set to 01 for RS232 \r\n"
                                       "serial use, and the \r\n"
                                       "RS232 - RS485 switch \r\n"
                                       "is set to RS232. Also \r\n"
                                       "check the Comms port \r\n"
                                       "setting in the box to the \r\n"
                                       "right is correct.\r\n");
const QString kResetHelp = QStringLiteral("Click on box to change channel, \r\n"
                                          "setting  reset channel to '000' \r\n"
                                          "resets all channels.\r\n");

// Returns a fresh list at each call, which lets tabOrder() filter and sort its own. Eighteen rows
// are written out and the grid adds three for each of eight channels: 42 rows, the number of
// direct child widgets that window() expects.
QList<ControlRow> windowTable()
{
    QList<ControlRow> rows = {
        {"Command1", Kind::Button, "Return Count", 480, 360, 1215, 375, 0, {}, {}},
        {"Command4", Kind::Button, "Calibrate", 480, 840, 1215, 375, 5, {}, {}},
        {"Command5", Kind::Button, "Reset Counts", 480, 1320, 1215, 375, 6, {}, {}},
        {"Command2", Kind::Button, "Clear Recv'd Data", 480, 1800, 1215, 495, 2, {}, {}},
        {"Command3", Kind::Button, "Exit", 480, 2400, 1215, 375, 3, {}, {}},
        {"Label1", Kind::Label, "Comms Port", 480, 3150, 975, 255, 7, {}, {}},
        {"Text3", Kind::Box, "2", 1440, 3120, 255, 285, 9, {}, {}},
        {"Label2", Kind::Label, "Channel", 3120, 480, 615, 255, 8, {}, {}},
        {"Label3", Kind::Label, " Count", 4080, 480, 495, 255, 11, {}, {}},
        {"Label4", Kind::Label, "Alarm Status", 5040, 480, 975, 255, 12, {}, {}},
        {"Text20", Kind::MultiLine, kIdHelp, 6720, 480, 2055, 2175, 38, kLightGrey, kRed},
        {"Label15", Kind::Label, "Reset Channel", 6960, 3150, 1095, 255, 40, {}, {}},
        {"Text21", Kind::Box, "000", 8280, 3120, 375, 285, 39, {}, {}},
        {"Text22", Kind::MultiLine, kResetHelp, 6680, 3810, 2295, 585, 41, kLightGrey, kRed},
        {"Label13", Kind::Label, "Command String", 720, 5280, 1335, 255, 28, {}, {}},
        {"Text2", Kind::Box, "", 2160, 5280, 1695, 285, 4, {}, {}},
        {"Label14", Kind::Label, "Return String", 720, 5760, 1095, 255, 29, {}, {}},
        {"Text1", Kind::Box, "", 2160, 5760, 5655, 285, 1, {}, {}},
    };
    // The grid: channel k's row has its top at 960 + 480 (k - 1).
    static const QByteArray names[3][8] = {
        {"Label5", "Label6", "Label7", "Label8", "Label9", "Label10", "Label11", "Label12"},
        {"Text4", "Text5", "Text6", "Text7", "Text8", "Text9", "Text10", "Text11"},
        {"Text12", "Text13", "Text14", "Text15", "Text16", "Text17", "Text18", "Text19"}};
    // Channel 1 has index 10 and the others 21 to 27, because 11 to 20 belong to two headings and
    // the row labels. The indexes of the other two columns follow from k.
    const int countTabs[8] = {10, 21, 22, 23, 24, 25, 26, 27};
    for (int k = 0; k < 8; ++k) {
        // k counts from 0: channel 3 has k = 2 and its top at 960 + 960 = 1920 twips, 128 pixels.
        const int top = 960 + 480 * k;
        // The row keeps only the pointer, which stays valid after the return because the names
        // array is static.
        rows.append({names[0][k].constData(),
                     Kind::Label,
                     QString::number(k + 1),
                     3360,
                     top,
                     255,
                     255,
                     13 + k,
                     {},
                     {}});
        rows.append({names[1][k].constData(),
                     Kind::Box,
                     "0000",
                     4080,
                     top,
                     495,
                     285,
                     countTabs[k],
                     {},
                     {}});
        // The text colour stays invalid here, so controls() checks only the green background.
        rows.append(
            {names[2][k].constData(), Kind::Box, "", 5280, top, 495, 285, 30 + k, kGreen, {}});
    }
    return rows;
}

int pixels(int twips)
{
    // 15 twips to the pixel is 96 dpi. Dividing by 15.0 keeps the fraction for lround(): Text22's
    // left of 6680 twips gives 445.33 and becomes 445.
    return int(std::lround(twips / 15.0));
}

} // namespace

// The window as it opens, against its table: every control's kind, text, place, colours and
// tab place, the help boxes' font and text, the lines drawn on the background, the keyboard
// order and the names screen readers announce.
class SingleWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before the first test function and cleanupTestCase() after the last. If a
    // check fails here, no test function runs.
    void initTestCase();
    void cleanupTestCase();

    void window();
    void controls_data();
    void controls();
    void idHelpFont();
    void lines_data();
    void lines();
    void tabOrder();
    void accessibleNames_data();
    void accessibleNames();

private:
    // A child of the test object, so it outlives the form, which cleanupTestCase() deletes
    // earlier.
    kvt::test::FakePort *m_port = nullptr;
    kvt::single::Form1 *m_form = nullptr;
};

void SingleWindowTest::initTestCase()
{
    m_port = new kvt::test::FakePort(this);
    m_form = new kvt::single::Form1(*m_port);
    m_form->showAsProgramWindow();
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
}

void SingleWindowTest::cleanupTestCase()
{
    delete m_form;
}

void SingleWindowTest::window()
{
    // Group 1 is the text before " Serial", group 2 the notice, which must hold 2000 as a whole
    // word. "Maker Serial KVT Unit RS-232 Test Program Maker 2000" gives "Maker" and "Maker 2000".
    static const QRegularExpression title(
        QStringLiteral("^(\\S.*) Serial KVT Unit RS-232 Test Program (.*\\b2000\\b.*)$"));
    const QRegularExpressionMatch match = title.match(m_form->windowTitle());
    // Has to come before the captures are compared: without a match both are empty, and since a
    // string contains the empty string, the next check would pass.
    QVERIFY2(match.hasMatch(), qPrintable(m_form->windowTitle()));
    QVERIFY(match.captured(2).contains(match.captured(1))); // the notice names the maker

    QCOMPARE(m_form->objectName(), QStringLiteral("Form1"));
    QVERIFY(m_form->windowState() & Qt::WindowMaximized);
    // size() would give the maximized size; normalGeometry() holds the size the window returns to.
    QCOMPARE(m_form->normalGeometry().size(), QSize(312, 213)); // 4680 x 3195 twips
    QVERIFY(m_port->log().isEmpty());                           // the port is the load's business
    // Catches a control too many, which the search by name in controls() cannot notice. Widgets
    // inside a control are not counted.
    QCOMPARE(m_form->findChildren<QWidget *>(Qt::FindDirectChildrenOnly).size(),
             windowTable().size());
}

void SingleWindowTest::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QColor>("back");
    QTest::addColumn<QColor>("textColour");

    for (const ControlRow &row : windowTable())
        QTest::newRow(row.name) << QString::fromLatin1(row.name) << int(row.kind) << row.text
                                << QRect(pixels(row.left), pixels(row.top), pixels(row.width),
                                         pixels(row.height))
                                << row.back << row.textColour;
}

void SingleWindowTest::controls()
{
    QFETCH(QString, name);
    QFETCH(int, kind);
    QFETCH(QString, text);
    QFETCH(QRect, geometry);
    QFETCH(QColor, back);
    QFETCH(QColor, textColour);

    // Looked up as a plain QWidget, so the checks common to all kinds stand here once; the switch
    // then casts to the class of the kind.
    QWidget *control = m_form->findChild<QWidget *>(name);
    QVERIFY(control != nullptr);
    QVERIFY(control->isVisible());
    QVERIFY(control->isEnabled());
    QCOMPARE(control->geometry(), geometry);
    switch (Kind(kind)) {
    case Kind::Button:
        QCOMPARE(qobject_cast<QPushButton *>(control)->text(), text);
        QVERIFY(!qobject_cast<QPushButton *>(control)->isDefault());
        break;
    case Kind::Label:
        QCOMPARE(qobject_cast<QLabel *>(control)->text(), text);
        break;
    // The braces confine the variable to its case; otherwise the jump to a later case would cross
    // its initialisation, which does not compile.
    case Kind::Box: {
        auto *box = qobject_cast<QLineEdit *>(control);
        QVERIFY(box != nullptr);
        QCOMPARE(box->text(), text);
        QVERIFY(!box->isReadOnly());
        // QLineEdit starts with a limit of 32767 characters, so this holds only if the window
        // raises it.
        QCOMPARE(box->maxLength(), std::numeric_limits<int>::max());
        break;
    }
    case Kind::MultiLine: {
        auto *box = qobject_cast<kvt::single::MultiLineBox *>(control);
        QVERIFY(box != nullptr);
        QCOMPARE(box->text(), text);
        QVERIFY(!box->isReadOnly());
        // The frames around these boxes are lines on the window's background, which lines()
        // checks.
        QCOMPARE(box->frameShape(), QFrame::NoFrame);
        break;
    }
    }
    // An invalid colour means that the table makes no demand, so the test does not depend on the
    // toolkit's own palette. Base is the background role of a text field.
    if (back.isValid())
        QCOMPARE(control->palette().color(QPalette::Base), back);
    if (textColour.isValid())
        QCOMPARE(control->palette().color(QPalette::Text), textColour);
}

void SingleWindowTest::idHelpFont()
{
    const QFont font = find<QWidget>(*m_form, "Text20")->font();
    QCOMPARE(font.family(), m_form->font().family());
    // 9.75 points are 13 pixels at 96 dpi. pointSize() would lose the fraction.
    QCOMPARE(font.pointSizeF(), 9.75);
    QCOMPARE(font.weight(), QFont::Normal);
    QVERIFY(!font.italic() && !font.underline() && !font.strikeOut());
    QCOMPARE(find<QWidget>(*m_form, "Text22")->font(), m_form->font());
}

void SingleWindowTest::lines_data()
{
    QTest::addColumn<QLine>("line");

    const auto row = [](const char *name, int x1, int y1, int x2, int y2) {
        QTest::newRow(name) << QLine(pixels(x1), pixels(y1), pixels(x2), pixels(y2));
    };
    row("Line1-grid-top", 3000, 360, 6240, 360);
    // Each divider lies 120 twips above the top of its row: channel 2 starts at 1440, its divider
    // is at 1320.
    const int rowDividers[] = {840, 1320, 1800, 2280, 2760, 3240, 3720, 4200};
    // Line1 is the top edge, so i = 0 names Line2 at 840 and i = 7 names Line9 at 4200.
    for (int i = 0; i < 8; ++i)
        row(qPrintable(QStringLiteral("Line%1-grid-row-divider").arg(i + 2)), 3000, rowDividers[i],
            6240, rowDividers[i]);
    row("Line10-grid-bottom", 3000, 4680, 6240, 4680);
    row("Line11-grid-left", 3000, 360, 3000, 4680);
    row("Line12-grid-right", 6240, 360, 6240, 4680);
    row("Line13-grid-column-divider", 3840, 360, 3840, 4680);
    row("Line14-grid-column-divider", 4800, 360, 4800, 4680);
    row("Line15-upper-frame-top", 120, 120, 9360, 120);
    row("Line16-upper-frame-left", 120, 120, 120, 4920);
    row("Line17-upper-frame-bottom", 120, 4920, 9360, 4920);
    row("Line18-upper-frame-right", 9360, 120, 9360, 4920);
    row("Line19-lower-frame-top", 120, 5040, 9360, 5040);
    row("Line20-lower-frame-right", 9360, 5040, 9360, 6360);
    // Runs from right to left, so dx is negative: from x = 624 with dx = -616, the sample at 0.05
    // lies at 624 - 31 = 593.
    row("Line21-lower-frame-bottom", 9360, 6360, 120, 6360);
    row("Line22-lower-frame-left", 120, 5040, 120, 6360);
    row("Line23-id-frame-top-left-part", 6600, 360, 7920, 360);
    row("Line24-id-frame-left", 6600, 360, 6600, 2760);
    row("Line25-id-frame-bottom", 6600, 2760, 9000, 2760);
    row("Line26-id-frame-top-right-part", 7920, 360, 9000, 360);
    row("Line27-id-frame-right", 9000, 360, 9000, 2760);
    row("Line28-reset-frame-top", 6600, 3720, 9000, 3720);
    row("Line29-reset-frame-right", 9000, 3720, 9000, 4440);
    row("Line30-reset-frame-left", 6600, 3720, 6600, 4440);
    row("Line31-reset-frame-bottom", 9000, 4440, 6600, 4440);
}

// Each line is drawn along its whole length, one pixel thin, on the window background.
void SingleWindowTest::lines()
{
    QFETCH(QLine, line);

    // The picture includes the child widgets, so a control lying over a sampled point of a line
    // makes the test fail.
    const QImage image = m_form->grab().toImage();
    const QColor ink = m_form->palette().color(QPalette::WindowText);
    // A step at right angles to the line: sideways for a vertical one, whose dx is 0, otherwise up
    // and down. No line in the table slants.
    const QPoint across = line.dx() == 0 ? QPoint(2, 0) : QPoint(0, 2);
    // The ends themselves are avoided because other lines meet there and would put ink beside the
    // point. Line1 runs from x = 200 to 416 and is sampled at 211, 308 and 405, clear of the
    // column dividers at 256 and 320.
    for (const double at : {0.05, 0.5, 0.95}) {
        const QPoint point(line.x1() + int(std::lround(line.dx() * at)),
                           line.y1() + int(std::lround(line.dy() * at)));
        QCOMPARE(image.pixelColor(point), ink);
        QVERIFY(image.pixelColor(point + across) != ink);
        QVERIFY(image.pixelColor(point - across) != ink);
    }
}

// Focus starts on Return Count; Tab visits the controls by tab index, skipping the labels,
// and comes back round.
void SingleWindowTest::tabOrder()
{
    // Only an active window has a focus widget, and the key clicks below need one.
    QVERIFY(QTest::qWaitForWindowActive(m_form));
    QCOMPARE(QApplication::focusWidget(), find<QWidget>(*m_form, "Command1"));

    QList<ControlRow> focusable = windowTable();
    focusable.removeIf([](const ControlRow &row) { return row.kind == Kind::Label; });
    // No two rows share a tab index, so the order is unambiguous although std::sort is not stable.
    std::sort(focusable.begin(), focusable.end(),
              [](const ControlRow &a, const ControlRow &b) { return a.tab < b.tab; });
    QStringList expected;
    // The first Tab leaves Command1, at index 0, so the list starts at index 1. With 27 controls
    // the last step is 27 % 27 = 0, Command1 again.
    for (qsizetype i = 1; i <= focusable.size(); ++i)
        expected << QString::fromLatin1(focusable[i % focusable.size()].name);

    QStringList visited;
    for (qsizetype i = 0; i < expected.size(); ++i) {
        // The key goes to whichever control has the focus now, so a multi-line box must let Tab
        // move on instead of inserting a tab character.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(visited, expected);
}

void SingleWindowTest::accessibleNames_data()
{
    QTest::addColumn<QString>("boxName");
    QTest::addColumn<QString>("name");

    QTest::newRow("port") << "Text3"
                          << "Comms Port";
    QTest::newRow("channel-selector") << "Text21"
                                      << "Reset Channel";
    QTest::newRow("command-string") << "Text2"
                                    << "Command String";
    QTest::newRow("return-string") << "Text1"
                                   << "Return String";
    // A grid box is announced by its row's channel and its column's heading. The first count box
    // and the last alarm box stand for the sixteen.
    QTest::newRow("count-by-row-and-column") << "Text4"
                                             << "Channel 1 Count";
    QTest::newRow("alarm-by-row-and-column") << "Text19"
                                             << "Channel 8 Alarm Status";
}

void SingleWindowTest::accessibleNames()
{
    QFETCH(QString, boxName);
    QFETCH(QString, name);

    // box() ends the program with a message if no line edit has this name, so the result is never
    // null.
    QCOMPARE(box(*m_form, qPrintable(boxName))->accessibleName(), name);
}

// Creates the QApplication that widgets need and runs the tests. The moc output is included below
// because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(SingleWindowTest)
#include "tst_singlewindow.moc"
