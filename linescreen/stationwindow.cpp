/*
 * Builds the operator's window and runs it around one flag, m_testing. An accepted serial is
 * queued to a StationWorker on its own thread, whose signals come back to the window's thread and
 * fill the steps, verdict, history and shift line. enterSerial sets the flag and onTestEnded
 * clears it, so a second test cannot be queued while one is under way. The outbox reports from the
 * worker decide whether the resend timer runs. Calls into the worker are queued, except abort,
 * which has to reach it in the middle of a test.
 */
#include "linescreen/stationwindow.h"

#include "core/safetext.h"
#include "report/certificate.h"
#include "report/pageoutput.h"
#include "report/recordsource.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QSysInfo>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kvt::linescreen {

namespace {

using namespace std::chrono_literals;

// While records wait for the central server, it is tried again this often.
constexpr auto kResendEvery = 1min;

// Readable from three metres on a 1080p screen: the verdict's word some 3 cm high there.
constexpr int kHeadlinePixels = 150;
constexpr int kDetailPixels = 34;
constexpr int kStatePixels = 22;

// A list whose `wide` column takes the room the others leave.
QTableWidget *table(const QStringList &headers, int wide, QWidget *parent)
{
    // The parent owns the table; it starts without rows, and appendRow adds them.
    auto *t = new QTableWidget(0, int(headers.size()), parent);
    t->setHorizontalHeaderLabels(headers);
    t->verticalHeader()->hide();
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionMode(QAbstractItemView::NoSelection);
    t->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Must follow the call for all columns, which would otherwise set this one back to fitting its
    // contents.
    t->horizontalHeader()->setSectionResizeMode(wide, QHeaderView::Stretch);
    return t;
}

void appendRow(QTableWidget *t, const QStringList &cells)
{
    // Taken before the insert: with three rows, 3 is the index of the new fourth one.
    const int row = t->rowCount();
    t->insertRow(row);
    for (int column = 0; column < cells.size(); ++column)
        t->setItem(row, column, new QTableWidgetItem(cells.at(column)));
    t->scrollToBottom();
}

QString planLine(const QString &name, const QString &hash)
{
    return QStringLiteral("plan %1 (%2)")
        .arg(name.isEmpty() ? QStringLiteral("(unnamed)") : core::safeText(name), hash.left(8));
}

} // namespace

