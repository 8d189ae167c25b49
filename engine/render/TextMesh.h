#pragma once
// engine::TextMesh: text drawn in the 3D scene (name plates, labels on objects), facing the node's -Z
// like a quad, from the UI atlas glyphs. Text arrives shaped and in display order, like UI text.

#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "engine/scene/Component.h"

namespace engine {

class Font;

class TextMesh : public Component {
  public:
    enum class Alignment { Left, Center, Right };
    std::string text;
    float characterSize = 0.25f;  // metres per em
    int pixelSize = 48;           // glyph raster size
    Alignment alignment = Alignment::Center;
    glm::vec4 color{1.0f};
    Font* font = nullptr;  // the default font when null

    struct Quad {
        glm::vec3 corners[4];  // world space, bl br tr tl
        glm::vec2 uvMin, uvMax;
    };
    // The glyph quads at the node's current pose.
    void BuildQuads(std::vector<Quad>& out) const;

    static const std::vector<TextMesh*>& All();
    void OnEnable() override;
    void OnDisable() override;
    // "text", "characterSize", "pixelSize", "alignment" ("Left"/"Center"/"Right"), "color", "font".
    void ReadFields(const Json& fields, TemplateLinker& linker) override;
};

}  // namespace engine
