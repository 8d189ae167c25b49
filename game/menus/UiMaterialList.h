#pragma once
// UiMaterialList and UiMaterialItem: a row of colour swatches of one material type. The slots are
// authored children of `items`; the list fills them with the catalogue's materials of its type (in
// reverse catalogue order), hides the spare slots and drops materials beyond the last slot.

#include <functional>
#include <vector>

#include "engine/core/Event.h"
#include "engine/scene/Handle.h"
#include "framework/Base.h"
#include "game/cars/Factory.h"

namespace engine {
class Image;
class Node;
}  // namespace engine

namespace game {

class UiMaterialItem : public Dorvek::Base {
  public:
    using Info = Factory::Materials::Info;
    engine::Handle<engine::Image> imageColorA, imageColorB;
    engine::Handle<engine::Node> selected;
    Info info;

    // Two colours: A takes colorA, B takes colorB and shows; one colour: A takes color, B hides. Only
    // red, green and blue are copied. A press calls `onClick(info)`.
    void Setup(const Info& material, bool useTwoColors, std::function<void(const Info&)> onClick);
    void SetSelected(bool on);
    bool IsSelected() const;
    // Presses the slot's button as a tap would (scripts, tests).
    void Press();

    // "imageColorA", "imageColorB", "selected": paths.
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;

  private:
    std::function<void(const Info&)> onClick_;
    engine::EventToken token_ = 0;
};

class UiMaterialList : public Dorvek::Base {
  public:
    using Info = Factory::Materials::Info;
    Factory::Materials::Type type = Factory::Materials::Type::Color;
    bool useTwoColors = true;
    engine::Handle<engine::Node> items;
    std::vector<Info> materials;

    void SetOnClick(std::function<void(const Info&)> onClick);
    // Marks the shown slots of material `id`; true when one matched.
    bool SetSelectedId(int id);
    // The shown slots, in order.
    std::vector<UiMaterialItem*> Slots() const;

    void OnCreate() override;
    // "materialType" (0..4), "useTwoColors", "items": path.
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;
};

}  // namespace game
