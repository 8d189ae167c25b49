#pragma once
// Component types by name, so templates (JSON) can name the components they carry. Register a type
// once in its .cpp with DORVEK_COMPONENT(TypeName); the name is the class name without namespace.

#include <functional>
#include <memory>
#include <string>
#include <typeindex>

namespace engine {

class Component;

class ComponentRegistry {
  public:
    using Factory = std::function<std::shared_ptr<Component>()>;
    static void Register(const std::string& name, std::type_index type, Factory factory);
    // nullptr for an unknown name; `type` receives the created type.
    static std::shared_ptr<Component> Create(const std::string& name, std::type_index* type = nullptr);
    static bool Has(const std::string& name);
    // The registered name of a type, or nullptr.
    static const std::string* NameOf(std::type_index type);
    template <typename T>
    static std::string NameOf() {
        const std::string* n = NameOf(std::type_index(typeid(T)));
        return n ? *n : std::string();
    }
};

template <typename T>
struct ComponentRegistrar {
    explicit ComponentRegistrar(const char* name) {
        ComponentRegistry::Register(name, std::type_index(typeid(T)), [] { return std::make_shared<T>(); });
    }
};

}  // namespace engine

#define DORVEK_COMPONENT(Type) \
    static const ::engine::ComponentRegistrar<Type> dorvekComponentRegistrar_##Type(#Type)
