#pragma once
// UIPersianInputField: shows what the player types into an input field shaped for right-to-left
// display. The field keeps editing the logical text (its own text display is made transparent); a
// clone of the display beside it shows the shaped text and ignores touches. The clone follows every
// change of the field's text, also one made without notification (a screen filling in a stored value).

#include <memory>
#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"

namespace engine {
class InputField;
class Text;
}  // namespace engine

namespace Dorvek::Localization {

class UIPersianInputField : public engine::Component {
  public:
    engine::InputField* inputField() const;
    engine::Text* inputText() const;  // the clone that shows the shaped text
    void OnInputTextChanged(const std::string& value);

    void OnCreate() override;
    void OnEnable() override;
    void OnLateUpdate() override;
    void OnDestroy() override;

  private:
    engine::Handle<engine::InputField> field_;
    engine::Handle<engine::Text> clone_;
    std::uint64_t token_ = 0;
    std::string shown_;  // the logical text the clone shows
};

}  // namespace Dorvek::Localization
