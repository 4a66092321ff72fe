#pragma once

#include <QPlainTextEdit>

namespace kvt::single {

// A multi-line text box with no border and no scroll bars. Its text breaks lines with CR LF,
// as on the platform the window was laid out for; the document underneath keeps paragraphs
// only, so the breaks are put back on reading. Lines break only there: the help texts carry
// their own breaks, and a stand-in font a little wider than the original would otherwise wrap
// a line and push the last one out of the box.
class MultiLineBox : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit MultiLineBox(const QString &text, QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const;
};

} // namespace kvt::single
