/*
 * Fills a row of authored swatch slots from the material catalogue and passes presses on to the
 * caller. OnCreate gathers the materials of the list's type, SetOnClick pairs them with the slots
 * by position, and SetSelectedId marks slots by the ids stored there. SetSelectedId therefore
 * needs SetOnClick to have run first.
 */
#include "game/menus/UiMaterialList.h"

#include <algorithm>

#include "engine/assets/TemplateRefs.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"

namespace game {

DORVEK_COMPONENT(UiMaterialItem);
DORVEK_COMPONENT(UiMaterialList);

namespace {
// Keeps the image's own alpha, so transparency set in the layout survives a change of colour.
void Tint(engine::Image* image, const glm::vec4& c) {
    if (!image) return;
    const glm::vec4 old = image->Color();
    image->SetColor({c.r, c.g, c.b, old.a});
}
}  // namespace

void UiMaterialItem::Setup(const Info& material, bool useTwoColors,
                           std::function<void(const Info&)> onClick) {
    info = material;
    onClick_ = std::move(onClick);
    if (useTwoColors) {
        Tint(imageColorA.Get(), info.colorA);
        Tint(imageColorB.Get(), info.colorB);
        if (auto* b = imageColorB.Get()) b->GetNode().SetActive(true);
    } else {
        Tint(imageColorA.Get(), info.color);
        if (auto* b = imageColorB.Get()) b->GetNode().SetActive(false);
    }
    // Subscribes once per slot. Later Setup calls only swap info and onClick_, which Press reads
    // at press time; a second subscription would run the handler twice per press.
    if (!token_)
        if (auto* button = GetNode().GetComponent<engine::Button>())
            token_ = Subscribe(button->OnClick(), [this] { Press(); });
}

void UiMaterialItem::Press() {
    if (onClick_) onClick_(info);
}

void UiMaterialItem::SetSelected(bool on) {
    if (engine::Node* s = selected.Get()) s->SetActive(on);
}

bool UiMaterialItem::IsSelected() const {
    engine::Node* s = selected.Get();
    return s && s->ActiveSelf();
}

void UiMaterialItem::ReadFields(const engine::Json& f, engine::TemplateLinker& linker) {
    LinkRef(f, linker, "imageColorA", imageColorA);
    LinkRef(f, linker, "imageColorB", imageColorB);
    LinkRef(f, linker, "selected", selected);
}

void UiMaterialList::OnCreate() {
    const auto wanted = type;
    materials = Factory::Materials::GetAllInfos([wanted](const Info& i) { return i.type == wanted; });
    std::reverse(materials.begin(), materials.end());
}

// Hidden slots are returned too, since SetOnClick must reach them to show them again.
std::vector<UiMaterialItem*> UiMaterialList::Slots() const {
    std::vector<UiMaterialItem*> out;
    if (engine::Node* parent = items.Get())
        for (auto& child : parent->Children())
            if (auto* item = child->GetComponent<UiMaterialItem>()) out.push_back(item);
    return out;
}

void UiMaterialList::SetOnClick(std::function<void(const Info&)> onClick) {
    const auto slots = Slots();
    for (std::size_t i = 0; i < slots.size(); ++i) {
        // With 5 materials and 8 slots, slots 0 to 4 are filled and 5 to 7 hidden.
        const bool used = i < materials.size();
        slots[i]->GetNode().SetActive(used);
        if (used) slots[i]->Setup(materials[i], useTwoColors, onClick);
    }
}

bool UiMaterialList::SetSelectedId(int id) {
    bool any = false;
    for (UiMaterialItem* slot : Slots()) {
        // A hidden slot can still hold the info of an earlier Setup, so it must not count as a
        // match.
        if (!slot->GetNode().ActiveSelf()) continue;
        const bool match = slot->info.id == id;
        slot->SetSelected(match);
        any = any || match;
    }
    return any;
}

void UiMaterialList::ReadFields(const engine::Json& f, engine::TemplateLinker& linker) {
    // Out-of-range numbers are pulled to the nearest end before the cast: 7 becomes 4, -1 becomes
    // 0.
    type = static_cast<Factory::Materials::Type>(
        std::clamp(f.value("materialType", static_cast<int>(type)), 0, 4));
    useTwoColors = f.value("useTwoColors", useTwoColors);
    LinkRef(f, linker, "items", items);
}

}  // namespace game
