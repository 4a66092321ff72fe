#pragma once

#include "linescreen/shift.h"
#include "linescreen/stationsettings.h"
#include "linescreen/stationtest.h"
#include "linescreen/stationworker.h"
#include "linescreen/verdictview.h"
#include "records/recordkeeping.h"
#include "records/testrecord.h"

#include <QThread>
#include <QTimer>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace kvt::linescreen {

// The operator's screen: one serial field, always focused; Enter tests the unit on the
// station's port on the worker's thread, its steps shown as they run; the verdict across the
// window until the next serial; the station's state, the shift and its last tests.
class StationWindow : public QWidget {
    Q_OBJECT
public:
    StationWindow(const StationSettings &settings, const StationPlan &plan,
                  const QString &planName);
    ~StationWindow() override;

    // What the buttons and keys do, for the handlers and the tests alike.
    void enterSerial(const QString &serial);
    void abortTest();
    void setOperatorName(const QString &name);
    // Sends what waits for the central server now, as after each test and every minute.
    void sendWaiting();
    // The last test's certificate as a PDF: an empty text, or why it was not written.
    QString saveCertificate(const QString &file);

    bool testing() const { return m_testing; }
    const Shift &shift() const { return m_shift; }
    const std::optional<records::TestRecord> &lastTest() const { return m_last; }
    const Outbox &outbox() const { return m_outbox; }

signals:
    // The test's record is kept (or was kept nowhere) and shown.
    void testShown();

private:
    void SerialBox_Enter();
    void AbortButton_Click();
    void CertificateButton_Click();
    void OperatorButton_Click();

    void showVerdict(const VerdictView &view);
    void showState();
    void showHistory(const QList<records::TestRecord> &tests);
    void onTestStarted(const QString &serial, int attempt);
    void onStepStarted(const QString &name);
    void onStepFinished(const records::StepRecord &step);
    void onTestEnded(const records::TestRecord &record, const records::Kept &kept);
    void onOutboxCounted(const Outbox &outbox);

    StationSettings m_settings;
    QString m_station;
    QString m_operator;
    QString m_planLine;
    QLabel *m_state = nullptr;
    QLineEdit *m_serial = nullptr;
    QPushButton *m_abort = nullptr;
    QPushButton *m_certificate = nullptr;
    QPushButton *m_changeOperator = nullptr;
    QLabel *m_verdict = nullptr;
    QLabel *m_verdictDetail = nullptr;
    QWidget *m_verdictPanel = nullptr;
    QProgressBar *m_progress = nullptr;
    QTableWidget *m_steps = nullptr;
    QLabel *m_shiftLine = nullptr;
    QTableWidget *m_history = nullptr;
    QThread m_thread;
    StationWorker *m_worker = nullptr;
    QTimer m_resend;
    bool m_testing = false;
    Shift m_shift;
    Outbox m_outbox;
    std::optional<records::TestRecord> m_last;
    QList<records::TestRecord> m_recent;
};

} // namespace kvt::linescreen
