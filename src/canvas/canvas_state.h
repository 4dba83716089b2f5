// The interaction state of the canvas: rubber-band anchor, last pointer
// position (also the zoom pivot), the redraw-in-progress flag, the editing
// command and its step (or the canvas mode when no command runs) and the
// selection mode of a plain window selection.
#pragma once

#include <cstdint>

namespace lasmira {

// Canvas modes held in CommandStep while CommandMode is 0.
enum CanvasMode : std::uint8_t {
    ModeIdle = 0,         // clicks start a window selection
    ModeWindow = 1,       // first corner clicked, the second is pending
    ModePan = 2,          // "SceneMove"
    ModeZoomIn = 3,       // "SceneIn"
    ModeZoomOut = 4,      // "SceneOut"
    ModePlaceBitmap = 5,  // placing a newly imported bitmap
};

// Selection modes (the meaning of a plain window selection).
enum SelectionModeValue : std::uint8_t {
    SelectAdd = 0,         // add visible shapes
    SelectHiddenAdd = 2,   // add hidden (shielded) shapes
    SelectRemove = 4,      // remove shapes from the selection
    SelectSingle = 16,     // select one shape only
    SelectEngraving = 64,  // add engraving objects and bitmaps
    SelectCutOnly = 128,   // add shapes neither hidden nor shielded
    // Not a mode: what a window with an unsupported modifier combination
    // passes on, so it selects nothing but still refreshes the status.
    SelectNothing = 1,
};

// Command code of the placement of just-imported shapes (Esc undoes it).
inline constexpr std::uint8_t CommandPlaceImport = 9;

struct CanvasState {
    std::int32_t AnchorX = 0, AnchorY = 0;    // canvas pixels
    std::int32_t PointerX = 0, PointerY = 0;  // canvas pixels
    // -1 while DrawAll runs; others set it to 0 to make it start over.
    std::int16_t RedrawBusy = 0;
    std::uint8_t CommandMode = 0;
    std::uint8_t CommandStep = 0;
    std::uint8_t SelectionMode = SelectAdd;

    bool idle() const { return CommandMode == 0 && CommandStep == 0; }
};

}  // namespace lasmira
