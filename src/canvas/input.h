// Pointer buttons, modifier keys and the keys the canvas handles itself.
#pragma once

namespace lasmira {

enum class PointerButton { Left, Right, Middle };

struct Modifiers {
    bool Shift = false;
    bool Ctrl = false;
    bool Alt = false;
};

enum class CanvasKey { PageUp, PageDown, Escape, F2, Space, Enter, Backspace, Other };

}  // namespace lasmira
