/*
 * Turns test and scan records into table lines, CSV fields, JSON and JUnit XML. The table and CSV
 * forms pair a header function with a function for one record, and the two must keep the same
 * columns in the same order. A test's JSON is built in two ways, as an object and directly as
 * indented bytes for a listing, and both must carry the same keys. JUnitWriter streams one suite a
 * record and counts on the way; its totals are known only after the last add(), so they are put in
 * afterwards at a position it noted at the start.
 */
#include "station/recordoutput.h"

#include "core/bytenotation.h"
#include "core/csvwriter.h"
#include "core/safetext.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QXmlStreamWriter>

namespace kvt::station {

namespace {

using records::Outcome;
using records::StepRecord;
using records::TestRecord;

// Keeps the order of the steps, and a name twice if two steps of that name failed. The table and
// the CSV both take their failed steps from here.
QStringList failedNames(const TestRecord &record)
{
    QStringList names;
    for (const StepRecord &step : record.steps) {
        if (step.verdict == u"fail")
            names << step.name;
    }
    return names;
}

// The verdict is compared exactly, case included.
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
    // Each line is converted on its own and the lines joined again, so the line breaks stay real
    // ones and do not go through the notation.
    QStringList lines = text.split(u'\n');
    for (QString &line : lines)
        line = core::visibleText(line);
    return lines.join(u'\n');
}

// A test that could not run to its end (the port failed, the unit never answered) or was
// stopped: an error of its own beside its steps, with why, so that nothing reads it as passed.
bool endedBeforeItsEnd(const TestRecord &record)
{
    return record.outcome == Outcome::Error || record.outcome == Outcome::Aborted;
}

// Gives "unit 5, serial A17", or just "unit 5" when the record has no serial.
QString suiteName(const TestRecord &record)
{
    QString name = QStringLiteral("unit %1").arg(record.unit);
    if (!record.serial.isEmpty())
        name += QStringLiteral(", serial ") + record.serial;
    return name;
}

} // namespace

// QJsonObject sorts its keys, so their order here does not matter. A key added here must also go
// into testRecordJsonElement(), there at its sorted place.
QJsonObject testRecordJson(const TestRecord &record)
{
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
        {QStringLiteral("attempt"), record.attempt},
        {QStringLiteral("steps"), steps},
    };
}

// Built from the same header, line and "none" functions as the streamed listing, so the two cannot
// differ.
QStringList recordTable(const QList<TestRecord> &records)
{
    if (records.isEmpty())
        return {recordTableNone()};
    QStringList lines{recordTableHeader()};
    for (const TestRecord &record : records)
        lines << recordTableLines(record);
    return lines;
}

QString recordTableHeader()
{
    // The gaps follow the widths in recordTableLines(): 19 characters of time and two spaces put
    // "outcome" at column 21, counted from 0, and its width of 8 and a space put "unit" at column
    // 30. Change both together.
    return QStringLiteral("started (UTC)        outcome  unit  serial           station      "
                          "operator   id");
}

QString recordTableNone()
{
    return QStringLiteral("no records");
}

