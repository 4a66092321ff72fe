#include "network/form1.h"

#include "core/boxrules.h"
#include "core/exitstatus.h"
#include "core/frames.h"
#include "link/fatal.h"
#include "link/link.h"
#include "window/channelselector.h"
#include "window/controls.h"
#include "window/nestingguard.h"
#include "window/newcontrols.h"
#include "window/portbox.h"
#include "window/textbox.h"
#include "window/windowfont.h"

#include <QLabel>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace kvt::network {

// A window reads in the names of the layers it stands on, as its design wrote them.
using namespace kvt::core;
using namespace kvt::link;
using namespace kvt::window;

namespace {

constexpr int kClientWidthTwips = 4680;
constexpr int kClientHeightTwips = 3195;

constexpr double kReplyLimitSeconds = 0.2;
constexpr qint16 kCountMoreThanBytes = 78;
constexpr qint16 kServiceMoreThanBytes = 34;
constexpr double kScanHoldSeconds = 2.0;

} // namespace

Form1::Form1(Port &port, QWidget *parent)
    : ProgramWindow(kClientWidthTwips, kClientHeightTwips, parent)
    , m_port(port)
{
    setObjectName(u"Form1"_s);
    setWindowTitle(u"Serial KTV Unit Network Test Program"_s);
    setFont(windowFont());
    {
        const WindowFontAsDefault defaultFont;
        placeControls();
    }
    nameForScreenReaders();
    orderTabs();
    connectHandlers();
}

void Form1::placeControls()
{
    m_Command1 = place(newButton(u"Return Count"_s, this), "Command1", 240, 480, 1335, 375);
    m_Command2 = place(newButton(u"Calibrate"_s, this), "Command2", 240, 1200, 1335, 375);
    m_Command3 = place(newButton(u"Reset Count"_s, this), "Command3", 240, 1920, 1335, 375);
    m_Command4 = place(newButton(u"Auto Scan "_s, this), "Command4", 240, 2640, 1335, 375);
    m_Command6 = place(newButton(u"Clear Data"_s, this), "Command6", 240, 3240, 1335, 375);
    m_Command5 = place(newButton(u"Exit"_s, this), "Command5", 240, 3840, 1335, 375);
    m_Label1 = place(newLabel(u"Command String"_s, this), "Label1", 1920, 480, 1695, 255);
    m_Text2 = place(newBox(u""_s, this), "Text2", 1920, 840, 1695, 285);
    m_Label2 = place(newLabel(u"Returned Data"_s, this), "Label2", 1920, 1320, 1575, 255);
    m_Text3 = place(newBox(u""_s, this), "Text3", 1920, 1680, 7095, 285);
    m_Text1 = place(newBox(u"Off"_s, this), "Text1", 1920, 2680, 375, 285);
    m_Label3 = place(newLabel(u"Comm Port"_s, this), "Label3", 3240, 2730, 855, 255);
    m_Text4 = place(new PortBox(u"3"_s, this), "Text4", 4200, 2680, 375, 285);
    m_Label4 =
        place(newLabel(u"Number of Units on Network"_s, this), "Label4", 4920, 2640, 1455, 375);
    m_Text5 = place(newBox(u"1"_s, this), "Text5", 6480, 2720, 375, 285);
    m_Text6 = place(newBox(u"1"_s, this), "Text6", 7080, 2720, 375, 285);
    m_Label5 =
        place(newLabel(u"Reset and Cal Unit Number"_s, this), "Label5", 4920, 3200, 1215, 375);
    m_Text7 = place(newBox(u"1"_s, this), "Text7", 6480, 3240, 375, 285);
    m_Label6 = place(newLabel(u"Reset Channel"_s, this), "Label6", 4920, 3720, 1335, 255);
    m_Text8 = place(newBox(u"000"_s, this), "Text8", 6480, 3700, 375, 285);

    setBackColour(m_Command4, QColor(192, 192, 192));
    // The current unit is the poll's own: only the advance writes it.
    m_Text6->setVisible(false);
    m_Text6->setFocusPolicy(Qt::NoFocus);
}

void Form1::nameForScreenReaders()
{
    nameAfterLabel(m_Text2, m_Label1);
    nameAfterLabel(m_Text3, m_Label2);
    nameAfterLabel(m_Text4, m_Label3);
    nameAfterLabel(m_Text5, m_Label4);
    nameAfterLabel(m_Text7, m_Label5);
    nameAfterLabel(m_Text8, m_Label6);
    // The flag box has no label; the toggle beside it names it.
    m_Text1->setAccessibleName(m_Command4->text().trimmed());
    m_Text6->setAccessibleName(u"Current unit"_s);
}

