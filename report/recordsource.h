#pragma once

#include "report/certificate.h"

#include <QString>

namespace kvt::report {

// The certificate of a test record, loaded by its id from the database a --db text names (empty:
// the station's own); false, with what went wrong, when there is none.
bool loadCertificate(const QString &database, const QString &id, Certificate *certificate,
                     QString *error);

} // namespace kvt::report
