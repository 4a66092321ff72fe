/*
 * Turns a test's record and the fate of its keeping into what the verdict panel shows: a kind, a
 * headline and detail lines. The view functions build a VerdictView without keeping any state, and
 * the two colour functions then work from its kind alone. Text from the record goes through
 * core::safeText on its way into the detail.
 */
#include "linescreen/verdictview.h"

#include "core/safetext.h"

namespace kvt::linescreen {

using records::Outcome;

namespace {

QString serialLine(const records::TestRecord &record)
{
    // The retest part is appended after the serial is filled in, so a "%1" inside a serial is
    // never taken for a placeholder. Attempt 1 adds nothing; attempt 3 adds ", retest 3".
    QString line = QStringLiteral("serial %1").arg(core::safeText(record.serial));
    if (record.attempt > 1)
        line += QStringLiteral(", retest %1").arg(record.attempt);
    return line;
}

} // namespace

QStringList failedStepLines(const records::TestRecord &record)
{
    QStringList lines;
    for (const records::StepRecord &step : record.steps) {
        // Just the exact word "fail" counts. The two-argument arg() replaces both places in one
        // pass, so a "%2" in a step's name stays as it is.
        if (step.verdict == u"fail")
            lines << QStringLiteral("%1: %2").arg(core::safeText(step.name),
                                                  core::safeText(step.message));
    }
    return lines;
}

VerdictView verdictOf(const records::TestRecord &record, const records::Kept &kept)
{
    VerdictView view;
    QStringList lines{serialLine(record)};
    // Decided before the outcome is looked at: a passed test whose record was not stored returns
    // here as ERROR, and failed steps are not listed.
    if (!kept.stored) {
        view.kind = VerdictView::Kind::Error;
        view.headline = QStringLiteral("ERROR");
        lines
            << QStringLiteral("the record was kept nowhere: %1").arg(core::safeText(kept.problem));
        view.detail = lines.join(u'\n');
        return view;
    }
    switch (record.outcome) {
    case Outcome::Pass:
        view.kind = VerdictView::Kind::Pass;
        view.headline = QStringLiteral("PASS");
        break;
    case Outcome::Fail:
        view.kind = VerdictView::Kind::Fail;
        view.headline = QStringLiteral("FAIL");
        lines << failedStepLines(record);
        break;
    case Outcome::Error:
        view.kind = VerdictView::Kind::Error;
        view.headline = QStringLiteral("ERROR");
        lines << core::safeText(record.problem);
        break;
    case Outcome::Aborted:
        view.kind = VerdictView::Kind::Aborted;
        view.headline = QStringLiteral("ABORTED");
        lines << core::safeText(record.problem);
        break;
    }
    view.detail = lines.join(u'\n');
    return view;
}

VerdictView testingView(const QString &serial, int attempt)
{
    // A temporary record with just these two fields lets serialLine word the line as it does for
    // the finished test.
    records::TestRecord record;
    record.serial = serial;
    record.attempt = attempt;
    return {VerdictView::Kind::Testing, QStringLiteral("TESTING"), serialLine(record)};
}

VerdictView refusedView(const QString &serial, const QString &why)
{
    return {VerdictView::Kind::Refused, QStringLiteral("NOT TESTED"),
            QStringLiteral("\"%1\": %2").arg(core::safeText(serial), why)};
}

VerdictView idleView()
{
    return {VerdictView::Kind::Idle, QStringLiteral("READY"),
            QStringLiteral("scan the serial number of the unit on the station")};
}

QColor verdictBackground(VerdictView::Kind kind)
{
    switch (kind) {
    case VerdictView::Kind::Pass:
        return QColor(0x1b, 0x7f, 0x2e);
    case VerdictView::Kind::Fail:
        return QColor(0xc0, 0x1c, 0x1c);
    case VerdictView::Kind::Error:
    case VerdictView::Kind::Refused:
        return QColor(0xf0, 0xa0, 0x00);
    case VerdictView::Kind::Aborted:
        return QColor(0x60, 0x60, 0x60);
    case VerdictView::Kind::Testing:
        return QColor(0x1e, 0x4f, 0x8c);
    case VerdictView::Kind::Idle:
        break;
    }
    // Idle's light grey, and the fallback for a value outside the enum.
    return QColor(0xd8, 0xd8, 0xd8);
}

QColor verdictForeground(VerdictView::Kind kind)
{
    // Black goes on the light backgrounds, amber and light grey; a changed background needs this
    // choice looked at again.
    return kind == VerdictView::Kind::Error || kind == VerdictView::Kind::Refused ||
                   kind == VerdictView::Kind::Idle
               ? QColor(Qt::black)
               : QColor(Qt::white);
}

} // namespace kvt::linescreen
