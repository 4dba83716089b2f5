// Drawing units of a DXF file ($INSUNITS) in millimetres.
#pragma once

namespace lasmira::dxf {

// Millimetres per drawing unit for an $INSUNITS code. Unitless (0) and codes
// we do not know are taken as millimetres, as operators draw in them.
double millimetresPerUnit(int insunits);

}  // namespace lasmira::dxf
