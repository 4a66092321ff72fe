#include "single/lineshape.h"

#include <array>

namespace kvt::single {

namespace {

constexpr std::array<LineShape, 31> kForm1Lines = {{
    // The channel grid: outer edges, row dividers, column dividers.
    {"Line1", 3000, 360, 6240, 360},
    {"Line2", 3000, 840, 6240, 840},
    {"Line3", 3000, 1320, 6240, 1320},
    {"Line4", 3000, 1800, 6240, 1800},
    {"Line5", 3000, 2280, 6240, 2280},
    {"Line6", 3000, 2760, 6240, 2760},
    {"Line7", 3000, 3240, 6240, 3240},
    {"Line8", 3000, 3720, 6240, 3720},
    {"Line9", 3000, 4200, 6240, 4200},
    {"Line10", 3000, 4680, 6240, 4680},
    {"Line11", 3000, 360, 3000, 4680},
    {"Line12", 6240, 360, 6240, 4680},
    {"Line13", 3840, 360, 3840, 4680},
    {"Line14", 4800, 360, 4800, 4680},
    // The upper panel frame.
    {"Line15", 120, 120, 9360, 120},
    {"Line16", 120, 120, 120, 4920},
    {"Line17", 120, 4920, 9360, 4920},
    {"Line18", 9360, 120, 9360, 4920},
    // The lower panel frame.
    {"Line19", 120, 5040, 9360, 5040},
    {"Line20", 9360, 5040, 9360, 6360},
    {"Line21", 9360, 6360, 120, 6360},
    {"Line22", 120, 5040, 120, 6360},
    // The ID help frame; its top edge is two lines that meet at x 7920.
    {"Line23", 6600, 360, 7920, 360},
    {"Line24", 6600, 360, 6600, 2760},
    {"Line25", 6600, 2760, 9000, 2760},
    {"Line26", 7920, 360, 9000, 360},
    {"Line27", 9000, 360, 9000, 2760},
    // The reset help frame.
    {"Line28", 6600, 3720, 9000, 3720},
    {"Line29", 9000, 3720, 9000, 4440},
    {"Line30", 6600, 3720, 6600, 4440},
    {"Line31", 9000, 4440, 6600, 4440},
}};

} // namespace

std::span<const LineShape> form1Lines()
{
    return kForm1Lines;
}

} // namespace kvt::single
