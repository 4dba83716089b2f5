// Force-included into every module below the user interface (together with
// an include fence that shadows QtWidgets' global header): those modules must
// not use QtWidgets, and a misplaced include or link fails to build.
#pragma once
#if defined(QT_WIDGETS_LIB)
#error "a module below ui/ links QtWidgets"
#endif