QStringList recordTableLines(const TestRecord &record)
{
    // A negative width pads on the right. It does not cut: a serial of 20 characters stays whole
    // and moves the rest of its line to the right.
    QStringList lines{QStringLiteral("%1  %2 %3 %4 %5 %6 %7")
                          .arg(record.startedAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                          .arg(records::outcomeName(record.outcome), -8)
                          .arg(core::safeText(record.unit), -5)
                          .arg(core::safeText(record.serial), -16)
                          .arg(core::safeText(record.station), -12)
                          .arg(core::safeText(record.operatorName), -10)
                          .arg(core::safeText(record.id))};
    if (const QStringList failed = failedNames(record); !failed.isEmpty())
        lines << QStringLiteral("    failed: ") + core::safeText(failed.join(QStringLiteral(", ")));
    // A record takes one to three lines: the failed steps and the problem appear only when there
    // are some.
    if (!record.problem.isEmpty())
        lines << QStringLiteral("    ") + core::safeText(record.problem);
    return lines;
}

QByteArray jsonArrayElement(const QJsonObject &object, bool first)
{
    // The indented text ends in a line break, which is cut off because the separator or the
    // array's end brings its own. The remaining line breaks are layout, since one inside a string
    // is written as an escape, so indenting after each of them cannot change a value. A key at 4
    // spaces ends up at 8.
    QByteArray element = QJsonDocument(object).toJson(QJsonDocument::Indented);
    element.chop(1);
    element.replace('\n', "\n    ");
    // The separator stands before an element and not after it, so a record can be written without
    // knowing whether another follows.
    return (first ? QByteArrayLiteral("[\n    ") : QByteArrayLiteral(",\n    ")) + element;
}

namespace {

// A JSON string as QJsonDocument writes it: UTF-8, with the quote, the backslash and the
// control characters escaped, and what is no valid UTF-16 (a lone surrogate) as \uXXXX.
void appendJsonString(QByteArray &out, const QString &text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    const char16_t *at = reinterpret_cast<const char16_t *>(text.constData());
    const char16_t *const end = at + text.size();
    while (at != end) {
        const char16_t u = *at++;
        if (u < 0x80) {
            // Printable ASCII goes out as it is, and so does 0x7f, since only the codes below 0x20
            // need an escape.
            if (u >= 0x20 && u != u'"' && u != u'\\') {
                out += char(u);
                continue;
            }
            out += '\\';
            switch (u) {
            case u'"':
                out += '"';
                break;
            case u'\\':
                out += '\\';
                break;
            case 0x08:
                out += 'b';
                break;
            case 0x0c:
                out += 'f';
                break;
            case 0x0a:
                out += 'n';
                break;
            case 0x0d:
                out += 'r';
                break;
            case 0x09:
                out += 't';
                break;
            default:
                out += "u00";
                out += kHex[u >> 4];
                out += kHex[u & 0xf];
            }
        } else if (u < 0x800) {
            // Two bytes, with 5 and 6 bits of the code: U+00E9 becomes c3 a9.
            out += char(0xc0 | (u >> 6));
            out += char(0x80 | (u & 0x3f));
        } else if (QChar::isHighSurrogate(u) && at != end && QChar::isLowSurrogate(*at)) {
            // The low surrogate is consumed here too, and the pair becomes four bytes: d83d de00
            // is U+1F600, written f0 9f 98 80.
            const char32_t code = QChar::surrogateToUcs4(u, *at++);
            out += char(0xf0 | (code >> 18));
            out += char(0x80 | ((code >> 12) & 0x3f));
            out += char(0x80 | ((code >> 6) & 0x3f));
            out += char(0x80 | (code & 0x3f));
        } else if (QChar::isSurrogate(u)) {
            out += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4)
                out += kHex[(u >> shift) & 0xf];
        } else {
            // Three bytes, with 4, 6 and 6 bits of the code: U+20AC becomes e2 82 ac.
            out += char(0xe0 | (u >> 12));
            out += char(0x80 | ((u >> 6) & 0x3f));
            out += char(0x80 | (u & 0x3f));
        }
    }
    out += '"';
}

// `"name": "text"` on a line of its own at `indent`, as QJsonDocument orders an object's keys.
void appendMember(QByteArray &out, QByteArrayView indent, QByteArrayView name, const QString &text,
                  bool last = false)
{
    out += indent;
    out += '"';
    // The name is not escaped, so it must be a plain key, as the literals passed below are.
    out += name;
    out += "\": ";
    appendJsonString(out, text);
    // JSON allows no comma after an object's last member, so the caller has to say which one that
    // is.
    out += last ? "\n" : ",\n";
}

} // namespace

