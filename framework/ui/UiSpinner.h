#pragma once
// UiSpinner: the waiting ring of loading screens: sweeps a radially filled image around and back on
// real time, so it keeps turning while the game is paused.

#include "framework/Base.h"

namespace Dorvek {

class UiSpinner : public Base {
  public:
    float cycleSeconds = 1.2f;
    void OnUpdate() override;
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;

  private:
    float time_ = 0.0f;
};

}  // namespace Dorvek
