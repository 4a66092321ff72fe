#include "form1.h"

#include "channelselector.h"
#include "controls.h"
#include "fatal.h"
#include "frames.h"
#include "lineshape.h"
#include "link.h"
#include "multilinebox.h"
#include "newcontrols.h"
#include "portbox.h"
#include "textbox.h"
#include "windowfont.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <initializer_list>

namespace kvt::single {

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

QColor BgrColour(quint32 bgr)
{
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

// Every line of a help text ends with CR LF, the last one included.
QString HelpText(std::initializer_list<const char *> lines)
{
    QString text;
    for (const char *line : lines)
        text += QLatin1String(line) + QStringLiteral("\r\n");
    return text;
}

void ShowHelpColours(QWidget *box)
{
    SetBackColour(box, BgrColour(kLightGrey));
    SetTextColour(box, BgrColour(kRed));
}

// The alarm state is a colour; screen readers get it as the box's description.
void ShowAlarm(TextBox *box, bool alarm)
{
    SetBackColour(box, BgrColour(alarm ? kRed : kGreen));
    box->setAccessibleDescription(alarm ? QStringLiteral("Alarm") : QStringLiteral("No alarm"));
}

QByteArray Numbered(const char *stem, int number)
{
    return QByteArray(stem) + QByteArray::number(number);
}

} // namespace

Form1::Form1(Port &port, QWidget *parent)
    : ProgramWindow(kClientWidthTwips, kClientHeightTwips, parent)
    , m_port(port)
{
    setObjectName(QStringLiteral("Form1"));
    setFont(WindowFont());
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
        Place(NewButton(QStringLiteral("Return Count"), this), "Command1", 480, 360, 1215, 375);
    m_Command4 =
        Place(NewButton(QStringLiteral("Calibrate"), this), "Command4", 480, 840, 1215, 375);
    m_Command5 =
        Place(NewButton(QStringLiteral("Reset Counts"), this), "Command5", 480, 1320, 1215, 375);
    m_Command2 = Place(NewButton(QStringLiteral("Clear Recv'd Data"), this), "Command2", 480, 1800,
                       1215, 495);
    m_Command3 = Place(NewButton(QStringLiteral("Exit"), this), "Command3", 480, 2400, 1215, 375);
    m_Label1 = Place(NewLabel(QStringLiteral("Comms Port"), this), "Label1", 480, 3150, 975, 255);
    m_Text3 = Place(new PortBox(QStringLiteral("2"), this), "Text3", 1440, 3120, 255, 285);
}

// A header row and one row of 480 twips for each channel: its number, its count box and its
// alarm box, which starts green.
void Form1::placeGrid()
{
    m_Label2 = Place(NewLabel(QStringLiteral("Channel"), this), "Label2", 3120, 480, 615, 255);
    m_Label3 = Place(NewLabel(QStringLiteral(" Count"), this), "Label3", 4080, 480, 495, 255);
    m_Label4 = Place(NewLabel(QStringLiteral("Alarm Status"), this), "Label4", 5040, 480, 975, 255);
    for (int k = 0; k < kChannels; ++k) {
        const int top = 960 + 480 * k;
        m_channelLabels[k] = Place(NewLabel(QString::number(k + 1), this),
                                   Numbered("Label", 5 + k).constData(), 3360, top, 255, 255);
        m_countBoxes[k] = Place(NewBox(QStringLiteral("0000"), this),
                                Numbered("Text", 4 + k).constData(), 4080, top, 495, 285);
        m_alarmBoxes[k] = Place(NewBox(QStringLiteral(""), this),
                                Numbered("Text", 12 + k).constData(), 5280, top, 495, 285);
        ShowAlarm(m_alarmBoxes[k], false);
    }
}

void Form1::placeHelp()
{
    m_Text20 =
        Place(new MultiLineBox(HelpText({"Please ensure the I.D. ", "setting in the KVT unit ",
                                         "is set to 01 for RS232 ", "serial use, and the ",
                                         "RS232 - RS485 switch ", "is set to RS232. Also ",
                                         "check the Comms port ", "setting in the box to the ",
                                         "right is correct."}),
                               this),
              "Text20", 6720, 480, 2055, 2175);
    m_Text20->setFont(MsSansSerif(9.75)); // regular, western, no italic, underline or strike-out
    ShowHelpColours(m_Text20);

    m_Label15 =
        Place(NewLabel(QStringLiteral("Reset Channel"), this), "Label15", 6960, 3150, 1095, 255);
    m_Text21 = Place(NewBox(QStringLiteral("000"), this), "Text21", 8280, 3120, 375, 285);

    m_Text22 = Place(
        new MultiLineBox(HelpText({"Click on box to change channel, ",
                                   "setting  reset channel to '000' ", "resets all channels."}),
                         this),
        "Text22", 6680, 3810, 2295, 585);
    ShowHelpColours(m_Text22);
}

void Form1::placeStrings()
{
    m_Label13 =
        Place(NewLabel(QStringLiteral("Command String"), this), "Label13", 720, 5280, 1335, 255);
    m_Text2 = Place(NewBox(QStringLiteral(""), this), "Text2", 2160, 5280, 1695, 285);
    m_Label14 =
        Place(NewLabel(QStringLiteral("Return String"), this), "Label14", 720, 5760, 1095, 255);
    m_Text1 = Place(NewBox(QStringLiteral(""), this), "Text1", 2160, 5760, 5655, 285);
}

// Boxes are announced by the labels that name them; a grid box by its row and its column.
void Form1::nameForScreenReaders()
{
    NameAfterLabel(m_Text3, m_Label1);
    NameAfterLabel(m_Text21, m_Label15);
    NameAfterLabel(m_Text2, m_Label13);
    NameAfterLabel(m_Text1, m_Label14);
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
    SetTabOrder(order);
}

void Form1::connectHandlers()
{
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
    for (const LineShape &line : Form1Lines())
        painter.drawLine(TwipsLine(line.x1, line.y1, line.x2, line.y2));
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
    const QString frame = BuildFrame(ReturnCountBody(QLatin1String(kUnitText)));
    m_Text1->setText(SendStep(frame));
    ShowCountReply(m_Text1->text());
}

// Calibrate, on the port as it was last opened.
void Form1::Command4_Click()
{
    m_Text1->setText(QString());
    const QString frame = BuildFrame(CalibrateBody(QLatin1String(kUnitText)));
    m_Text1->setText(SendStep(frame));
}

// Reset Counts of the channel the selector box names, its text going into the frame as it is.
void Form1::Command5_Click()
{
    m_Text1->setText(QString());
    const QString channelText = m_Text21->text();
    const QString frame = BuildFrame(ResetBody(QLatin1String(kUnitText), channelText));
    m_Text1->setText(SendStep(frame));
}

// Clear Recv'd Data empties the return string box only.
void Form1::Command2_Click()
{
    m_Text1->setText(QString());
}

// Exit ends the program there and then, also from inside a waiting command.
void Form1::Command3_Click()
{
    EndProgram(0);
}

void Form1::Text21_Click()
{
    AdvanceChannelSelector(*m_Text21);
}

// The frame is shown once it has been written; clicks made during the wait run inside it.
QString Form1::SendStep(const QString &frame)
{
    SendFrame(m_port, frame);
    m_Text2->setText(frame);
    return CollectReply(m_port, kReplyLimitSeconds, kReplyMoreThanBytes);
}

// Fills the grid from a count reply, every count and then every alarm; a text that fails
// the marker test leaves the grid as it was.
void Form1::ShowCountReply(const QString &replyText)
{
    if (!IsCountReply(replyText))
        return;
    for (int k = 0; k < kChannels; ++k)
        m_countBoxes[k]->setText(ChannelCount(replyText, k + 1));
    for (int k = 0; k < kChannels; ++k)
        ShowAlarm(m_alarmBoxes[k], ChannelAlarm(replyText, k + 1));
}

} // namespace kvt::single