QByteArray testRecordJsonElement(const TestRecord &record, bool first)
{
    // The element's braces stand at 4 spaces inside the array, so its fields stand at 8, a step's
    // braces at 12 and a step's fields at 16.
    constexpr QByteArrayView kField = "        ";
    constexpr QByteArrayView kStepField = "                ";
    QByteArray out;
    // A rough size to save reallocations; longer texts still make the array grow.
    out.reserve(1024 + 512 * record.steps.size());
    // Opens the array or separates the elements just as jsonArrayElement() does, so that
    // jsonArrayEnd() can close either kind.
    out += first ? "[\n    {\n" : ",\n    {\n";
    out += kField;
    // The attempt and the port are numbers in testRecordJson(), so they are written without
    // quotes. The members follow in sorted order, from "attempt" to "unit".
    out += "\"attempt\": " + QByteArray::number(record.attempt) + ",\n";
    appendMember(out, kField, "device", record.device);
    appendMember(out, kField, "endedAt", records::storedTime(record.endedAt));
    appendMember(out, kField, "id", record.id);
    appendMember(out, kField, "operator", record.operatorName);
    appendMember(out, kField, "outcome", records::outcomeName(record.outcome));
    appendMember(out, kField, "planHash", record.planHash);
    out += kField;
    out += "\"port\": " + QByteArray::number(record.port) + ",\n";
    appendMember(out, kField, "problem", record.problem);
    appendMember(out, kField, "programVersion", record.programVersion);
    appendMember(out, kField, "serial", record.serial);
    appendMember(out, kField, "startedAt", records::storedTime(record.startedAt));
    appendMember(out, kField, "station", record.station);
    out += kField;
    // Without steps the loop adds nothing, and the closing bracket follows on the next line: still
    // a valid, empty array.
    out += "\"steps\": [\n";
    for (qsizetype i = 0; i < record.steps.size(); ++i) {
        const StepRecord &step = record.steps.at(i);
        out += "            {\n";
        appendMember(out, kStepField, "answer", step.answer);
        appendMember(out, kStepField, "limit", step.limit);
        appendMember(out, kStepField, "measured", step.measured);
        appendMember(out, kStepField, "message", step.message);
        appendMember(out, kStepField, "name", step.name);
        appendMember(out, kStepField, "verdict", step.verdict, true);
        out += i + 1 < record.steps.size() ? "            },\n" : "            }\n";
    }
    out += kField;
    out += "],\n";
    appendMember(out, kField, "unit", record.unit, true);
    // No line break here: the next element's separator or jsonArrayEnd() starts with one.
    out += "    }";
    return out;
}

QByteArray jsonArrayEnd(bool empty)
{
    // The first element is what opens the array, so with no elements the opening bracket has to
    // come from here.
    return empty ? QByteArrayLiteral("[\n]\n") : QByteArrayLiteral("\n]\n");
}

namespace {

// The sums over a scan's units that the table and the CSV show. Starting from zero, they are right
// for a scan without units too.
struct ScanTotals {
    qint64 polls = 0;
    qint64 answers = 0;
    qint64 silences = 0;
    qint64 bad = 0;
};

ScanTotals totals(const records::ScanRecord &record)
{
    ScanTotals sum;
    for (const records::ScanUnitRecord &unit : record.units) {
        sum.polls += unit.polls;
        sum.answers += unit.answers;
        sum.silences += unit.silences;
        sum.bad += unit.bad;
    }
    return sum;
}

// The units share one CSV field, in the record's order: "1 4 17".
QString unitIds(const records::ScanRecord &record)
{
    QStringList ids;
    for (const records::ScanUnitRecord &unit : record.units)
        ids << QString::number(unit.unit);
    return ids.join(u' ');
}

} // namespace

// A reply time below zero means there is none and becomes null, while 0 stays a number. Counts are
// given by unit here, not summed, and "stray" appears in this form but in neither the table nor
// the CSV.
QJsonObject scanRecordJson(const records::ScanRecord &record)
{
    QJsonArray units;
    for (const records::ScanUnitRecord &unit : record.units) {
        QJsonObject object{
            {QStringLiteral("unit"), unit.unit},       {QStringLiteral("polls"), unit.polls},
            {QStringLiteral("answers"), unit.answers}, {QStringLiteral("silences"), unit.silences},
            {QStringLiteral("bad"), unit.bad},         {QStringLiteral("stray"), unit.stray},
        };
        // A unit that never answered has no reply times: null rather than a made-up number.
        for (const auto &[name, value] :
             {std::pair{QStringLiteral("replyMinMs"), unit.replyMinMs},
              std::pair{QStringLiteral("replyMedianMs"), unit.replyMedianMs},
              std::pair{QStringLiteral("replyMaxMs"), unit.replyMaxMs}})
            object.insert(name, value >= 0 ? QJsonValue(value) : QJsonValue());
        units.append(object);
    }
    return QJsonObject{
        {QStringLiteral("id"), record.id},
        {QStringLiteral("startedAt"), records::storedTime(record.startedAt)},
        {QStringLiteral("endedAt"), records::storedTime(record.endedAt)},
        {QStringLiteral("interrupted"), record.interrupted},
        {QStringLiteral("station"), record.station},
        {QStringLiteral("operator"), record.operatorName},
        {QStringLiteral("port"), record.port},
        {QStringLiteral("device"), record.device},
        {QStringLiteral("programVersion"), record.programVersion},
        {QStringLiteral("report"), record.hasReport},
        {QStringLiteral("units"), units},
    };
}

