/*
 * Fills two maps from Register, name to type plus factory and type back to name, so a component
 * can be built from its name and a type's name looked up.
 */
#include "engine/scene/ComponentRegistry.h"

#include <unordered_map>

namespace engine {
namespace {
struct Registry {
    std::unordered_map<std::string, std::pair<std::type_index, ComponentRegistry::Factory>> byName;
    std::unordered_map<std::type_index, std::string> byType;
};
// Built on first call, because registrars are static objects in other .cpp files and may run
// before a global here would exist.
Registry& R() {
    static Registry r;
    return r;
}
}  // namespace

void ComponentRegistry::Register(const std::string& name, std::type_index type, Factory factory) {
    R().byName.insert_or_assign(name, std::make_pair(type, std::move(factory)));
    R().byType.insert_or_assign(type, name);
}

std::shared_ptr<Component> ComponentRegistry::Create(const std::string& name, std::type_index* type) {
    auto it = R().byName.find(name);
    if (it == R().byName.end()) return nullptr;
    if (type) *type = it->second.first;
    return it->second.second();
}

bool ComponentRegistry::Has(const std::string& name) {
    return R().byName.count(name) > 0;
}

const std::string* ComponentRegistry::NameOf(std::type_index type) {
    auto it = R().byType.find(type);
    return it == R().byType.end() ? nullptr : &it->second;
}

}  // namespace engine
