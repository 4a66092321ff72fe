#include "tests/support/fakeport.h"
#include "tests/support/privateruntimedir.h"

// Both windows' classes are Form1, declared in a form1.h of their own.
#include "network/form1.h"
#include "single/form1.h"

#include <QAccessible>
#include <QApplication>
#include <QTest>

#include <algorithm>

namespace {

// What a screen reader finds of a control: the window's own accessible child of that name.
QAccessibleInterface *accessibleChild(QWidget &window, const QString &control)
{
    QAccessibleInterface *windowInterface = QAccessible::queryAccessibleInterface(&window);
    for (int i = 0; i < windowInterface->childCount(); ++i) {
        QAccessibleInterface *child = windowInterface->child(i);
        if (child->object() != nullptr && child->object()->objectName() == control)
            return child;
    }
    return nullptr;
}

QString textOf(QAccessibleInterface *box)
{
    QAccessibleTextInterface *text = box->textInterface();
    return text == nullptr ? QStringLiteral("<no text interface>")
                           : text->text(0, text->characterCount());
}

struct Row {
    QString program;
    QString control;
    QAccessible::Role role;
    QString name;
};

// Every control a user can see, with its role and its name.
QList<Row> rows()
{
    const QAccessible::Role button = QAccessible::Button;
    const QAccessible::Role label = QAccessible::StaticText;
    const QAccessible::Role box = QAccessible::EditableText;
    QList<Row> rows = {
        {"kvt1", "Command1", button, "Return Count"},
        {"kvt1", "Command4", button, "Calibrate"},
        {"kvt1", "Command5", button, "Reset Counts"},
        {"kvt1", "Command2", button, "Clear Recv'd Data"},
        {"kvt1", "Command3", button, "Exit"},
        {"kvt1", "Label1", label, "Comms Port"},
        {"kvt1", "Text3", box, "Comms Port"},
        {"kvt1", "Label2", label, "Channel"},
        {"kvt1", "Label3", label, "Count"},
        {"kvt1", "Label4", label, "Alarm Status"},
        {"kvt1", "Text20", box, "I.D. Help"},
        {"kvt1", "Label15", label, "Reset Channel"},
        {"kvt1", "Text21", box, "Reset Channel"},
        {"kvt1", "Text22", box, "Reset Channel Help"},
        {"kvt1", "Label13", label, "Command String"},
        {"kvt1", "Text2", box, "Command String"},
        {"kvt1", "Label14", label, "Return String"},
        {"kvt1", "Text1", box, "Return String"},

        {"kvtnet", "Command1", button, "Return Count"},
        {"kvtnet", "Command2", button, "Calibrate"},
        {"kvtnet", "Command3", button, "Reset Count"},
        {"kvtnet", "Command4", button, "Auto Scan"},
        {"kvtnet", "Command6", button, "Clear Data"},
        {"kvtnet", "Command5", button, "Exit"},
        {"kvtnet", "Label1", label, "Command String"},
        {"kvtnet", "Text2", box, "Command String"},
        {"kvtnet", "Label2", label, "Returned Data"},
        {"kvtnet", "Text3", box, "Returned Data"},
        {"kvtnet", "Text1", box, "Auto Scan"},
        {"kvtnet", "Label3", label, "Comm Port"},
        {"kvtnet", "Text4", box, "Comm Port"},
        {"kvtnet", "Label4", label, "Number of Units on Network"},
        {"kvtnet", "Text5", box, "Number of Units on Network"},
        {"kvtnet", "Label5", label, "Reset and Cal Unit Number"},
        {"kvtnet", "Text7", box, "Reset and Cal Unit Number"},
        {"kvtnet", "Label6", label, "Reset Channel"},
        {"kvtnet", "Text8", box, "Reset Channel"},
    };
    // kvt1's grid: a number label, a count box and an alarm box for each channel.
    for (int k = 1; k <= 8; ++k) {
        const QString channel = QStringLiteral("Channel %1 ").arg(k);
        rows.append({"kvt1", QStringLiteral("Label%1").arg(4 + k), label, QString::number(k)});
        rows.append(
            {"kvt1", QStringLiteral("Text%1").arg(3 + k), box, channel + QStringLiteral("Count")});
        rows.append({"kvt1", QStringLiteral("Text%1").arg(11 + k), box,
                     channel + QStringLiteral("Alarm Status")});
    }
    return rows;
}

// A unit's answer to Return Count: counts 0101 to 0808, alarms on channels 2 and 7.
const QByteArray
    kCountReply("\x02(P12/01C0101,0202,0303,0404,0505,0606,0707,0808,A01000010/06)\r\n");

} // namespace