// The counterpart of recordTable(), except that a scan takes exactly one line.
QStringList scanTable(const QList<records::ScanRecord> &records)
{
    if (records.isEmpty())
        return {scanTableNone()};
    QStringList lines{scanTableHeader()};
    for (const records::ScanRecord &record : records)
        lines << scanTableLine(record);
    return lines;
}

QString scanTableHeader()
{
    // The number headings end where their right-justified columns end: 19 characters of time and a
    // width of 9 end at 28, as "minutes" does. The widths are in scanTableLine().
    return QStringLiteral("started (UTC)        minutes  port  units  polls  answered  "
                          "station      report  id");
}

QString scanTableNone()
{
    return QStringLiteral("no scan records");
}

QString scanTableLine(const records::ScanRecord &record)
{
    const ScanTotals sum = totals(record);
    // Milliseconds to minutes: a scan of 90000 ms shows as 1.5.
    const double minutes = double(record.startedAt.msecsTo(record.endedAt)) / 60000.0;
    // The share of polls answered over the whole scan, not an average of the units' shares: 199 of
    // 200 gives 99.5%. Without polls there is a dash, which also avoids dividing by zero.
    const QString answered =
        sum.polls > 0
            ? QString::number(100.0 * double(sum.answers) / double(sum.polls), 'f', 1) + u'%'
            : QStringLiteral("-");
    // The justified widths include the gaps between the columns. They pad but do not cut, so a
    // larger number widens its line and nothing is lost.
    return record.startedAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
           QString::number(minutes, 'f', 1).rightJustified(9) +
           QString::number(record.port).rightJustified(6) +
           QString::number(record.units.size()).rightJustified(7) +
           QString::number(sum.polls).rightJustified(7) + answered.rightJustified(10) +
           QStringLiteral("  ") + core::safeText(record.station).leftJustified(12) + u' ' +
           (record.hasReport ? QStringLiteral("yes") : QStringLiteral("no")).leftJustified(7) +
           u' ' + core::safeText(record.id);
}

// Names and values meet by position alone, so a column added or moved here must be added or moved
// at the same place in scanCsvFields().
QStringList scanCsvHeader()
{
    return {QStringLiteral("id"),       QStringLiteral("started"), QStringLiteral("ended"),
            QStringLiteral("stopped"),  QStringLiteral("station"), QStringLiteral("operator"),
            QStringLiteral("port"),     QStringLiteral("device"),  QStringLiteral("version"),
            QStringLiteral("units"),    QStringLiteral("polls"),   QStringLiteral("answers"),
            QStringLiteral("silences"), QStringLiteral("bad"),     QStringLiteral("report")};
}

QStringList scanCsvFields(const records::ScanRecord &record)
{
    const ScanTotals sum = totals(record);
    // The record's own texts go through spreadsheetText(); times, numbers, the unit list and the 1
    // or 0 flags are made here or by the records code and go in directly.
    return {core::spreadsheetText(record.id),
            records::storedTime(record.startedAt),
            records::storedTime(record.endedAt),
            record.interrupted ? QStringLiteral("1") : QStringLiteral("0"),
            core::spreadsheetText(record.station),
            core::spreadsheetText(record.operatorName),
            QString::number(record.port),
            core::spreadsheetText(record.device),
            core::spreadsheetText(record.programVersion),
            unitIds(record),
            QString::number(sum.polls),
            QString::number(sum.answers),
            QString::number(sum.silences),
            QString::number(sum.bad),
            record.hasReport ? QStringLiteral("1") : QStringLiteral("0")};
}

