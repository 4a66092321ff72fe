#pragma once

#include <QPushButton>

namespace kvt::window {

// A command button whose caption wraps at word boundaries when it is wider than the button,
// as the platform's buttons do: "Clear Recv'd Data" was given a taller button for its second
// line. The caption text itself stays as given.
class WrappingButton : public QPushButton {
    Q_OBJECT
public:
    explicit WrappingButton(const QString &caption, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
};

} // namespace kvt::window