// The widgets come first, then the worker and its connections, and only then is the thread
// started, so that no signal can arrive before there is something to show it. Work for the worker
// is queued last.
StationWindow::StationWindow(const StationSettings &settings, const StationPlan &plan,
                             const QString &planName)
    : m_settings(settings)
    , m_station(settings.line.station.isEmpty() ? QSysInfo::machineHostName()
                                                : settings.line.station)
    , m_operator(settings.line.operatorName.isEmpty() ? records::operatorByDefault()
                                                      : settings.line.operatorName)
    , m_planLine(planLine(planName, station::planHash(plan.text)))
{
    setWindowTitle(QStringLiteral("kvtstation - %1").arg(m_station));
    QFont stateFont = font();
    stateFont.setPixelSize(kStatePixels);

    m_state = new QLabel(this);
    m_state->setFont(stateFont);
    m_state->setObjectName(QStringLiteral("state"));

    auto *serialLabel = new QLabel(QStringLiteral("&Serial number:"), this);
    serialLabel->setFont(stateFont);
    m_serial = new QLineEdit(this);
    m_serial->setObjectName(QStringLiteral("serial"));
    m_serial->setFont(stateFont);
    m_serial->setAccessibleName(QStringLiteral("Serial number"));
    // Lets the label's mnemonic, Alt+S, move the focus to the field.
    serialLabel->setBuddy(m_serial);
    m_abort = new QPushButton(QStringLiteral("&Abort (Esc)"), this);
    m_abort->setObjectName(QStringLiteral("abort"));
    m_abort->setEnabled(false);
    m_certificate = new QPushButton(QStringLiteral("Save &certificate..."), this);
    m_certificate->setObjectName(QStringLiteral("certificate"));
    // Stays off until onTestEnded has a stored record to certify.
    m_certificate->setEnabled(false);
    m_changeOperator = new QPushButton(QStringLiteral("Change &operator..."), this);
    m_changeOperator->setObjectName(QStringLiteral("operator"));

    m_verdictPanel = new QWidget(this);
    m_verdictPanel->setObjectName(QStringLiteral("verdictPanel"));
    // Without this the panel would not paint the Window colour that showVerdict puts in its
    // palette.
    m_verdictPanel->setAutoFillBackground(true);
    m_verdict = new QLabel(m_verdictPanel);
    m_verdict->setObjectName(QStringLiteral("verdict"));
    m_verdict->setAlignment(Qt::AlignCenter);
    QFont headline = font();
    headline.setPixelSize(kHeadlinePixels);
    headline.setBold(true);
    m_verdict->setFont(headline);
    m_verdictDetail = new QLabel(m_verdictPanel);
    m_verdictDetail->setObjectName(QStringLiteral("verdictDetail"));
    m_verdictDetail->setAlignment(Qt::AlignCenter);
    m_verdictDetail->setWordWrap(true);
    QFont detail = font();
    detail.setPixelSize(kDetailPixels);
    m_verdictDetail->setFont(detail);
    auto *panelLayout = new QVBoxLayout(m_verdictPanel);
    panelLayout->addWidget(m_verdict);
    panelLayout->addWidget(m_verdictDetail);

    m_progress = new QProgressBar(this);
    // Counts recorded steps rather than plan steps, because onStepFinished moves the bar by one
    // for each recorded step.
    m_progress->setRange(0, plan.stepCount());
    m_progress->setValue(0);
    m_progress->setFormat(QStringLiteral("%v of %m steps"));
    // Columns count from 0, so the 2 below gives the spare width to Limit; in the history, 3 gives
    // it to Failed steps.
    m_steps = table({QStringLiteral("Step"), QStringLiteral("Measured"), QStringLiteral("Limit"),
                     QStringLiteral("Verdict")},
                    2, this);
    m_steps->setObjectName(QStringLiteral("steps"));
    m_shiftLine = new QLabel(this);
    m_shiftLine->setObjectName(QStringLiteral("shift"));
    m_shiftLine->setFont(stateFont);
    m_history = table({QStringLiteral("Time"), QStringLiteral("Serial"), QStringLiteral("Outcome"),
                       QStringLiteral("Failed steps")},
                      3, this);
    m_history->setObjectName(QStringLiteral("history"));

    auto *entry = new QHBoxLayout;
    entry->addWidget(serialLabel);
    entry->addWidget(m_serial, 1);
    entry->addWidget(m_abort);
    entry->addWidget(m_certificate);
    entry->addWidget(m_changeOperator);
    auto *lists = new QHBoxLayout;
    lists->addWidget(m_steps, 1);
    lists->addWidget(m_history, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_state);
    layout->addLayout(entry);
    // Stretch 3 here against 2 for the lists shares out the spare height between them, the larger
    // part going to the verdict.
    layout->addWidget(m_verdictPanel, 3);
    layout->addWidget(m_progress);
    layout->addWidget(m_shiftLine);
    layout->addLayout(lists, 2);

    // The keyboard reaches every action; the lists are read, never typed in.
    setTabOrder(m_serial, m_abort);
    // Each call puts its second widget right after its first, so the calls have to follow the
    // chain from start to end.
    setTabOrder(m_abort, m_certificate);
    setTabOrder(m_certificate, m_changeOperator);
    setTabOrder(m_changeOperator, m_steps);
    setTabOrder(m_steps, m_history);
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Escape has to work wherever the focus is in the window, as it is normally in the serial
    // field and not on the button.
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &StationWindow::AbortButton_Click);
    connect(m_serial, &QLineEdit::returnPressed, this, &StationWindow::SerialBox_Enter);
    connect(m_abort, &QPushButton::clicked, this, &StationWindow::AbortButton_Click);
    connect(m_certificate, &QPushButton::clicked, this, &StationWindow::CertificateButton_Click);
    connect(m_changeOperator, &QPushButton::clicked, this, &StationWindow::OperatorButton_Click);

    // Made without a parent, since Qt does not move an object that has one to another thread. The
    // thread's finished signal deletes it instead.
    m_worker = new StationWorker(settings, plan);
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    // The worker now belongs to the other thread, so these connections are queued and the slots
    // run on the window's thread, where widgets may be touched.
    connect(m_worker, &StationWorker::testStarted, this, &StationWindow::onTestStarted);
    connect(m_worker, &StationWorker::stepStarted, this, &StationWindow::onStepStarted);
    connect(m_worker, &StationWorker::stepFinished, this, &StationWindow::onStepFinished);
    connect(m_worker, &StationWorker::testEnded, this, &StationWindow::onTestEnded);
    connect(m_worker, &StationWorker::outboxCounted, this, &StationWindow::onOutboxCounted);
    connect(m_worker, &StationWorker::historyRead, this, &StationWindow::showHistory);
    m_thread.start();

    // Only the interval is set here; onOutboxCounted starts and stops the timer.
    m_resend.setInterval(kResendEvery);
    connect(&m_resend, &QTimer::timeout, this, &StationWindow::sendWaiting);

    // Never the URL as given: it may hold a password.
    m_outbox.where = settings.line.db ? settings.line.db->shown() : QString();
    showVerdict(idleView());
    showState();
    m_shiftLine->setText(QStringLiteral("This shift: ") + m_shift.text());
    // Queued, so the window need not wait for a database. The worker handles its calls in turn:
    // the history is read before waiting records are sent.
    QMetaObject::invokeMethod(m_worker, &StationWorker::readHistory);
    sendWaiting();
    m_serial->setFocus();
}

