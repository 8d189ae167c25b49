/*
 * Parses UI colours and gives drawable elements their shared template fields and a rectangular hit
 * test.
 */
#include "engine/ui/Graphic.h"

#include <cstdlib>

#include "engine/assets/Template.h"
#include "engine/scene/Node.h"

namespace engine {

glm::vec4 UiColor(const Json& j, glm::vec4 fallback) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        if (!s.empty() && s[0] == '#') s = s.substr(1);
        if (s.size() != 6 && s.size() != 8) return fallback;
        // strtol would quietly stop at a bad digit, so one anywhere rejects the whole string.
        for (char c : s)
            if (!std::isxdigit(static_cast<unsigned char>(c))) return fallback;
        // Reads the i-th pair of digits: "#3366cc80" gives 0.2, 0.4, 0.8 and alpha 128/255, about
        // 0.5.
        auto byte = [&](int i) {
            return float(std::strtol(s.substr(std::size_t(i) * 2, 2).c_str(), nullptr, 16)) / 255.0f;
        };
        return glm::vec4(byte(0), byte(1), byte(2), s.size() == 8 ? byte(3) : 1.0f);
    }
    if (j.is_array() && j.size() == 3) {
        glm::vec3 c = JsonVec3(j, glm::vec3(fallback));
        // Three numbers mean opaque, whatever alpha the fallback has.
        return glm::vec4(c, 1.0f);
    }
    return JsonColor(j, fallback);
}

RectTransform* Graphic::GetRectTransform() const {
    return GetNode().GetComponent<RectTransform>();
}

bool Graphic::HitTest(glm::vec2 canvasPoint) const {
    RectTransform* rt = GetRectTransform();
    // An element without a RectTransform cannot be hit.
    return rt && rt->WorldRect().Contains(canvasPoint);
}

void Graphic::ReadFields(const Json& f, TemplateLinker&) {
    if (f.contains("color")) color_ = UiColor(f["color"], color_);
    if (f.contains("raycastTarget") && f["raycastTarget"].is_boolean())
        raycastTarget_ = f["raycastTarget"].get<bool>();
}

}  // namespace engine
