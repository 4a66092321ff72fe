/*
 * Words a port's holder for messages; without a program name the pid stands alone.
 */
#include "ports/portholder.h"

#include "core/safetext.h"

using namespace Qt::StringLiterals;

namespace kvt::ports {

QString PortHolder::text() const
{
    if (program.isEmpty())
        return u"pid %1"_s.arg(pid);
    return u"%1, pid %2"_s.arg(core::safeText(program)).arg(pid);
}

} // namespace kvt::ports
