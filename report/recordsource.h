#pragma once

#include "records/testrecord.h"
#include "report/certificate.h"

#include <QString>

namespace kvt::report {

Certificate certificateOf(const records::TestRecord &record);

// The certificate of a test record, loaded by its id from the database a --db text names (empty:
// the station's own); false, with what went wrong (no such record, a database that cannot be
// read), when there is none.
enum class Loaded { Found, Missing, Failed };
Loaded loadCertificate(const QString &database, const QString &id, Certificate *certificate,
                       QString *error);

} // namespace kvt::report
