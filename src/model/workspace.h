// Everything the program holds from start-up to exit, owned by the
// application and passed by reference to whatever uses it.
#pragma once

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
};

}  // namespace lasmira
