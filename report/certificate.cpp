/*
 * Lays out one unit test's certificate in two forms, a painted page of fixed size and a standalone
 * HTML page. Both take their heading rows from fields(), so labels, order and fallbacks stay the
 * same in the two. The painter works down the page with one running y that each block advances by
 * its own height, so the order of the drawing calls is the layout. Since that page cannot grow,
 * long texts are cut at a height limit and surplus steps become a count, while the HTML lists
 * every step.
 */
#include "report/certificate.h"

#include "report/pagestyle.h"
#include "report/timeaxis.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace kvt::report {

namespace {

constexpr qreal kLeft = 56;
constexpr qreal kRight = kCertificateWidth - 56;

// Leaves its font and pen set on the painter, so code that draws lines or frames after it must set
// its own pen again. The words are clipped to the box, which is what makes the callers' height
// limits hold.
void text(QPainter &painter, const QRectF &box, int flags, const QString &words, qreal points,
          bool bold = false, const QColor &colour = kInk)
{
    painter.setFont(pageFont(points, bold));
    painter.setPen(colour);
    painter.drawText(box, flags, words);
}

// "12.3 s"; empty when the record does not say.
QString durationText(qint64 ms)
{
    // One decimal, so 12345 ms gives "12.3 s"; a negative duration means unknown and gives an
    // empty text, which both pages show as "-".
    return ms < 0 ? QString() : QString::number(double(ms) / 1000.0, 'f', 1) + QStringLiteral(" s");
}

// "7 (/dev/ttyUSB0)".
QString portText(const Certificate &certificate)
{
    // Zero is the port's default in Certificate and counts as no port; a device name is then left
    // out too.
    if (certificate.port <= 0)
        return {};
    return certificate.device.isEmpty()
               ? QString::number(certificate.port)
               : QStringLiteral("%1 (%2)").arg(certificate.port).arg(certificate.device);
}

// The order here is the order of the rows. Values may be empty, because the callers put the "-"
// in; only the plan's name has a fallback of its own.
QList<std::pair<QString, QString>> fields(const Certificate &certificate)
{
    return {
        {QStringLiteral("Record"), certificate.recordId},
        {QStringLiteral("Unit"), certificate.unit},
        {QStringLiteral("Serial number"), certificate.serialNumber},
        {QStringLiteral("Station"), certificate.station},
        {QStringLiteral("Operator"), certificate.operatorName},
        {QStringLiteral("Tested"), certificateTime(certificate.testedAt)},
        {QStringLiteral("Duration"), durationText(certificate.durationMs)},
        {QStringLiteral("Port"), portText(certificate)},
        {QStringLiteral("Program version"), certificate.programVersion},
        {QStringLiteral("Plan"),
         certificate.planName.isEmpty() ? QStringLiteral("(unnamed)") : certificate.planName},
        {QStringLiteral("Plan hash"), certificate.planHash},
    };
}

// Escapes a text before it goes into markup: a limit of "<= 200 ms" becomes "&lt;= 200 ms" and
// shows as it was recorded.
QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

} // namespace

QString certificateTime(const QDateTime &time)
{
    if (!time.isValid())
        return QStringLiteral("-");
    // The clock time is written in the offset the value carries, not converted to the reader's
    // zone, and that offset follows it so the moment stays unambiguous.
    return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + u' ' +
           offsetText(time.offsetFromUtc());
}

QString outcomeText(const QString &outcome)
{
    return outcome.isEmpty() ? QStringLiteral("NO OUTCOME") : outcome.toUpper();
}

