#pragma once

// How many GDI and USER objects this process holds. GetGuiResources answers
// these on Windows; under Wine it answers 0 whatever the process holds, so
// there the objects are found by probing: every slot of the GDI handle table
// the system keeps for the process, checked with GetObjectType, and every
// USER handle value, checked as a window, a menu or an icon of this process.
// Slow (tens of milliseconds to a second): for tests and benchmarks, never
// for painting.

#include <windows.h>

namespace app {

// -1 when neither way answers.
long gdi_object_count();
long user_object_count();

}  // namespace app
