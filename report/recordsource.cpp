#include "report/recordsource.h"

#include "records/recorderror.h"
#include "records/recordstore.h"

namespace kvt::report {

Certificate certificateOf(const records::TestRecord &record)
{
    Certificate certificate;
    certificate.recordId = record.id;
    certificate.unit = record.unit;
    certificate.serialNumber = record.serial;
    certificate.station = record.station;
    certificate.operatorName = record.operatorName;
    // Records keep UTC; the certificate shows the time where it is read, with that offset.
    certificate.testedAt = record.startedAt.toLocalTime();
    certificate.programVersion = record.programVersion;
    certificate.planHash = record.planHash;
    certificate.outcome = records::outcomeName(record.outcome);
    certificate.problem = record.problem;
    for (const records::StepRecord &step : record.steps)
        certificate.steps.append({step.name, step.measured, step.limit, step.verdict});
    return certificate;
}

Loaded loadCertificate(const QString &database, const QString &id, Certificate *certificate,
                       QString *error)
{
    try {
        const std::optional<records::TestRecord> record = records::loadTestRecord(database, id);
        if (!record) {
            *error = QStringLiteral("no test record %1 in the database").arg(id);
            return Loaded::Missing;
        }
        *certificate = certificateOf(*record);
        return Loaded::Found;
    } catch (const records::RecordError &failure) {
        *error = failure.message();
        return Loaded::Failed;
    }
}

} // namespace kvt::report
