#pragma once

#include <QPlainTextEdit>

namespace kvt::single {

// A multi-line text box with no border and no scroll bars that wraps its words at its width.
// Its text breaks lines with CR LF, as the unit's own documentation and the original window
// do; the document underneath keeps paragraphs only, so the breaks are put back on reading.
class MultiLineBox : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit MultiLineBox(const QString &text, QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const;
};

} // namespace kvt::single
