#pragma once
// The driver figure. Hidden in the garage, shown in the playground (through Base's visibility).

#include "framework/Base.h"

namespace game {

class CarPilot : public Dorvek::Base {};

}  // namespace game
