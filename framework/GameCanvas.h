#pragma once
// GameCanvas: marks the main UI canvas; when created, registers its node's canvas with GameManager so
// states and popups open inside it.

#include "engine/scene/Component.h"

namespace Dorvek {

class GameCanvas : public engine::Component {
  public:
    void OnCreate() override;
};

}  // namespace Dorvek
