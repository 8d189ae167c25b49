#pragma once
// The scene tree as text: one node a line, indented by depth, with "(inactive)", its components and
// its UI rectangle in layout units ("Play [Button] rect(10,20 200x80)"). `dorvek --dump-tree` and the
// script command "tree" print it.

#include <string>

namespace Dorvek {

std::string SceneTreeText();

}  // namespace Dorvek