// The 14 names match recordCsvFields() by position; "failed_steps" and "problem" are empty for a
// test that has neither.
QStringList recordCsvHeader()
{
    return {QStringLiteral("id"),           QStringLiteral("started"), QStringLiteral("ended"),
            QStringLiteral("outcome"),      QStringLiteral("station"), QStringLiteral("operator"),
            QStringLiteral("serial"),       QStringLiteral("unit"),    QStringLiteral("port"),
            QStringLiteral("device"),       QStringLiteral("version"), QStringLiteral("plan_hash"),
            QStringLiteral("failed_steps"), QStringLiteral("problem")};
}

// One row a test: the steps are reduced to the names of the failed ones, and the measured values
// and the attempt number are left to the JSON.
QStringList recordCsvFields(const TestRecord &record)
{
    return {core::spreadsheetText(record.id),
            records::storedTime(record.startedAt),
            records::storedTime(record.endedAt),
            records::outcomeName(record.outcome),
            core::spreadsheetText(record.station),
            core::spreadsheetText(record.operatorName),
            core::spreadsheetText(record.serial),
            core::spreadsheetText(record.unit),
            QString::number(record.port),
            core::spreadsheetText(record.device),
            core::spreadsheetText(record.programVersion),
            core::spreadsheetText(record.planHash),
            core::spreadsheetText(failedNames(record).join(u' ')),
            core::spreadsheetText(record.problem)};
}

// Keeps the device for later writes, so it must be open already and outlive the writer. The root
// element opened here stays open until finish().
JUnitWriter::JUnitWriter(QIODevice *device)
    : m_writer(device)
{
    m_writer.setAutoFormatting(true);
    m_writer.writeStartDocument();
    m_writer.writeStartElement(QStringLiteral("testsuites"));
    m_writer.writeAttribute(QStringLiteral("name"), QStringLiteral("kvtctl test"));
    // The writer holds back the ">" of a start tag until it knows what follows, so this position
    // is right behind the name attribute, inside the tag. More attributes can be inserted here
    // later.
    m_totalsAt = device->pos();
}

