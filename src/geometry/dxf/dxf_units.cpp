#include "geometry/dxf/dxf_units.h"

#include <array>

namespace lasmira::dxf {

double millimetresPerUnit(int insunits) {
    static constexpr std::array<double, 25> table{
        1.0,                                // 0 unitless
        25.4,                               // 1 inch
        304.8,                              // 2 foot
        1609344.0,                          // 3 mile
        1.0,                                // 4 millimetre
        10.0,                               // 5 centimetre
        1000.0,                             // 6 metre
        1e6,                                // 7 kilometre
        25.4e-6,                            // 8 microinch
        0.0254,                             // 9 mil
        914.4,                              // 10 yard
        1e-7,                               // 11 angstrom
        1e-6,                               // 12 nanometre
        1e-3,                               // 13 micron
        100.0,                              // 14 decimetre
        1e4,                                // 15 decametre
        1e5,                                // 16 hectometre
        1e12,                               // 17 gigametre
        1.495978707e14,                     // 18 astronomical unit
        9.4607304725808e18,                 // 19 light year
        3.0856775814913673e19,              // 20 parsec
        1200.0 / 3937.0 * 1000.0,           // 21 US survey foot
        1200.0 / 3937.0 * 1000.0 / 12.0,    // 22 US survey inch
        1200.0 / 3937.0 * 1000.0 * 3.0,     // 23 US survey yard
        1200.0 / 3937.0 * 1000.0 * 5280.0,  // 24 US survey mile
    };
    if (insunits < 0 || insunits >= static_cast<int>(table.size())) return 1.0;
    return table[static_cast<std::size_t>(insunits)];
}

}  // namespace lasmira::dxf
