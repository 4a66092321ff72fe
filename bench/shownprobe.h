#pragma once

#include <QGenericPlugin>

namespace kvt::bench {

// Loaded into a program by the environment (QT_QPA_GENERIC_PLUGINS=kvtshownprobe, with
// QT_PLUGIN_PATH naming the directory that holds generic/), it notes the moment the program's
// first window has been painted, prints "shown <peak RSS in kB>" to standard output and then
// closes the program's windows, as a user would: start-up is timed on the programs as they
// are, unchanged.
class ShownProbe : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "shownprobe.json")
public:
    QObject *create(const QString &key, const QString &) override;
};

class ShownWatch : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void report();

    bool m_painted = false;
};

} // namespace kvt::bench