// Both windows as assistive technology sees them through Qt's accessibility interface: every
// button, label and box is a child of its window with its role and a name that says what it
// is, and the reply of a Return Count can be read back from kvt1's return string box.
class AccessibilityTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void controls_data();
    void controls();
    void everyControlListed_data();
    void everyControlListed();
    void returnStringAfterReturnCount();

private:
    QWidget &window(const QString &program)
    {
        return program == u"kvt1" ? static_cast<QWidget &>(*m_single) : *m_network;
    }

    kvt::test::PrivateRuntimeDir m_runtime;
    kvt::test::FakePort m_singlePort;
    kvt::test::FakePort m_networkPort;
    kvt::single::Form1 *m_single = nullptr;
    kvt::network::Form1 *m_network = nullptr;
};

void AccessibilityTest::initTestCase()
{
    m_single = new kvt::single::Form1(m_singlePort);
    m_single->Form_Load();
    m_single->showAsProgramWindow();
    m_network = new kvt::network::Form1(m_networkPort);
    m_network->showAsProgramWindow();
    QVERIFY(QTest::qWaitForWindowExposed(m_single));
    QVERIFY(QTest::qWaitForWindowExposed(m_network));
}

void AccessibilityTest::cleanupTestCase()
{
    delete m_single;
    delete m_network;
}

void AccessibilityTest::controls_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QAccessible::Role>("role");
    QTest::addColumn<QString>("name"); // blanks around it aside

    for (const Row &row : rows())
        QTest::addRow("%s-%s", qPrintable(row.program), qPrintable(row.control))
            << row.program << row.control << row.role << row.name;
}

void AccessibilityTest::controls()
{
    QFETCH(QString, program);
    QFETCH(QString, control);
    QFETCH(QAccessible::Role, role);
    QFETCH(QString, name);

    QAccessibleInterface *reached = accessibleChild(window(program), control);
    QVERIFY2(reached != nullptr, "not a child of the window's accessible interface");
    QCOMPARE(reached->role(), role);
    QCOMPARE(reached->text(QAccessible::Name).trimmed(), name);
    QVERIFY(!reached->state().invisible);
}

void AccessibilityTest::everyControlListed_data()
{
    QTest::addColumn<QString>("program");

    QTest::newRow("kvt1") << "kvt1";
    QTest::newRow("kvtnet") << "kvtnet";
}

// No control a user can see is missing from the table above; kvtnet's hidden current unit
// box is there for the screen reader too, but marked invisible.
void AccessibilityTest::everyControlListed()
{
    QFETCH(QString, program);

    QAccessibleInterface *windowInterface = QAccessible::queryAccessibleInterface(&window(program));
    int visible = 0;
    for (int i = 0; i < windowInterface->childCount(); ++i) {
        if (!windowInterface->child(i)->state().invisible)
            ++visible;
    }
    const QList<Row> table = rows();
    QCOMPARE(visible, std::count_if(table.cbegin(), table.cend(),
                                    [&program](const Row &row) { return row.program == program; }));
}

// The screen reader reads the reply out of the return string box, and the alarms, shown only
// as colours, as the alarm boxes' descriptions.
void AccessibilityTest::returnStringAfterReturnCount()
{
    m_singlePort.onWrite([this](const QByteArray &) { m_singlePort.arrive(kCountReply); });

    QAccessibleInterface *returnCount = accessibleChild(*m_single, QStringLiteral("Command1"));
    QVERIFY(returnCount->actionInterface() != nullptr);
    returnCount->actionInterface()->doAction(QAccessibleActionInterface::pressAction());

    QAccessibleInterface *returnString = accessibleChild(*m_single, QStringLiteral("Text1"));
    QTRY_COMPARE(textOf(returnString), QString::fromLatin1(kCountReply));
    QCOMPARE(returnString->text(QAccessible::Value), QString::fromLatin1(kCountReply));
    QCOMPARE(accessibleChild(*m_single, QStringLiteral("Text5"))->text(QAccessible::Value),
             QStringLiteral("0202"));
    QCOMPARE(accessibleChild(*m_single, QStringLiteral("Text13"))->text(QAccessible::Description),
             QStringLiteral("Alarm"));
    QCOMPARE(accessibleChild(*m_single, QStringLiteral("Text14"))->text(QAccessible::Description),
             QStringLiteral("No alarm"));
}

QTEST_MAIN(AccessibilityTest)

#include "tst_accessibility.moc"
