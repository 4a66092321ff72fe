#pragma once

#include <QString>

namespace kvt::core {

// The name of the account this program runs under, as the system knows it (not as the
// environment says, which a sudo or a service may have changed or left out); empty when the
// system names none.
QString loginName();

} // namespace kvt::core