// Coordinates are page points, so the caller must scale the painter to its device first. The
// painter's pen, brush and font are not restored at the end.
void paintCertificate(QPainter &painter, const Certificate &certificate)
{
    painter.fillRect(QRectF(0, 0, kCertificateWidth, kCertificateHeight), Qt::white);
    painter.setRenderHint(QPainter::Antialiasing);
    qreal y = 56;
    text(painter, QRectF(kLeft, y, kRight - kLeft, 26), Qt::AlignLeft | Qt::AlignTop,
         QStringLiteral("KVT unit test certificate"), 20, true);
    y += 34;
    painter.setPen(QPen(kInk, 1.0));
    painter.drawLine(QPointF(kLeft, y), QPointF(kRight, y));
    y += 12;

    for (const auto &[name, value] : fields(certificate)) {
        text(painter, QRectF(kLeft, y, 120, 14), Qt::AlignLeft | Qt::AlignTop, name, 10, false,
             kDark);
        // A long value (a station's name, a hash) takes the lines it needs, three at most.
        const QString shown = value.isEmpty() ? QStringLiteral("-") : value;
        const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
        const qreal width = kRight - kLeft - 124;
        // Measured in bold, as it is drawn, against a box 1000 high so that only the width limits
        // the text; the cap of 42 comes after.
        const qreal height =
            std::min<qreal>(pageMetrics(painter, 10, true)
                                .boundingRect(QRectF(0, 0, width, 1000), flags, shown)
                                .height(),
                            42);
        text(painter, QRectF(kLeft + 124, y, width, height), flags, shown, 10, true);
        // A row takes at least 14 + 3 = 17, so eleven short values move y from 102 to 289.
        y += std::max<qreal>(height, 14) + 3;
    }

    // The outcome in large type, in a frame that reads without colour.
    y += 10;
    const QRectF outcome(kLeft, y, kRight - kLeft, 56);
    // Anything but exactly "pass", an empty outcome included, gets the thick frame and the grey
    // fill.
    painter.setPen(QPen(kInk, certificate.passed() ? 1.5 : 4.0));
    painter.setBrush(certificate.passed() ? Qt::white : kFaint);
    painter.drawRect(outcome);
    text(painter, outcome, Qt::AlignCenter, outcomeText(certificate.outcome), 32, true);
    y += 56 + 8;
    if (!certificate.problem.isEmpty()) {
        text(painter, QRectF(kLeft, y, kRight - kLeft, 28),
             Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, certificate.problem, 10);
        y += 28;
    }
    y += 12;

    // The columns start at 56, 176, 326 and 479; less the gap of 6, the first three are 114, 144
    // and 147 wide.
    const qreal nameX = kLeft;
    const qreal measuredX = kLeft + 120;
    const qreal limitX = kLeft + 270;
    const qreal verdictX = kRight - 60;
    // A measured value or a limit may be long (eight counts, a sentence): it wraps, three lines
    // at most, and its row grows to fit.
    const int cellFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
    // The tallest of the three wrapped cells, held between 13 and 37. The weight matters because
    // bold words are wider and may wrap sooner. The step loop also calls it to learn a row's
    // height before drawing it.
    const auto rowHeight = [&](const QString &step, const QString &measured, const QString &limit,
                               bool bold) {
        const QFontMetricsF metrics = pageMetrics(painter, 9, bold);
        qreal height = 13;
        for (const auto &[words, width] :
             {std::pair{step, measuredX - nameX - 6}, std::pair{measured, limitX - measuredX - 6},
              std::pair{limit, verdictX - limitX - 6}})
            height = std::max(
                height, metrics.boundingRect(QRectF(0, 0, width, 1000), cellFlags, words).height());
        return std::min<qreal>(height, 37);
    };
    // Draws at the current y, captured by reference, and moves it past the row, so each call lands
    // beneath the one before.
    const auto row = [&](const QString &step, const QString &measured, const QString &limit,
                         const QString &verdict, bool bold) {
        const qreal height = rowHeight(step, measured, limit, bold);
        text(painter, QRectF(nameX, y, measuredX - nameX - 6, height), cellFlags, step, 9, bold);
        text(painter, QRectF(measuredX, y, limitX - measuredX - 6, height), cellFlags, measured, 9,
             bold);
        text(painter, QRectF(limitX, y, verdictX - limitX - 6, height), cellFlags, limit, 9, bold);
        text(painter, QRectF(verdictX, y, kRight - verdictX, 13), Qt::AlignRight | Qt::AlignTop,
             verdict, 9, true);
        y += height + 2;
    };
    row(QStringLiteral("Step"), QStringLiteral("Measured"), QStringLiteral("Limit"),
        QStringLiteral("Verdict"), true);
    // Set anew because row() left the pen at the text's colour; the line lies in the gap of 2
    // beneath the headings.
    painter.setPen(QPen(kInk, 0.5));
    painter.drawLine(QPointF(kLeft, y - 1), QPointF(kRight, y - 1));
    const qreal bottom = kCertificateHeight - 80;
    qsizetype drawn = 0;
    // A step's message goes beneath its row, from the measured column on, two lines at most.
    const qreal messageWidth = kRight - measuredX;
    // Includes a gap of 2 after the text, so the result is at most 24; zero stands for no message
    // and takes no room.
    const auto messageHeight = [&](const QString &message) {
        if (message.isEmpty())
            return qreal(0);
        return std::min<qreal>(
                   pageMetrics(painter, 8, false)
                       .boundingRect(QRectF(0, 0, messageWidth, 1000), cellFlags, message)
                       .height(),
                   22) +
               2;
    };
    for (const Certificate::Step &step : certificate.steps) {
        // The 15 held back from the bottom, 762, is one plain row, 13 + 2, for the line that
        // counts the rest. The test is skipped for the last step, so that line stands for two or
        // more: with 40 steps and 25 drawn it says 15.
        const bool failed = step.verdict == u"fail";
        // The last line left says how many more the record holds.
        if (y + rowHeight(step.name, step.measured, step.limit, failed) +
                    messageHeight(step.message) >
                bottom - 15 &&
            drawn + 1 < certificate.steps.size()) {
            row(QStringLiteral("... %1 more steps, in the record")
                    .arg(certificate.steps.size() - drawn),
                {}, {}, {}, false);
            break;
        }
        row(step.name, step.measured, step.limit, failed ? step.verdict.toUpper() : step.verdict,
            failed);
        if (const qreal height = messageHeight(step.message); height > 0) {
            // The box leaves out the gap that messageHeight() added, while y advances by the whole
            // height.
            text(painter, QRectF(measuredX, y - 1, messageWidth, height - 2), cellFlags,
                 step.message, 8, false, kDark);
            y += height;
        }
        ++drawn;
    }
    if (certificate.steps.isEmpty())
        row(QStringLiteral("no steps recorded"), {}, {}, {}, false);

    // Placed from the page's foot, not from y, so it stays put however many steps were drawn.
    text(painter, QRectF(kLeft, kCertificateHeight - 60, kRight - kLeft, 12),
         Qt::AlignLeft | Qt::AlignBottom,
         QStringLiteral("Made from test record %1 by kvtctl report.").arg(certificate.recordId), 8,
         false, kDark);
}

