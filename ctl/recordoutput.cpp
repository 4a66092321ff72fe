/*
 * Turns finished test records into the forms they are handed out in: a JSON object, a table for a
 * person, CSV fields and JUnit XML. The functions only build values from the record they are given
 * and keep no state; writing them to a file or an output is the caller's part. JSON, CSV and XML
 * share one stored form of the times, while the table formats its own. The failed steps named in
 * the table and the CSV, and the counts in the XML, come from comparing each step's verdict text.
 */
#include "ctl/recordoutput.h"

#include "core/bytenotation.h"

#include <QJsonArray>
#include <QXmlStreamWriter>

namespace kvt::ctl {

namespace {

using records::Outcome;
using records::StepRecord;
using records::TestRecord;

// Keeps the order of the steps; a record without a failed step gives an empty list, which the
// table uses to leave out its extra line.
QStringList failedNames(const TestRecord &record)
{
    QStringList names;
    for (const StepRecord &step : record.steps) {
        if (step.verdict == u"fail")
            names << step.name;
    }
    return names;
}

// The verdict is matched as exact text, so an unknown word simply counts 0.
int countVerdict(const TestRecord &record, const QString &verdict)
{
    int n = 0;
    for (const StepRecord &step : record.steps)
        n += step.verdict == verdict ? 1 : 0;
    return n;
}

// XML 1.0 cannot carry most control characters, not even as references: they go in the byte
// notation, as in a trace.
QString xmlText(const QString &text)
{
    // Split first and joined again afterwards, so that visibleText never sees the line breaks and
    // they stay real ones in the XML.
    QStringList lines = text.split(u'\n');
    for (QString &line : lines)
        line = visibleText(line);
    return lines.join(u'\n');
}

// Unit 3 with serial A17 gives "unit 3, serial A17"; without a serial only "unit 3" is left, with
// no dangling comma.
QString suiteName(const TestRecord &record)
{
    QString name = QStringLiteral("unit %1").arg(record.unit);
    if (!record.serial.isEmpty())
        name += QStringLiteral(", serial ") + record.serial;
    return name;
}

} // namespace

QJsonObject testRecordJson(const TestRecord &record)
{
    // An array, since the order of the steps matters and an object would not keep it.
    QJsonArray steps;
    for (const StepRecord &step : record.steps) {
        steps.append(QJsonObject{
            {QStringLiteral("name"), step.name},
            {QStringLiteral("measured"), step.measured},
            {QStringLiteral("limit"), step.limit},
            {QStringLiteral("verdict"), step.verdict},
            {QStringLiteral("message"), step.message},
            {QStringLiteral("answer"), step.answer},
        });
    }
    // QJsonObject sorts its keys, so the order here is not the order in the output. Empty values
    // are written too, so a reader finds the same keys in every record.
    return QJsonObject{
        {QStringLiteral("id"), record.id},
        {QStringLiteral("outcome"), records::outcomeName(record.outcome)},
        {QStringLiteral("startedAt"), records::storedTime(record.startedAt)},
        {QStringLiteral("endedAt"), records::storedTime(record.endedAt)},
        {QStringLiteral("station"), record.station},
        {QStringLiteral("operator"), record.operatorName},
        {QStringLiteral("serial"), record.serial},
        {QStringLiteral("unit"), record.unit},
        {QStringLiteral("port"), record.port},
        {QStringLiteral("device"), record.device},
        {QStringLiteral("programVersion"), record.programVersion},
        {QStringLiteral("planHash"), record.planHash},
        {QStringLiteral("problem"), record.problem},
        {QStringLiteral("steps"), steps},
    };
}

QStringList recordTable(const QList<TestRecord> &records)
{
    QStringList lines;
    if (records.isEmpty()) {
        lines << QStringLiteral("no records");
        return lines;
    }
    // The headings are spaced by hand to the widths below: "outcome" and two spaces make 9, the
    // field of 8 and its separating space. A changed width needs its heading changed with it.
    lines << QStringLiteral("started (UTC)        outcome  unit  serial           station      "
                            "operator   id");
    for (const TestRecord &record : records) {
        // A negative width pads on the right. A longer value is not cut but pushes the rest of its
        // row along. The time is formatted without conversion, so startedAt has to be in UTC
        // already for the heading to hold.
        QString line = QStringLiteral("%1  %2 %3 %4 %5 %6 %7")
                           .arg(record.startedAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                           .arg(records::outcomeName(record.outcome), -8)
                           .arg(record.unit, -5)
                           .arg(visibleText(record.serial), -16)
                           .arg(visibleText(record.station), -12)
                           .arg(visibleText(record.operatorName), -10)
                           .arg(record.id);
        lines << line;
        // These indented lines belong to the row above, so one record gives one to three entries
        // in the list.
        if (const QStringList failed = failedNames(record); !failed.isEmpty())
            lines << QStringLiteral("    failed: ") + failed.join(QStringLiteral(", "));
        if (!record.problem.isEmpty())
            lines << QStringLiteral("    ") + visibleText(record.problem);
    }
    return lines;
}

QStringList recordCsvHeader()
{
    // The 14 names stand in the same order as the values of recordCsvFields; a column added to one
    // must be added at the same place in the other.
    return {QStringLiteral("id"),           QStringLiteral("started"), QStringLiteral("ended"),
            QStringLiteral("outcome"),      QStringLiteral("station"), QStringLiteral("operator"),
            QStringLiteral("serial"),       QStringLiteral("unit"),    QStringLiteral("port"),
            QStringLiteral("device"),       QStringLiteral("version"), QStringLiteral("plan_hash"),
            QStringLiteral("failed_steps"), QStringLiteral("problem")};
}

QStringList recordCsvFields(const TestRecord &record)
{
    // Values go out raw, as the caller's csvLine makes the line from them. The failed steps share
    // one field, separated by spaces.
    return {record.id,
            records::storedTime(record.startedAt),
            records::storedTime(record.endedAt),
            records::outcomeName(record.outcome),
            record.station,
            record.operatorName,
            record.serial,
            record.unit,
            QString::number(record.port),
            record.device,
            record.programVersion,
            record.planHash,
            failedNames(record).join(u' '),
            record.problem};
}

QByteArray junitXml(const QList<TestRecord> &records)
{
    QByteArray xml;
    QXmlStreamWriter writer(&xml);
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    writer.writeStartElement(QStringLiteral("testsuites"));
    writer.writeAttribute(QStringLiteral("name"), QStringLiteral("kvtctl test"));
    int tests = 0;
    int failures = 0;
    int errors = 0;
    for (const TestRecord &record : records) {
        // A record that ended in an error before any step would count as nothing, so it stands for
        // one test and one error. With a second record of five steps, one of them failed, the
        // totals are 6 tests, 1 failure and 1 error.
        const bool error = record.outcome == Outcome::Error && record.steps.isEmpty();
        tests += error ? 1 : int(record.steps.size());
        failures += countVerdict(record, QStringLiteral("fail"));
        errors += error ? 1 : 0;
    }
    // The writer only goes forward, and attributes must be written before the first child element;
    // that is why the totals need a pass of their own over the records.
    writer.writeAttribute(QStringLiteral("tests"), QString::number(tests));
    writer.writeAttribute(QStringLiteral("failures"), QString::number(failures));
    writer.writeAttribute(QStringLiteral("errors"), QString::number(errors));
    for (const TestRecord &record : records) {
        // The same condition as in the first pass: if only one of them changed, the suites would
        // no longer add up to the totals.
        const bool error = record.outcome == Outcome::Error && record.steps.isEmpty();
        const QString className = QStringLiteral("kvt.unit%1").arg(record.unit);
        writer.writeStartElement(QStringLiteral("testsuite"));
        writer.writeAttribute(QStringLiteral("name"), xmlText(suiteName(record)));
        writer.writeAttribute(QStringLiteral("id"), record.id);
        writer.writeAttribute(QStringLiteral("tests"),
                              QString::number(error ? 1 : record.steps.size()));
        writer.writeAttribute(QStringLiteral("failures"),
                              QString::number(countVerdict(record, QStringLiteral("fail"))));
        writer.writeAttribute(QStringLiteral("errors"), QString::number(error ? 1 : 0));
        writer.writeAttribute(QStringLiteral("skipped"),
                              QString::number(countVerdict(record, QStringLiteral("skipped"))));
        writer.writeAttribute(QStringLiteral("timestamp"), records::storedTime(record.startedAt));
        writer.writeAttribute(QStringLiteral("hostname"), xmlText(record.station));
        // Milliseconds to seconds with three decimals: 12345 ms becomes "12.345".
        writer.writeAttribute(
            QStringLiteral("time"),
            QString::number(double(record.startedAt.msecsTo(record.endedAt)) / 1000.0, 'f', 3));
        writer.writeStartElement(QStringLiteral("properties"));
        // The braced list needs one type for all pairs, a C string and a QString, so a number
        // would have to be made text before it could join.
        for (const auto &[name, value] :
             {std::pair{"record", record.id},
              std::pair{"outcome", records::outcomeName(record.outcome)},
              std::pair{"serial", record.serial}, std::pair{"unit", record.unit},
              std::pair{"operator", record.operatorName}, std::pair{"device", record.device},
              std::pair{"version", record.programVersion},
              std::pair{"plan-hash", record.planHash}}) {
            writer.writeStartElement(QStringLiteral("property"));
            writer.writeAttribute(QStringLiteral("name"), QString::fromLatin1(name));
            writer.writeAttribute(QStringLiteral("value"), xmlText(value));
            writer.writeEndElement();
        }
        writer.writeEndElement();
        // The made-up testcase that the counts above include; it gives the record's problem a
        // place in a suite that has no steps.
        if (error) {
            writer.writeStartElement(QStringLiteral("testcase"));
            writer.writeAttribute(QStringLiteral("name"), QStringLiteral("test"));
            writer.writeAttribute(QStringLiteral("classname"), className);
            writer.writeStartElement(QStringLiteral("error"));
            writer.writeAttribute(QStringLiteral("message"), xmlText(record.problem));
            writer.writeEndElement();
            writer.writeEndElement();
        }
        for (const StepRecord &step : record.steps) {
            writer.writeStartElement(QStringLiteral("testcase"));
            writer.writeAttribute(QStringLiteral("name"), xmlText(step.name));
            writer.writeAttribute(QStringLiteral("classname"), className);
            // Any verdict other than these two adds no child element, which JUnit readers take as
            // a pass.
            if (step.verdict == u"fail") {
                writer.writeStartElement(QStringLiteral("failure"));
                writer.writeAttribute(QStringLiteral("message"), xmlText(step.message));
                // One arg call with all three values replaces the markers in a single pass, so a
                // "%2" inside a measured value stays as it is.
                writer.writeCharacters(xmlText(QStringLiteral("measured: %1\nlimit: %2\nanswer: %3")
                                                   .arg(step.measured, step.limit, step.answer)));
                writer.writeEndElement();
            } else if (step.verdict == u"skipped") {
                writer.writeStartElement(QStringLiteral("skipped"));
                writer.writeAttribute(QStringLiteral("message"), xmlText(step.message));
                writer.writeEndElement();
            }
            // Also written for a failed step, after its failure element; a step that measured
            // nothing gets no output element.
            if (!step.measured.isEmpty()) {
                writer.writeTextElement(
                    QStringLiteral("system-out"),
                    xmlText(
                        QStringLiteral("measured %1, limit %2").arg(step.measured, step.limit)));
            }
            writer.writeEndElement();
        }
        writer.writeEndElement();
    }
    writer.writeEndElement();
    writer.writeEndDocument();
    return xml;
}

} // namespace kvt::ctl
