// Everything the program holds from start-up to exit, owned by the
// application and passed by reference to whatever uses it.
#pragma once

#include <cstdint>
#include <filesystem>

#include "model/drawing.h"
#include "model/layer_table.h"
#include "model/object_tree.h"
#include "model/settings.h"

namespace lasmira {

struct Workspace {
    Document Doc;
    LayerTable Layers{};
    Settings Config;
    ObjectTree Tree;
    // The folder holding the layer, settings, factory and working files.
    std::filesystem::path DataDir;
    // Layer colours edited but not applied yet: 0 none, 1 a colour was changed
    // in the layer panel or a parameter dialog, 2 a dialog was confirmed after
    // such a change, so colours and pens must be rebuilt.
    std::uint8_t ColorChanged = 0;
};

}  // namespace lasmira
