#include "report/recordsource.h"

namespace kvt::report {

bool loadCertificate(const QString &database, const QString &id, Certificate *certificate,
                     QString *error)
{
    Q_UNUSED(database);
    Q_UNUSED(certificate);
    *error = QStringLiteral("test record %1: this build reads no test records yet").arg(id);
    return false;
}

} // namespace kvt::report
