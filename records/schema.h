#pragma once

#include <QStringList>

namespace kvt::records {

// The version of the tables this program writes. A database at an older version is brought
// forward when it is opened; one at a newer version is refused, since this program would not
// fill what a newer one expects.
inline constexpr int kSchemaVersion = 4;

// The statements that take a database from version `version - 1` to `version` (1 creates the
// tables from nothing). The same SQL serves SQLite and PostgreSQL.
QStringList schemaSteps(int version);

} // namespace kvt::records
