#pragma once
// Reading a component's references to other nodes of its template: each field holds a path from
// the template's root and becomes a handle once the whole tree exists. An absent or unknown path gives
// an empty handle, which every screen treats as "this element is not in the layout".

#include <string>
#include <type_traits>
#include <vector>

#include "engine/assets/Template.h"
#include "engine/scene/Handle.h"
#include "engine/scene/Node.h"

namespace engine {

template <typename T>
void LinkRef(const Json& fields, TemplateLinker& linker, const char* key, Handle<T>& out) {
    std::string path = fields.value(key, std::string());
    linker.Defer([path = std::move(path), &out, &linker] {
        if constexpr (std::is_same_v<T, Node>)
            out = linker.NodeAt(path);
        else
            out = linker.ComponentAt<T>(path);
    });
}

template <typename T>
void LinkRefs(const Json& fields, TemplateLinker& linker, const char* key, std::vector<Handle<T>>& out) {
    std::vector<std::string> paths;
    if (fields.contains(key) && fields[key].is_array())
        for (auto& p : fields[key])
            if (p.is_string()) paths.push_back(p.get<std::string>());
    linker.Defer([paths = std::move(paths), &out, &linker] {
        out.clear();
        for (auto& path : paths) {
            if constexpr (std::is_same_v<T, Node>)
                out.push_back(linker.NodeAt(path));
            else
                out.push_back(linker.ComponentAt<T>(path));
        }
    });
}

}  // namespace engine
