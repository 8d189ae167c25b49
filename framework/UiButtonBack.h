#pragma once
// UiButtonBack: on a button; a click calls Back() on the nearest state or popup among the button's
// ancestors, then plays the back-button sound (installed by the game, whose asset factory owns it).

#include <functional>

#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"

namespace engine {
class Button;
}

namespace Dorvek {

class UiButtonBack : public engine::Component {
  public:
    void OnStart() override;
    void OnDestroy() override;
    static void SetBackSound(std::function<void()> play);

  private:
    void Clicked();
    engine::Handle<engine::Button> button_;
    engine::EventToken token_ = 0;
};

}  // namespace Dorvek
