#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

class QPainter;

namespace kvt::report {

// What a test certificate states of one unit's test: read from the test record.
struct Certificate {
    struct Step {
        QString name;
        QString measured; // as recorded, with its unit ("1348 counts", "71 ms")
        QString limit;    // "<= 200 ms", "1000 to 2000"
        QString verdict;  // "pass", "fail" or "skipped"
        QString message;  // why it failed or was skipped: "channel 6 is in alarm"
    };

    QString recordId;
    QString unit;
    QString serialNumber;
    QString station;
    QString operatorName;
    QDateTime testedAt; // with the offset it was recorded at
    QString programVersion;
    QString planName; // the plan's own name, "end-of-line"; empty for one without
    QString planHash;
    int port = 0;
    QString device;         // the device the port named, "/dev/ttyUSB0"
    qint64 durationMs = -1; // from the test's start to its end; negative when unknown
    QList<Step> steps;
    QString outcome; // "pass", "fail", "error" (not run to its end) or "aborted"
    QString problem; // why it ended in error or was aborted
    bool passed() const { return outcome == u"pass"; }
};

// "2026-12-25 19:37:26 +01:00".
QString certificateTime(const QDateTime &time);
// The outcome in large type: "PASS", "FAIL", "ERROR", "ABORTED".
QString outcomeText(const QString &outcome);

// The certificate on one A4 portrait page, in points (595 x 842).
inline constexpr qreal kCertificateWidth = 595;
inline constexpr qreal kCertificateHeight = 842;
void paintCertificate(QPainter &painter, const Certificate &certificate);
// The same as a standalone HTML page.
QString certificateHtml(const Certificate &certificate);

} // namespace kvt::report
