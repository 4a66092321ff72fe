#include "single/form1.h"

#include "core/exitstatus.h"
#include "core/frames.h"
#include "link/fatal.h"
#include "link/link.h"
#include "single/lineshape.h"
#include "single/multilinebox.h"
#include "window/channelselector.h"
#include "window/controls.h"
#include "window/nestingguard.h"
#include "window/newcontrols.h"
#include "window/portbox.h"
#include "window/textbox.h"
#include "window/windowfont.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <initializer_list>

namespace kvt::single {

// A window reads in the names of the layers it stands on, as its design wrote them.
using namespace kvt::core;
using namespace kvt::link;
using namespace kvt::window;

namespace {

constexpr int kClientWidthTwips = 4680;
constexpr int kClientHeightTwips = 3195;

// The unit's I.D. is set to 01 for RS-232 use: "0" and this text make its address.
constexpr char kUnitText[] = "1";
constexpr double kReplyLimitSeconds = 0.5;
constexpr qint16 kReplyMoreThanBytes = 63;

// Colours as the window's tables give them, 0x00BBGGRR.
constexpr quint32 kGreen = 0x0000FF00;
constexpr quint32 kRed = 0x000000FF;
constexpr quint32 kLightGrey = 0x00C0C0C0;

QColor bgrColour(quint32 bgr)
{
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

// Every line of a help text ends with CR LF, the last one included.
QString helpText(std::initializer_list<const char *> lines)
{
    QString text;
    for (const char *line : lines)
        text += QLatin1String(line) + QStringLiteral("\r\n");
    return text;
}

void showHelpColours(QWidget *box)
{
    setBackColour(box, bgrColour(kLightGrey));
    setTextColour(box, bgrColour(kRed));
}

// The alarm state is a colour; screen readers get it as the box's description.
void showAlarm(TextBox *box, bool alarm)
{
    setBackColour(box, bgrColour(alarm ? kRed : kGreen));
    box->setAccessibleDescription(alarm ? QStringLiteral("Alarm") : QStringLiteral("No alarm"));
}

QByteArray numbered(const char *stem, int number)
{
    return QByteArray(stem) + QByteArray::number(number);
}

} // namespace

Form1::Form1(Port &port, QWidget *parent)
    : ProgramWindow(kClientWidthTwips, kClientHeightTwips, parent)
    , m_port(port)
{
    setObjectName(QStringLiteral("Form1"));
    setFont(windowFont());
    setWindowTitle(QStringLiteral("Northfold Instruments Serial KVT Unit RS-232 Test Program"
                                  " - (c) 2000 Northfold Instruments"));
    {
        const WindowFontAsDefault defaultFont;
        placeCommands();
        placeGrid();
        placeHelp();
        placeStrings();
    }
    nameForScreenReaders();
    orderTabs();
    connectHandlers();
    m_Command1->setFocus();
}

void Form1::placeCommands()
{
    m_Command1 =
        place(newButton(QStringLiteral("Return Count"), this), "Command1", 480, 360, 1215, 375);
    m_Command4 =
        place(newButton(QStringLiteral("Calibrate"), this), "Command4", 480, 840, 1215, 375);
    m_Command5 =
        place(newButton(QStringLiteral("Reset Counts"), this), "Command5", 480, 1320, 1215, 375);
    m_Command2 = place(newButton(QStringLiteral("Clear Recv'd Data"), this), "Command2", 480, 1800,
                       1215, 495);
    m_Command3 = place(newButton(QStringLiteral("Exit"), this), "Command3", 480, 2400, 1215, 375);
    m_Label1 = place(newLabel(QStringLiteral("Comms Port"), this), "Label1", 480, 3150, 975, 255);
    m_Text3 = place(new PortBox(QStringLiteral("2"), this), "Text3", 1440, 3120, 255, 285);
}

// A header row and one row of 480 twips for each channel: its number, its count box and its
// alarm box, which starts green.
void Form1::placeGrid()
{
    m_Label2 = place(newLabel(QStringLiteral("Channel"), this), "Label2", 3120, 480, 615, 255);
    m_Label3 = place(newLabel(QStringLiteral(" Count"), this), "Label3", 4080, 480, 495, 255);
    m_Label4 = place(newLabel(QStringLiteral("Alarm Status"), this), "Label4", 5040, 480, 975, 255);
    for (int k = 0; k < kChannels; ++k) {
        const int top = 960 + 480 * k;
        m_channelLabels[k] = place(newLabel(QString::number(k + 1), this),
                                   numbered("Label", 5 + k).constData(), 3360, top, 255, 255);
        m_countBoxes[k] = place(newBox(QStringLiteral("0000"), this),
                                numbered("Text", 4 + k).constData(), 4080, top, 495, 285);
        m_alarmBoxes[k] = place(newBox(QStringLiteral(""), this),
                                numbered("Text", 12 + k).constData(), 5280, top, 495, 285);
        showAlarm(m_alarmBoxes[k], false);
    }
}

void Form1::placeHelp()
{
    m_Text20 =
        place(new MultiLineBox(helpText({"Please ensure the I.D. ", "setting in the KVT unit ",
                                         "is set to 01 for RS232 ", "serial use, and the ",
                                         "RS232 - RS485 switch ", "is set to RS232. Also ",
                                         "check the Comms port ", "setting in the box to the ",
                                         "right is correct."}),
                               this),
              "Text20", 6720, 480, 2055, 2175);
    m_Text20->setFont(
        font::msSansSerif(9.75)); // regular, western, no italic, underline or strike-out
    showHelpColours(m_Text20);

    m_Label15 =
        place(newLabel(QStringLiteral("Reset Channel"), this), "Label15", 6960, 3150, 1095, 255);
    m_Text21 = place(newBox(QStringLiteral("000"), this), "Text21", 8280, 3120, 375, 285);

    m_Text22 = place(
        new MultiLineBox(helpText({"Click on box to change channel, ",
                                   "setting  reset channel to '000' ", "resets all channels."}),
                         this),
        "Text22", 6680, 3810, 2295, 585);
    showHelpColours(m_Text22);
}

void Form1::placeStrings()
{
    m_Label13 =
        place(newLabel(QStringLiteral("Command String"), this), "Label13", 720, 5280, 1335, 255);
    m_Text2 = place(newBox(QStringLiteral(""), this), "Text2", 2160, 5280, 1695, 285);
    m_Label14 =
        place(newLabel(QStringLiteral("Return String"), this), "Label14", 720, 5760, 1095, 255);
    m_Text1 = place(newBox(QStringLiteral(""), this), "Text1", 2160, 5760, 5655, 285);
}

// Boxes are announced by the labels that name them; a grid box by its row and its column.
void Form1::nameForScreenReaders()
{
    nameAfterLabel(m_Text3, m_Label1);
    nameAfterLabel(m_Text21, m_Label15);
    nameAfterLabel(m_Text2, m_Label13);
    nameAfterLabel(m_Text1, m_Label14);
    for (int k = 0; k < kChannels; ++k) {
        const QString row = m_Label2->text() + u' ' + m_channelLabels[k]->text() + u' ';
        m_countBoxes[k]->setAccessibleName(row + m_Label3->text().trimmed());
        m_alarmBoxes[k]->setAccessibleName(row + m_Label4->text().trimmed());
    }
    m_Text20->setAccessibleName(QStringLiteral("I.D. Help"));
    m_Text22->setAccessibleName(QStringLiteral("Reset Channel Help"));
}

// The tab indexes of the window's table, labels left out: they take no focus.
void Form1::orderTabs()
{
    QList<QWidget *> order = {m_Command1, m_Text1,    m_Command2, m_Command3,
                              m_Text2,    m_Command4, m_Command5, m_Text3};
    for (TextBox *box : m_countBoxes)
        order.append(box);
    for (TextBox *box : m_alarmBoxes)
        order.append(box);
    order << m_Text20 << m_Text21 << m_Text22;
    kvt::window::setTabOrder(order);
}

void Form1::connectHandlers()
{
    // The commands that wait for a reply, and so nest when clicked during a wait.
    markStartsReplyWait(m_Command1);
    markStartsReplyWait(m_Command4);
    markStartsReplyWait(m_Command5);
    connect(m_Command1, &QPushButton::clicked, this, &Form1::Command1_Click);
    connect(m_Command4, &QPushButton::clicked, this, &Form1::Command4_Click);
    connect(m_Command5, &QPushButton::clicked, this, &Form1::Command5_Click);
    connect(m_Command2, &QPushButton::clicked, this, &Form1::Command2_Click);
    connect(m_Command3, &QPushButton::clicked, this, &Form1::Command3_Click);
    connect(m_Text21, &TextBox::clicked, this, &Form1::Text21_Click);
}

void Form1::paintEvent(QPaintEvent *event)
{
    ProgramWindow::paintEvent(event);
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    for (const LineShape &line : form1Lines())
        painter.drawLine(twipsLine(line.x1, line.y1, line.x2, line.y2));
}

// A port that cannot be opened ends the program here, before the window is shown.
void Form1::Form_Load()
{
    OpenPortIfClosed(m_port, m_Text3->text());
}

// Return Count: the only command that reopens the port, so a number typed into the port box
// takes effect here.
void Form1::Command1_Click()
{
    ReopenPort(m_port, m_Text3->text(), false);
    m_Text1->setText(QString());
    const QString frame = BuildFrame(returnCountBody(QLatin1String(kUnitText)));
    m_Text1->setText(sendStep(frame));
    ShowCountReply(m_Text1->text());
}

// Calibrate, on the port as it was last opened.
void Form1::Command4_Click()
{
    m_Text1->setText(QString());
    const QString frame = BuildFrame(calibrateBody(QLatin1String(kUnitText)));
    m_Text1->setText(sendStep(frame));
}

// Reset Counts of the channel the selector box names, its text going into the frame as it is.
void Form1::Command5_Click()
{
    m_Text1->setText(QString());
    const QString channelText = m_Text21->text();
    const QString frame = BuildFrame(resetBody(QLatin1String(kUnitText), channelText));
    m_Text1->setText(sendStep(frame));
}

// Clear Recv'd Data empties the return string box only.
void Form1::Command2_Click()
{
    m_Text1->setText(QString());
}

// Exit ends the program there and then, also from inside a waiting command.
void Form1::Command3_Click()
{
    endProgram(core::kExitOk);
}

void Form1::Text21_Click()
{
    advanceChannelSelector(*m_Text21);
}

// The frame is shown once it has been written; clicks made during the wait run inside it.
QString Form1::sendStep(const QString &frame)
{
    SendFrame(m_port, frame);
    m_Text2->setText(frame);
    return CollectReply(m_port, kReplyLimitSeconds, kReplyMoreThanBytes);
}

// Fills the grid from a count reply, every count and then every alarm; a text that fails
// the marker test leaves the grid as it was.
void Form1::ShowCountReply(const QString &replyText)
{
    if (!isCountReply(replyText))
        return;
    for (int k = 0; k < kChannels; ++k)
        m_countBoxes[k]->setText(channelCount(replyText, k + 1));
    for (int k = 0; k < kChannels; ++k)
        showAlarm(m_alarmBoxes[k], channelAlarm(replyText, k + 1));
}

} // namespace kvt::single
