#pragma once

#include "core/parsed.h"

#include <QList>
#include <QString>

namespace kvt::core {

// The highest unit I.D. an address can carry.
inline constexpr int kMaxUnitId = 999;

// A list of unit I.D.s as every program takes it: "1-4,7" is 1, 2, 3, 4, 7. Items are single
// I.D.s from 1 to kMaxUnitId or rising ranges, separated by commas; blanks around an item or a
// dash are allowed. The I.D.s come in the order given; one named twice is an error, since the
// list was then most likely mistyped.
Parsed<QList<int>> parseUnitList(const QString &text);

} // namespace kvt::core
