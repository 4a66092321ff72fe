/*
 * Prints the broken property, the input's full length and its first 200 characters to stderr, then
 * aborts the process.
 */
#include "tests/fuzz/fuzzinput.h"

#include <cstdio>
#include <cstdlib>

namespace kvt::fuzz {

void broken(const char *property, const QString &input)
{
    std::fprintf(stderr, "property broken: %s\ninput (UTF-8, %lld characters): %s\n", property,
                 static_cast<long long>(input.size()), input.left(200).toUtf8().constData());
    std::abort();
}

} // namespace kvt::fuzz