// The result comes back later through onOutboxCounted, which also updates the state line.
void StationWindow::sendWaiting()
{
    QMetaObject::invokeMethod(m_worker, &StationWorker::sendWaiting);
}

// The order matters: abort lets a running test end early, quit ends the event loop once that call
// has returned, and wait holds on until the thread is done, as destroying a running QThread ends
// the program.
StationWindow::~StationWindow()
{
    m_worker->abort();
    m_thread.quit();
    m_thread.wait();
}

void StationWindow::SerialBox_Enter()
{
    const QString serial = m_serial->text();
    // Cleared whether or not the serial is accepted, so the next scan starts in an empty field
    // instead of being added to the old text.
    m_serial->clear();
    enterSerial(serial);
}

void StationWindow::AbortButton_Click()
{
    abortTest();
    m_serial->setFocus();
}

void StationWindow::CertificateButton_Click()
{
    if (!m_last)
        return;
    const QString file = QFileDialog::getSaveFileName(
        this, QStringLiteral("Save certificate"),
        QStringLiteral("certificate-%1.pdf").arg(m_last->serial), QStringLiteral("PDF (*.pdf)"));
    if (!file.isEmpty()) {
        // An empty text means the file was written. A problem is added below the detail already
        // shown, so the verdict stays in view.
        if (const QString problem = saveCertificate(file); !problem.isEmpty())
            m_verdictDetail->setText(m_verdictDetail->text() + u'\n' + problem);
    }
    m_serial->setFocus();
}

void StationWindow::OperatorButton_Click()
{
    bool given = false;
    const QString name = QInputDialog::getText(this, QStringLiteral("Change operator"),
                                               QStringLiteral("Who tests from now on:"),
                                               QLineEdit::Normal, m_operator, &given)
                             .trimmed();
    // Cancel leaves given false and a name of spaces is trimmed to nothing; either way the
    // operator stays as before.
    if (given && !name.isEmpty())
        setOperatorName(name);
    m_serial->setFocus();
}

void StationWindow::enterSerial(const QString &serial)
{
    // A serial entered during a test is dropped, not kept for afterwards.
    if (m_testing)
        return;
    // A refusal changes the verdict panel alone: the steps, the history and the last record stay,
    // and no test is counted.
    if (const QString why = serialRefusal(serial, m_settings.serialPattern); !why.isEmpty()) {
        showVerdict(refusedView(serial, why));
        return;
    }
    // Set before the call is queued, so that a second Enter is turned away even if the worker has
    // not begun yet.
    m_testing = true;
    m_abort->setEnabled(true);
    m_certificate->setEnabled(false);
    m_steps->setRowCount(0);
    m_progress->setValue(0);
    // The attempt is not known yet, hence 0: the worker looks up earlier tests of the serial, and
    // onTestStarted then shows the real number.
    showVerdict(testingView(serial, 0));
    // The lambda holds copies because it runs later on the worker's thread. The operator is thus
    // fixed here, and a name changed during the test counts from the next one.
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, serial, name = m_operator] { worker->test(serial, name); });
}

void StationWindow::abortTest()
{
    // Called directly: the worker's event loop is held by the running test, so a queued call would
    // arrive only after its end. The window stays in its testing state until onTestEnded.
    if (m_testing)
        m_worker->abort();
}

void StationWindow::setOperatorName(const QString &name)
{
    m_operator = name;
    showState();
}

QString StationWindow::saveCertificate(const QString &file)
{
    // Callers can get here without the button, so the missing record is answered with a text as
    // well.
    if (!m_last)
        return QStringLiteral("no test to certify yet");
    const report::Certificate certificate = report::certificateOf(*m_last);
    const QByteArray bytes = report::pageBytes(
        report::PageFormat::Pdf, QSizeF(report::kCertificateWidth, report::kCertificateHeight),
        QStringLiteral("Test certificate %1").arg(certificate.recordId),
        [&](QPainter &painter) { report::paintCertificate(painter, certificate); });
    return report::writeFile(file, bytes);
}

