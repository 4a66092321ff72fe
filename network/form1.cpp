#include "form1.h"

#include "boxrules.h"
#include "controls.h"
#include "fatal.h"
#include "frames.h"
#include "link.h"
#include "textbox.h"

#include <QLabel>
#include <QPushButton>

namespace kvt::network {

namespace {

constexpr int kClientWidthTwips = 4680;
constexpr int kClientHeightTwips = 3195;

constexpr double kReplyLimitSeconds = 0.2;
constexpr qint16 kCountMoreThanBytes = 78;
constexpr qint16 kServiceMoreThanBytes = 34;
constexpr double kScanHoldSeconds = 2.0;
constexpr double kChannelHoldSeconds = 0.5;

QPushButton *NewButton(const char *caption, QWidget *parent) {
    return new QPushButton(QString::fromLatin1(caption), parent);
}

// Labels wrap inside their box and sit at its top left, so the two-line captions fit.
QLabel *NewLabel(const char *caption, QWidget *parent) {
    auto *label = new QLabel(QString::fromLatin1(caption), parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

TextBox *NewBox(const char *text, QWidget *parent) {
    return new TextBox(QString::fromLatin1(text), parent);
}

} // namespace

Form1::Form1(Port &port, QWidget *parent)
    : ProgramWindow(kClientWidthTwips, kClientHeightTwips, parent)
    , m_port(port) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Serial KTV Unit Network Test Program"));

    m_Command1 = Place(NewButton("Return Count", this), "Command1", 240, 480, 1335, 375);
    m_Command2 = Place(NewButton("Calibrate", this), "Command2", 240, 1200, 1335, 375);
    m_Command3 = Place(NewButton("Reset Count", this), "Command3", 240, 1920, 1335, 375);
    m_Command4 = Place(NewButton("Auto Scan ", this), "Command4", 240, 2640, 1335, 375);
    m_Command6 = Place(NewButton("Clear Data", this), "Command6", 240, 3240, 1335, 375);
    m_Command5 = Place(NewButton("Exit", this), "Command5", 240, 3840, 1335, 375);
    m_Label1 = Place(NewLabel("Command String", this), "Label1", 1920, 480, 1695, 255);
    m_Text2 = Place(NewBox("", this), "Text2", 1920, 840, 1695, 285);
    m_Label2 = Place(NewLabel("Returned Data", this), "Label2", 1920, 1320, 1575, 255);
    m_Text3 = Place(NewBox("", this), "Text3", 1920, 1680, 7095, 285);
    m_Text1 = Place(NewBox("Off", this), "Text1", 1920, 2680, 375, 285);
    m_Label3 = Place(NewLabel("Comm Port", this), "Label3", 3240, 2730, 855, 255);
    m_Text4 = Place(NewBox("3", this), "Text4", 4200, 2680, 375, 285);
    m_Label4 = Place(NewLabel("Number of Units on Network", this), "Label4", 4920, 2640, 1455, 375);
    m_Text5 = Place(NewBox("1", this), "Text5", 6480, 2720, 375, 285);
    m_Text6 = Place(NewBox("1", this), "Text6", 7080, 2720, 375, 285);
    m_Label5 = Place(NewLabel("Reset and Cal Unit Number", this), "Label5", 4920, 3200, 1215, 375);
    m_Text7 = Place(NewBox("1", this), "Text7", 6480, 3240, 375, 285);
    m_Label6 = Place(NewLabel("Reset Channel", this), "Label6", 4920, 3720, 1335, 255);
    m_Text8 = Place(NewBox("000", this), "Text8", 6480, 3700, 375, 285);

    SetBackColour(m_Command4, QColor(192, 192, 192));
    // The current unit is the poll's own: only the advance writes it.
    m_Text6->setVisible(false);
    m_Text6->setFocusPolicy(Qt::NoFocus);

    NameAfterLabel(m_Text2, m_Label1);
    NameAfterLabel(m_Text3, m_Label2);
    NameAfterLabel(m_Text4, m_Label3);
    NameAfterLabel(m_Text5, m_Label4);
    NameAfterLabel(m_Text7, m_Label5);
    NameAfterLabel(m_Text8, m_Label6);
    // The flag box has no label; the toggle beside it names it.
    m_Text1->setAccessibleName(m_Command4->text().trimmed());
    m_Text6->setAccessibleName(QStringLiteral("Current unit"));

    SetTabOrder({m_Command1, m_Command2, m_Command3, m_Command4, m_Command5, m_Text1, m_Text2,
                 m_Text3, m_Text4, m_Command6, m_Text5, m_Text6, m_Text7, m_Text8});
    m_Command1->setFocus();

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
void Form1::Command1_Click() {
    for (;;) {
        m_Text2->setText(QString());
        ReopenPort(m_port, m_Text4->text(), false);
        RaiseRts(m_port);
        const QString frame = BuildFrame(ReturnCountBody(m_Text6->text()));
        m_Text2->setText(frame);
        SendFrame(m_port, frame);
        DropRts(m_port);
        m_LastReply = CollectReply(m_port, kReplyLimitSeconds, kCountMoreThanBytes);
        m_Text3->setText(m_LastReply);
        if (ScanEnds())
            return;
        HoldPause(kScanHoldSeconds);
        m_Text6->setText(NextUnitText(m_Text5->text(), m_Text6->text()));
    }
}

// Both texts are compared exactly: "01" units or an "off" flag keep the scan going.
bool Form1::ScanEnds() const {
    return m_Text5->text() == QStringLiteral("1") || m_Text1->text() == QStringLiteral("Off");
}

// Calibrate the unit named in the unit number box.
void Form1::Command2_Click() {
    m_Text2->setText(QString());
    ReopenPort(m_port, m_Text4->text(), true);
    SendServiceFrame(BuildFrame(CalibrateBody(m_Text7->text())));
}

// Reset Count: the channel in the selector box, of the unit named in the unit number box.
void Form1::Command3_Click() {
    m_Text2->setText(QString());
    ReopenPort(m_port, m_Text4->text(), true);
    SendServiceFrame(BuildFrame(ResetBody(m_Text7->text(), m_Text8->text())));
}

// RTS went on at the open and goes off the moment the frame has left, before the wait.
void Form1::SendServiceFrame(const QString &frame) {
    m_Text2->setText(frame);
    SendFrame(m_port, frame);
    DropRts(m_port);
    m_Text3->setText(QString());
    m_LastReply = CollectReply(m_port, kReplyLimitSeconds, kServiceMoreThanBytes);
    m_Text3->setText(m_LastReply);
}

// Auto Scan: "Off" and "On" swap; a typed flag of any other text is left alone.
void Form1::Command4_Click() {
    m_Text1->setText(ToggledFlagText(m_Text1->text()));
}

// Exit ends the program there and then, also from inside a waiting command.
void Form1::Command5_Click() {
    EndProgram(0);
}

// Clear Data empties the returned data box only.
void Form1::Command6_Click() {
    m_Text3->setText(QString());
}

void Form1::Text8_Click() {
    m_Text8->setText(NextChannelText(m_Text8->text()));
    HoldPause(kChannelHoldSeconds);
}

} // namespace kvt::network
