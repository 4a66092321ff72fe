#pragma once

#include "records/testrecord.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QXmlStreamWriter>

namespace kvt::station {

// A test record for programs: every field, and every step with its measured value, limit,
// verdict, message and answer.
QJsonObject testRecordJson(const records::TestRecord &record);

// The records as a person reads them: one line each, oldest first.
QStringList recordTable(const QList<records::TestRecord> &records);
// The same a record at a time, as a listing is written while it is read: the header above the
// first, a record's lines, and what stands alone when there is none. Its columns have fixed
// widths, which a longer text overruns, so that no line waits for the ones below it.
QString recordTableHeader();
QStringList recordTableLines(const records::TestRecord &record);
QString recordTableNone();

// One CSV record a test, and the header. The CSV is for people, who open it in a spreadsheet:
// its texts from outside are made no formula there (spreadsheetText), its numbers and times
// stay as they are; JSON is the exact form, for programs.
QStringList recordCsvHeader();
QStringList recordCsvFields(const records::TestRecord &record);

// The scan records (scan --db): as JSON, one line each for a person, and one CSV record each.
QJsonObject scanRecordJson(const records::ScanRecord &record);
QStringList scanTable(const QList<records::ScanRecord> &records);
QString scanTableHeader();
QString scanTableLine(const records::ScanRecord &record);
QString scanTableNone();
QStringList scanCsvHeader();
QStringList scanCsvFields(const records::ScanRecord &record);

// A JSON array written an element at a time, byte for byte as QJsonDocument's indented form
// writes the whole: the element with what goes before it ("[" before the first), and the end
// of the array.
QByteArray jsonArrayElement(const QJsonObject &object, bool first);
QByteArray jsonArrayEnd(bool empty);
// jsonArrayElement(testRecordJson(record), first), byte for byte, written straight from the
// record: a listing of a million records spends its time here.
QByteArray testRecordJsonElement(const records::TestRecord &record, bool first);

// JUnit XML as CI servers and MES importers read it: a test suite per unit test, a test case
// per step, a failure with its message for each failed step, a skipped element for a step not
// run, and an error case with why for a test that did not run to its end (an error, or stopped).
QByteArray junitXml(const QList<records::TestRecord> &records);

// The same written a record at a time into a device, for a JUnit of any number of records: all
// but the totals of its <testsuites> element, which only its end knows. The document is whole
// once totals() is put in at totalsAt(), its first bytes.
class JUnitWriter {
public:
    explicit JUnitWriter(QIODevice *device);
    // False when the device could not take it.
    bool add(const records::TestRecord &record);
    bool finish();

    qint64 totalsAt() const { return m_totalsAt; }
    QByteArray totals() const;

private:
    QXmlStreamWriter m_writer;
    qint64 m_totalsAt = 0;
    qint64 m_tests = 0;
    qint64 m_failures = 0;
    qint64 m_errors = 0;
};

} // namespace kvt::station
