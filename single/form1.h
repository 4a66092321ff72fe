#pragma once

#include "core/countreply.h"
#include "window/programwindow.h"

#include <QString>
#include <array>

class QLabel;
class QPushButton;

namespace kvt::link {
class Port;
}
namespace kvt::window {
class TextBox;
}

namespace kvt::single {

class MultiLineBox;

// The single-unit tester's one window. Its state lives in its boxes: the port number is read
// from the port box whenever the port is opened, and the channel grid shows whatever the last
// count reply put there. The port is opened at load and reopened by every Return Count.
class Form1 : public window::ProgramWindow {
    Q_OBJECT
public:
    explicit Form1(link::Port &port, QWidget *parent = nullptr);

    // The window's load: runs once, before the window is first shown.
    void Form_Load();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void placeCommands();
    void placeGrid();
    void placeHelp();
    void placeStrings();
    void nameForScreenReaders();
    void orderTabs();
    void connectHandlers();

    void Command1_Click();
    void Command4_Click();
    void Command5_Click();
    void Command2_Click();
    void Command3_Click();
    void Text21_Click();

    QString sendStep(const QString &frame);
    void ShowCountReply(const QString &replyText);

    link::Port &m_port;

    QPushButton *m_Command1 = nullptr;
    QPushButton *m_Command4 = nullptr;
    QPushButton *m_Command5 = nullptr;
    QPushButton *m_Command2 = nullptr;
    QPushButton *m_Command3 = nullptr;
    QLabel *m_Label1 = nullptr;
    window::TextBox *m_Text3 = nullptr;

    QLabel *m_Label2 = nullptr;
    QLabel *m_Label3 = nullptr;
    QLabel *m_Label4 = nullptr;
    std::array<QLabel *, core::kChannels> m_channelLabels{};       // Label5 to Label12
    std::array<window::TextBox *, core::kChannels> m_countBoxes{}; // Text4 to Text11
    std::array<window::TextBox *, core::kChannels> m_alarmBoxes{}; // Text12 to Text19

    MultiLineBox *m_Text20 = nullptr;
    QLabel *m_Label15 = nullptr;
    window::TextBox *m_Text21 = nullptr;
    MultiLineBox *m_Text22 = nullptr;

    QLabel *m_Label13 = nullptr;
    window::TextBox *m_Text2 = nullptr;
    QLabel *m_Label14 = nullptr;
    window::TextBox *m_Text1 = nullptr;
};

} // namespace kvt::single
