#include "scenarios.h"

#include "fatal.h"
#include "formcontrols.h"
#include "nobodysruntime.h"
#include "serialport.h"

#include "../../network/form1.h"
#include "../../single/form1.h"

#include <QAccessible>
#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <functional>
#include <unistd.h>

namespace kvt::test {

namespace {

constexpr int kNestAfterMs = 50;

QString Setting(const char *name)
{
    return qEnvironmentVariable(name);
}

void Say(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// What the box shows a person: rich text would be shown as formatted, not as typed.
QString ShownText(const QMessageBox &box)
{
    auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    if (label == nullptr)
        return box.text();
    QAccessibleInterface *shown = QAccessible::queryAccessibleInterface(label);
    return shown != nullptr ? shown->text(QAccessible::Name) : label->text();
}

// Stands in for the person who reads a message box and clicks OK.
void ReadMessageBoxes(QApplication &app)
{
    auto *reader = new QTimer(&app);
    QObject::connect(reader, &QTimer::timeout, &app, [] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            Say(QStringLiteral("box: ") + ShownText(*box));
            box->accept();
        }
    });
    reader->start(20);
}

// Root may open any device: the child gives up root for nobody, in the alias directory the
// test made for nobody.
void BecomeNobody(const QString &runtimeDirectory)
{
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
        Say(QStringLiteral("cannot become nobody"));
        std::exit(4);
    }
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDirectory));
}

void TypeInto(QWidget &form)
{
    const QStringList entries = Setting("KVT_TYPE").split(u',', Qt::SkipEmptyParts);
    for (const QString &entry : entries) {
        const QString box = entry.section(u'=', 0, 0);
        const QByteArray text = QByteArray::fromHex(entry.section(u'=', 1).toLatin1());
        Box(form, qPrintable(box))->setText(QString::fromUtf8(text));
    }
}

// Clicks the first control; each further one is clicked from a timer that fires inside the
// reply wait of the one before.
void ClickNested(QWidget &form, const QStringList &controls, int index)
{
    if (index + 1 < controls.size()) {
        QTimer::singleShot(kNestAfterMs, &form,
                           [&form, controls, index] { ClickNested(form, controls, index + 1); });
    }
    if (controls.at(index) == QLatin1String("close-window"))
        form.windowHandle()->close();
    else
        Click(form.findChild<QWidget *>(controls.at(index)));
}

// The event loop runs meanwhile. (Not by QApplication::exec: the quit that ends it closes the
// window, and closing the window ends the program.)
void IdleFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

int Drive(QWidget &form)
{
    const int startMs = Setting("KVT_START_MS").toInt();
    if (startMs > 0) {
        Say(QStringLiteral("running"));
        IdleFor(startMs);
    }
    TypeInto(form);
    const QStringList clicks = Setting("KVT_CLICKS").split(u',', Qt::SkipEmptyParts);
    if (!clicks.isEmpty())
        ClickNested(form, clicks, 0);
    Say(QStringLiteral("returned"));
    const int idleMs = Setting("KVT_IDLE_MS").toInt();
    if (idleMs > 0) {
        Say(QStringLiteral("idle"));
        IdleFor(idleMs);
    }
    return 0;
}

} // namespace

int RunReliabilityChild(int argc, char *argv[])
{
    if (qEnvironmentVariableIsSet("KVT_NOBODY"))
        BecomeNobody(Setting("KVT_NOBODY"));
    QApplication app(argc, argv);
    ReadMessageBoxes(app);
    SerialPort port;
    // As the programs' main() does: a device lost while open ends the program.
    QObject::connect(&port, &SerialPort::deviceLost, &port, &Fatal);
    if (Setting("KVT_PROGRAM") == QLatin1String("kvt1")) {
        single::Form1 form(port);
        form.Form_Load();
        form.showAsProgramWindow();
        return Drive(form);
    }
    network::Form1 form(port);
    form.showAsProgramWindow();
    return Drive(form);
}

QList<QPair<QString, QString>> ChildSetting(const QString &program, const QStringList &clicks,
                                            const QList<QPair<QString, QString>> &typed, int idleMs)
{
    QStringList entries;
    for (const auto &[box, text] : typed)
        entries << box + u'=' + QString::fromLatin1(text.toUtf8().toHex());
    return {{QStringLiteral("KVT_PROGRAM"), program},
            {QStringLiteral("KVT_CLICKS"), clicks.join(u',')},
            {QStringLiteral("KVT_TYPE"), entries.join(u',')},
            {QStringLiteral("KVT_IDLE_MS"), QString::number(idleMs)}};
}

} // namespace kvt::test
