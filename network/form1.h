#pragma once

#include "window/programwindow.h"

#include <QString>

class QLabel;
class QPushButton;

namespace kvt::link {
class Port;
}
namespace kvt::window {
class TextBox;
}

namespace kvt::network {

// The network tester's one window. Its state lives in its boxes, read whenever a handler needs
// it. The port stays closed until the first command, and every command closes and reopens it.
class Form1 : public window::ProgramWindow {
    Q_OBJECT
public:
    explicit Form1(link::Port &port, QWidget *parent = nullptr);

private:
    void placeControls();
    void nameForScreenReaders();
    void orderTabs();
    void connectHandlers();

    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();
    void Command6_Click();
    void Text8_Click();

    bool scanEnds() const;
    void showNow();
    void sendServiceFrame(const QString &frame);

    link::Port &m_port;

    QPushButton *m_Command1 = nullptr;
    QPushButton *m_Command2 = nullptr;
    QPushButton *m_Command3 = nullptr;
    QPushButton *m_Command4 = nullptr;
    QPushButton *m_Command6 = nullptr;
    QPushButton *m_Command5 = nullptr;
    QLabel *m_Label1 = nullptr;
    window::TextBox *m_Text2 = nullptr;
    QLabel *m_Label2 = nullptr;
    window::TextBox *m_Text3 = nullptr;
    window::TextBox *m_Text1 = nullptr;
    QLabel *m_Label3 = nullptr;
    window::TextBox *m_Text4 = nullptr;
    QLabel *m_Label4 = nullptr;
    window::TextBox *m_Text5 = nullptr;
    window::TextBox *m_Text6 = nullptr;
    QLabel *m_Label5 = nullptr;
    window::TextBox *m_Text7 = nullptr;
    QLabel *m_Label6 = nullptr;
    window::TextBox *m_Text8 = nullptr;
};

} // namespace kvt::network
