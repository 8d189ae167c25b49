#pragma once
// Configuration assets: one editor-authored asset per class under "Configs/", named after the class,
// loaded once on first use. StaticConfig<T, D> gives class T its singleton and keeps a run-time part
// of type D (the downloaded remote configuration, for one) in the secure storage under the asset's
// name followed by its version ("Config1"): raising `version` abandons what was stored.
//
// T declares `static constexpr const char* kAssetName = "ClassName";` and is read from the asset's JSON
// with from_json (declare its fields with DORVEK_RECORD); the asset's "version" key sets `version`.

#include <memory>
#include <string>

#include "engine/assets/Assets.h"
#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "framework/storage/SecurePrefs.h"

namespace Dorvek {

class StaticConfigBase {
  public:
    virtual ~StaticConfigBase() = default;
    // Called once right after the asset is loaded.
    virtual void OnInitialize() {}
    int version = 1;
    std::string name;
};

template <typename T, typename D = T>
class StaticConfig : public StaticConfigBase {
  public:
    // The loaded asset, or nullptr when it is missing or unreadable (logged).
    static T* Instance() {
        auto& inst = Slot();
        if (!inst) {
            const std::string assetName = T::kAssetName;
            auto json = engine::Assets::ReadJson("Configs/" + assetName);
            if (!json) {
                engine::Log::Error("[StaticConfig] Configs/" + assetName + " is missing");
                return nullptr;
            }
            auto loaded = std::make_unique<T>();
            try {
                from_json(*json, *loaded);
                if (json->is_object() && json->contains("version") && (*json)["version"].is_number_integer())
                    loaded->version = (*json)["version"].template get<int>();
            } catch (const std::exception& e) {
                engine::Log::Exception("[StaticConfig] Configs/" + assetName + " is malformed", e);
                return nullptr;
            }
            loaded->name = assetName;
            inst = std::move(loaded);
            inst->OnInitialize();
        }
        return inst.get();
    }

    // The run-time data stored under "<name><version>", or `defaultObj` when none is readable.
    static D LoadData(D defaultObj) {
        T* asset = Instance();
        if (!asset) return defaultObj;
        return SecurePrefs::GetObject<D>(StorageKey(*asset), std::move(defaultObj));
    }
    static bool SaveData(const D& data) {
        T* asset = Instance();
        if (!asset) return false;
        return SecurePrefs::SetObject<D>(StorageKey(*asset), data);
    }
    static std::string StorageKey(const T& asset) { return asset.name + std::to_string(asset.version); }

    // Replaces the loaded asset (tests) or forgets it (nullptr) so the next Instance reloads.
    static void SetInstanceForTests(std::unique_ptr<T> asset) { Slot() = std::move(asset); }

  private:
    static std::unique_ptr<T>& Slot() {
        static std::unique_ptr<T> instance;
        return instance;
    }
};

}  // namespace Dorvek