// Tab skips the labels and the hidden box; the window opens with the focus on Return Count.
void Form1::orderTabs()
{
    kvt::window::setTabOrder({m_Command1, m_Command2, m_Command3, m_Command4, m_Command5, m_Text1,
                              m_Text2, m_Text3, m_Text4, m_Command6, m_Text5, m_Text6, m_Text7,
                              m_Text8});
    m_Command1->setFocus();
}

void Form1::connectHandlers()
{
    // The commands that wait for a reply, and so nest when clicked during a wait.
    markStartsReplyWait(m_Command1);
    markStartsReplyWait(m_Command2);
    markStartsReplyWait(m_Command3);
    connect(m_Command1, &QPushButton::clicked, this, &Form1::Command1_Click);
    connect(m_Command2, &QPushButton::clicked, this, &Form1::Command2_Click);
    connect(m_Command3, &QPushButton::clicked, this, &Form1::Command3_Click);
    connect(m_Command4, &QPushButton::clicked, this, &Form1::Command4_Click);
    connect(m_Command5, &QPushButton::clicked, this, &Form1::Command5_Click);
    connect(m_Command6, &QPushButton::clicked, this, &Form1::Command6_Click);
    connect(m_Text8, &TextBox::clicked, this, &Form1::Text8_Click);
}

// Return Count: one poll of the current unit; with auto scan on and more than one unit, a
// poll of each unit in turn until the flag reads "Off" after a poll.
void Form1::Command1_Click()
{
    for (;;) {
        m_Text2->setText(QString());
        ReopenPort(m_port, m_Text4->text(), false);
        raiseRts(m_port);
        const QString frame = BuildFrame(returnCountBody(m_Text6->text()));
        m_Text2->setText(frame);
        SendFrame(m_port, frame);
        dropRts(m_port);
        const QString LastReply = CollectReply(m_port, kReplyLimitSeconds, kCountMoreThanBytes);
        m_Text3->setText(LastReply);
        if (scanEnds())
            return;
        showNow();
        HoldPause(kScanHoldSeconds);
        m_Text6->setText(NextUnitText(m_Text5->text(), m_Text6->text()));
    }
}

// Both texts are compared exactly: "01" units or an "off" flag keep the scan going.
bool Form1::scanEnds() const
{
    return m_Text5->text() == u"1"_s || m_Text1->text() == u"Off"_s;
}

// Calibrate the unit named in the unit number box.
void Form1::Command2_Click()
{
    m_Text2->setText(QString());
    ReopenPort(m_port, m_Text4->text(), true);
    sendServiceFrame(BuildFrame(calibrateBody(m_Text7->text())));
}

// Reset Count: the channel in the selector box, of the unit named in the unit number box.
void Form1::Command3_Click()
{
    m_Text2->setText(QString());
    ReopenPort(m_port, m_Text4->text(), true);
    sendServiceFrame(BuildFrame(resetBody(m_Text7->text(), m_Text8->text())));
}

// RTS went on at the open and goes off the moment the frame has left, before the wait.
void Form1::sendServiceFrame(const QString &frame)
{
    m_Text2->setText(frame);
    SendFrame(m_port, frame);
    dropRts(m_port);
    m_Text3->setText(QString());
    const QString LastReply = CollectReply(m_port, kReplyLimitSeconds, kServiceMoreThanBytes);
    m_Text3->setText(LastReply);
}

// Auto Scan: "Off" and "On" swap; a typed flag of any other text is left alone.
void Form1::Command4_Click()
{
    m_Text1->setText(toggledFlagText(m_Text1->text()));
}

// Exit ends the program there and then, also from inside a waiting command.
void Form1::Command5_Click()
{
    endProgram(core::kExitOk);
}

// Clear Data empties the returned data box only.
void Form1::Command6_Click()
{
    m_Text3->setText(QString());
}

void Form1::Text8_Click()
{
    advanceChannelSelector(*m_Text8);
}

// A hold processes no events, so the window would not paint what a handler has just shown
// until the next reply wait, next to the following frame. Painting now handles no input.
void Form1::showNow()
{
    repaint();
}

} // namespace kvt::network