// Writes one complete suite and adds to the running totals. An error or abort counts as a test
// case of its own: aborted after 3 steps, one of them failed, gives 4 tests, 1 failure and 1
// error.
bool JUnitWriter::add(const TestRecord &record)
{
    const bool error = endedBeforeItsEnd(record);
    m_tests += record.steps.size() + (error ? 1 : 0);
    m_failures += countVerdict(record, QStringLiteral("fail"));
    m_errors += error ? 1 : 0;
    const QString className = QStringLiteral("kvt.unit%1").arg(record.unit);
    m_writer.writeStartElement(QStringLiteral("testsuite"));
    m_writer.writeAttribute(QStringLiteral("name"), xmlText(suiteName(record)));
    m_writer.writeAttribute(QStringLiteral("id"), record.id);
    m_writer.writeAttribute(QStringLiteral("tests"),
                            QString::number(record.steps.size() + (error ? 1 : 0)));
    m_writer.writeAttribute(QStringLiteral("failures"),
                            QString::number(countVerdict(record, QStringLiteral("fail"))));
    m_writer.writeAttribute(QStringLiteral("errors"), QString::number(error ? 1 : 0));
    m_writer.writeAttribute(QStringLiteral("skipped"),
                            QString::number(countVerdict(record, QStringLiteral("skipped"))));
    m_writer.writeAttribute(QStringLiteral("timestamp"), records::storedTime(record.startedAt));
    m_writer.writeAttribute(QStringLiteral("hostname"), xmlText(record.station));
    // Seconds with three decimals, so 12345 ms becomes 12.345.
    m_writer.writeAttribute(
        QStringLiteral("time"),
        QString::number(double(record.startedAt.msecsTo(record.endedAt)) / 1000.0, 'f', 3));
    m_writer.writeStartElement(QStringLiteral("properties"));
    // Empty values are written too, so each suite has the same eight properties.
    for (const auto &[name, value] :
         {std::pair{"record", record.id},
          std::pair{"outcome", records::outcomeName(record.outcome)},
          std::pair{"serial", record.serial}, std::pair{"unit", record.unit},
          std::pair{"operator", record.operatorName}, std::pair{"device", record.device},
          std::pair{"version", record.programVersion}, std::pair{"plan-hash", record.planHash}}) {
        m_writer.writeStartElement(QStringLiteral("property"));
        m_writer.writeAttribute(QStringLiteral("name"), QString::fromLatin1(name));
        m_writer.writeAttribute(QStringLiteral("value"), xmlText(value));
        m_writer.writeEndElement();
    }
    m_writer.writeEndElement();
    // The extra case behind the "+ 1" in the tests counts above; the two must keep the same
    // condition, or the counts no longer match the cases.
    if (error) {
        m_writer.writeStartElement(QStringLiteral("testcase"));
        m_writer.writeAttribute(QStringLiteral("name"), QStringLiteral("test"));
        m_writer.writeAttribute(QStringLiteral("classname"), className);
        m_writer.writeStartElement(QStringLiteral("error"));
        m_writer.writeAttribute(QStringLiteral("message"), xmlText(record.problem));
        m_writer.writeEndElement();
        m_writer.writeEndElement();
    }
    for (const StepRecord &step : record.steps) {
        m_writer.writeStartElement(QStringLiteral("testcase"));
        m_writer.writeAttribute(QStringLiteral("name"), xmlText(step.name));
        m_writer.writeAttribute(QStringLiteral("classname"), className);
        // A case with neither a failure nor a skipped element reads as passed in JUnit, so any
        // other verdict ends up as a pass here.
        if (step.verdict == u"fail") {
            m_writer.writeStartElement(QStringLiteral("failure"));
            m_writer.writeAttribute(QStringLiteral("message"), xmlText(step.message));
            // The three texts are filled in by one arg() call, so a "%2" inside the measured text
            // is not taken for a place to fill.
            m_writer.writeCharacters(xmlText(QStringLiteral("measured: %1\nlimit: %2\nanswer: %3")
                                                 .arg(step.measured, step.limit, step.answer)));
            m_writer.writeEndElement();
        } else if (step.verdict == u"skipped") {
            m_writer.writeStartElement(QStringLiteral("skipped"));
            m_writer.writeAttribute(QStringLiteral("message"), xmlText(step.message));
            m_writer.writeEndElement();
        }
        // Written for passed steps too, so the measured value can be seen without a failure. A
        // step that measured nothing gets no element.
        if (!step.measured.isEmpty()) {
            m_writer.writeTextElement(
                QStringLiteral("system-out"),
                xmlText(QStringLiteral("measured %1, limit %2").arg(step.measured, step.limit)));
        }
        m_writer.writeEndElement();
    }
    m_writer.writeEndElement();
    // The writer's error state is not reset, so a write that failed in an earlier suite still
    // gives false here.
    return !m_writer.hasError();
}

// Closes the root that the constructor opened, so it comes once, after the last add(); a suite
// added later would fall outside the root.
bool JUnitWriter::finish()
{
    m_writer.writeEndElement();
    m_writer.writeEndDocument();
    return !m_writer.hasError();
}

// Starts with a space because it goes in directly behind another attribute: ` tests="4"
// failures="1" errors="1"`. The numbers are final only after the last add().
QByteArray JUnitWriter::totals() const
{
    return QStringLiteral(" tests=\"%1\" failures=\"%2\" errors=\"%3\"")
        .arg(m_tests)
        .arg(m_failures)
        .arg(m_errors)
        .toUtf8();
}

// The whole document in memory, for a list that is already there. The buffer starts empty, so
// totalsAt() is also an index into its bytes.
QByteArray junitXml(const QList<TestRecord> &records)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    JUnitWriter writer(&buffer);
    for (const TestRecord &record : records)
        writer.add(record);
    writer.finish();
    const QByteArray &xml = buffer.data();
    // The totals go between the two halves of the root's start tag. With no records the root is an
    // empty element, and they still land before its closing "/>".
    return xml.left(writer.totalsAt()) + writer.totals() + xml.mid(writer.totalsAt());
}

} // namespace kvt::station