void StationWindow::onTestStarted(const QString &serial, int attempt)
{
    showVerdict(testingView(serial, attempt));
}

void StationWindow::onStepStarted(const QString &name)
{
    m_progress->setFormat(QStringLiteral("%v of %m steps: ") + core::safeText(name));
}

void StationWindow::onStepFinished(const records::StepRecord &step)
{
    appendRow(m_steps, {core::safeText(step.name), core::safeText(step.measured),
                        core::safeText(step.limit), step.verdict});
    // An aborted test adds no more steps, so the bar stays where the test stopped until the next
    // serial resets it.
    m_progress->setValue(m_progress->value() + 1);
}

void StationWindow::onTestEnded(const records::TestRecord &record, const records::Kept &kept)
{
    m_testing = false;
    m_abort->setEnabled(false);
    m_progress->setFormat(QStringLiteral("%v of %m steps"));
    showVerdict(verdictOf(record, kept));
    // A test that was not stored leaves m_last and the history alone. The certificate button,
    // turned off by enterSerial, then stays off, so it cannot offer an earlier test's certificate
    // under this verdict.
    if (kept.stored) {
        m_last = record;
        m_certificate->setEnabled(true);
        QList<records::TestRecord> recent = m_recent;
        recent << record;
        showHistory(recent);
    }
    // Counted whether or not the record was stored, unlike the history above.
    m_shift.add(record);
    m_shiftLine->setText(QStringLiteral("This shift: ") + m_shift.text());
    m_serial->setFocus();
    // Comes last, so that a listener finds the verdict, shift and history already up to date.
    emit testShown();
}

void StationWindow::onOutboxCounted(const Outbox &outbox)
{
    m_outbox = outbox;
    // The timer runs only while a central server has records to get. Starting it again restarts
    // its interval, so the minute counts from the latest report.
    if (outbox.waiting > 0 && outbox.central)
        m_resend.start();
    else
        m_resend.stop();
    showState();
}

void StationWindow::showVerdict(const VerdictView &view)
{
    // Starts from the present palette to keep its other colours; the two labels are the panel's
    // children and take the text colour from it.
    QPalette palette = m_verdictPanel->palette();
    palette.setColor(QPalette::Window, verdictBackground(view.kind));
    palette.setColor(QPalette::WindowText, verdictForeground(view.kind));
    m_verdictPanel->setPalette(palette);
    m_verdict->setText(view.headline);
    m_verdictDetail->setText(view.detail);
    m_verdictPanel->setAccessibleName(view.text());
    m_verdict->setAccessibleName(view.text());
}

void StationWindow::showState()
{
    // Waiting records are looked at before reached. One gives "offline: 1 record waits", three
    // give "offline: 3 records wait".
    QString records;
    if (!m_outbox.central)
        records = QStringLiteral("records: %1")
                      .arg(core::safeText(m_outbox.where.isEmpty() ? QStringLiteral("station file")
                                                                   : m_outbox.where));
    else if (m_outbox.waiting > 0)
        records = QStringLiteral("offline: %1 record%2 wait%3")
                      .arg(m_outbox.waiting)
                      .arg(m_outbox.waiting == 1 ? QString() : QStringLiteral("s"),
                           m_outbox.waiting == 1 ? QStringLiteral("s") : QString());
    else if (m_outbox.reached)
        records = QStringLiteral("central server: connected");
    else
        records = QStringLiteral("central server: not reached");
    m_state->setText(QStringLiteral("station %1 | operator %2 | %3 | port %4, unit %5 | %6")
                         .arg(core::safeText(m_station), core::safeText(m_operator), m_planLine)
                         .arg(m_settings.line.port)
                         .arg(m_settings.line.unitText, records));
    m_state->setAccessibleName(m_state->text());
}

void StationWindow::showHistory(const QList<records::TestRecord> &tests)
{
    // Expects the newest test at the end of the list and drops the surplus from the front.
    m_recent = tests.size() > StationWorker::kHistoryLength
                   ? tests.sliced(tests.size() - StationWorker::kHistoryLength)
                   : tests;
    m_history->setRowCount(0);
    for (const records::TestRecord &record : m_recent) {
        QString outcome = records::outcomeName(record.outcome);
        // A first test gets no mark; attempt 3 has "(retest 3)" after its outcome.
        if (record.attempt > 1)
            outcome += QStringLiteral(" (retest %1)").arg(record.attempt);
        // startedAt is taken in UTC, so it is turned into local time for the operator.
        appendRow(m_history,
                  {record.startedAt.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                   core::safeText(record.serial), outcome,
                   failedStepLines(record).join(QStringLiteral("; "))});
    }
}

} // namespace kvt::linescreen
