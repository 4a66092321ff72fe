#include "single/multilinebox.h"

namespace kvt::single {

MultiLineBox::MultiLineBox(const QString &text, QWidget *parent)
    : QPlainTextEdit(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab moves on to the next control, as in every other box of the window.
    setTabChangesFocus(true);
    // The boxes were sized for their lines with no room to spare, none for Qt's four pixels.
    document()->setDocumentMargin(0);
    setText(text);
}

void MultiLineBox::setText(const QString &text)
{
    // A CR LF pair becomes one paragraph break here.
    setPlainText(text);
}

QString MultiLineBox::text() const
{
    QString text = toPlainText();
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

} // namespace kvt::single
