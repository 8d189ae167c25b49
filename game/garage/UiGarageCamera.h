#pragma once
// UiGarageCamera: the touch surface over the garage view. A press starts orbiting; with CanSelectOthers
// a press on a car in the garage turns the orbit towards that car (another player's car opens the
// watch-others screen). Active tells the orbit a finger is down; the orbit reads the pointer itself.

#include "engine/core/Event.h"
#include "engine/ui/PointerEvents.h"
#include "framework/Base.h"

namespace game {

class Car;

class UiGarageCamera : public Dorvek::Base,
                       public engine::IPointerDownHandler,
                       public engine::IPointerUpHandler,
                       public engine::IDragHandler {
  public:
    bool CanSelectOthers = true;
    // The car that was chosen.
    engine::Event<Car*> OnSelectCar;

    static bool Active;

    // Orbits around `car`; nothing for nullptr.
    void SelectCar(Car* car);

    void OnPointerDown(engine::PointerEventData& data) override;
    void OnPointerUp(engine::PointerEventData& data) override;
    void OnDrag(engine::PointerEventData& data) override;
    void OnDisable() override;
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;
};

}  // namespace game