QString certificateHtml(const Certificate &certificate)
{
    // The style text passes through arg() as well, so a percent sign in it must not be followed by
    // a digit, or it would be read as a placeholder.
    QString html =
        QStringLiteral(
            "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
            "<title>Test certificate %1</title>\n<style>\n"
            "body{font-family:\"Liberation Sans\",Arimo,Arial,Helvetica,sans-serif;color:#000;"
            "background:#fff;max-width:48em;margin:2em auto;padding:0 1em}\n"
            "h1{font-size:1.6em;border-bottom:2px solid #000;padding-bottom:.3em}\n"
            "table{border-collapse:collapse;width:100%}\n"
            "th,td{text-align:left;padding:.25em .5em;vertical-align:top}\n"
            ".fields th{font-weight:normal;color:#555;width:10em}\n"
            ".steps th{border-bottom:1px solid #000}\n"
            ".fail{font-weight:bold}\n"
            ".message td{font-size:.85em;color:#555;padding-top:0}\n"
            ".outcome{font-size:3em;font-weight:bold;text-align:center;border:2px solid #000;"
            "margin:1em 0;padding:.2em}\n"
            ".outcome.failed{border-width:6px;background:#ebebeb}\n"
            "</style>\n</head>\n<body>\n<h1>KVT unit test certificate</h1>\n<table "
            "class=\"fields\">\n")
            .arg(escaped(certificate.recordId));
    // Both values go into one arg() call, which replaces in a single pass; in chained calls a "%2"
    // inside a value would be taken for a placeholder.
    for (const auto &[name, value] : fields(certificate))
        html += QStringLiteral("<tr><th>%1</th><td>%2</td></tr>\n")
                    .arg(escaped(name), escaped(value.isEmpty() ? QStringLiteral("-") : value));
    // The space in " failed" separates two class names, giving "outcome failed", which the
    // .outcome.failed style matches.
    html += QStringLiteral("</table>\n<p class=\"outcome%1\">%2</p>\n")
                .arg(certificate.passed() ? QString() : QStringLiteral(" failed"),
                     outcomeText(certificate.outcome));
    if (!certificate.problem.isEmpty())
        html += QStringLiteral("<p>%1</p>\n").arg(escaped(certificate.problem));
    html += QStringLiteral("<table class=\"steps\">\n<tr><th>Step</th><th>Measured</th>"
                           "<th>Limit</th><th>Verdict</th></tr>\n");
    for (const Certificate::Step &step : certificate.steps) {
        const bool failed = step.verdict == u"fail";
        html += QStringLiteral("<tr%1><td>%2</td><td>%3</td><td>%4</td><td>%5</td></tr>\n")
                    .arg(failed ? QStringLiteral(" class=\"fail\"") : QString(), escaped(step.name),
                         escaped(step.measured), escaped(step.limit),
                         escaped(failed ? step.verdict.toUpper() : step.verdict));
        // The empty first cell and the span of three put the message under the measured column, as
        // on the painted page.
        if (!step.message.isEmpty())
            html +=
                QStringLiteral("<tr class=\"message\"><td></td><td colspan=\"3\">%1</td></tr>\n")
                    .arg(escaped(step.message));
    }
    html += QStringLiteral("</table>\n<p>Made from test record %1 by kvtctl report.</p>\n"
                           "</body>\n</html>\n")
                .arg(escaped(certificate.recordId));
    return html;
}

} // namespace kvt::report
