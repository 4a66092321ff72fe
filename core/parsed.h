#pragma once

#include <QString>

namespace kvt::core {

// A value read from a user's text, or a sentence saying what is wrong with the text.
template <typename T> struct Parsed {
    T value{};
    QString error;
    bool ok() const { return error.isEmpty(); }
};

} // namespace kvt::core
