#include "geometry/geometry_service.h"

// The operations are implemented next to the format or algorithm they belong
// to (dxf/, hpgl/, dst/, curves, scan lines, bitmaps); this file only holds
// what has no better home.
