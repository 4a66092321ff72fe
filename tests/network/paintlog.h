#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>

class QLineEdit;

namespace kvt::test {

// What reached the screen, in order: "paint Text3 <text>" each time a watched box paints a text
// other than the one it painted last (control bytes as <STX>, <CR>, <LF>), with the test's own
// notes between.
class PaintLog : public QObject {
public:
    explicit PaintLog(const QList<QLineEdit *> &boxes);

    void note(const QString &entry) { m_entries << entry; }
    const QStringList &entries() const { return m_entries; }
    static QString painted(const QString &boxName, const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QStringList m_entries;
    QHash<QObject *, QString> m_lastPainted;
};

} // namespace kvt::test
