#pragma once
// The catalogue: turns the small integer ids that the profile, the realtime link and the screens pass
// around into index entries, names and prices, and builds a car's factory-fresh model. Everything is
// read from the resource index:
//   "Game/Cars/"      (this folder only)  ids [id, price]                   tags [currency letter, name]
//   "Game/Wheels/"    (this folder only)  ids [id, price]                   tags [currency letter, ...]
//   "Game/Materials"  (and subfolders)    ids [id, price, vinyl scale?]     tags [currency letter, type]
// Cars and wheels are picked by position (id modulo the count; callers guard with Exist); materials
// by their own id, vinyls by position among the vinyls.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

#include "engine/core/Json.h"
#include "framework/ResourceFiles.h"
#include "framework/StaticConfig.h"
#include "game/records/CarModel.h"
#include "game/records/Price.h"
#include "game/records/ResponseCurve.h"

namespace engine {
class Material;
class Node;
}  // namespace engine

namespace game {

class Car;
class CarHud;
class CarWheel;
class Player;

class Factory : public Dorvek::StaticConfig<Factory> {
  public:
    static constexpr const char* kAssetName = "Factory";
    using File = Dorvek::ResourceFiles::File;

    // Sound clips by asset path; lists are handed to the audio manager, which picks one.
    struct SoundEffects {
        std::string backButton;
        std::string buttonClick;
        std::string messageRecieved;
        std::vector<std::string> upgrade;
        std::vector<std::string> footballStarted;
        std::vector<std::string> footballGoal;
        std::vector<std::string> footballFinished;
        std::vector<std::string> missionFinished1st;
        std::vector<std::string> missionFinished;
        std::vector<std::string> peopleWow;
    };

    // How the name plate over a car scales with camera distance.
    struct HudBasics {
        struct Range {
            float x = 3.0f;    // near
            float y = 300.0f;  // far
        };
        Range distanceRange;
        ResponseCurve heightCurve = ResponseCurve::EaseInOut();
        ResponseCurve sizeCurve = ResponseCurve::EaseInOut();
    };

    // The factory paint and wheel of every car, indexed by car id.
    struct CarsBasics {
        std::vector<std::uint8_t> bodyMaterialId;
        std::vector<std::uint8_t> glassMaterialId;
        std::vector<std::uint8_t> lightColorId;
        std::vector<std::uint8_t> shadowColorId;
        std::vector<std::uint8_t> rimColorId;
        std::vector<std::uint8_t> wheelId;
    };

    SoundEffects sounds;
    HudBasics hudBasics;
    CarsBasics carsBasics;

    static const SoundEffects& Sounds();
    // Currency from the file's first tag, value its second id (0 when it has none).
    static Price GetPrice(const File& file);

    struct Cars {
        static std::vector<File> GetAll();
        static bool Exist(int id);
        // Require Exist-guarded, non-negative ids: the entry at id modulo the number of cars.
        static Price GetPrice(int id);
        static std::string GetName(int id);
        // A new model of car `id` in its factory paint and wheel; everything else at the defaults.
        static CarModelPtr CreatBaseModel(int id);
        // Builds car `model.id` under `parent` (parent-relative placement), paints and fits it from the
        // model's customization and tunes it from its upgrades; nullptr when there is no car to build
        // (logged).
        static Car* Create(const CarModel& model, engine::Node* parent);
        // The bare car at position id modulo the count, named like its asset, its Id set to `id`.
        static Car* Create(int id, engine::Node* parent);
        // 0 for an empty list, else the element at index modulo its length.
        static std::uint8_t GetBasic(const std::vector<std::uint8_t>& list, int index);
    };

    struct Wheels {
        static std::vector<File> GetAll();
        static bool Exist(int id);
        static Price GetPrice(int id);
        // The wheel model at position id modulo the count under `parent`, with the asset's local
        // placement; nullptr when there is none (logged).
        static CarWheel* Create(int id, engine::Node* parent);
    };

    struct Materials {
        enum class Type { Color = 0, Solid = 1, Metallic = 2, Satin = 3, Vinyl = 4 };

        struct Info {
            std::uint8_t id = 0;
            Type type = Type::Satin;
            glm::vec4 color{0.0f};   // main colour ("_Color"); zero for vinyls
            glm::vec4 colorA{0.0f};  // "_ColorA"
            glm::vec4 colorB{0.0f};  // "_ColorB"
            Price price;
            File file;
        };

        // "Vinyl", "Color", "Solid", "Metallic"; any other word is Satin.
        static Type TypeFromWord(const std::string& word);
        // Every material record in index order (by id), built on first use.
        static const std::vector<Info>& AllInfos();
        static std::vector<Info> GetAllInfos(const std::function<bool(const Info&)>& match);
        // The first Color entry with that id (ids above 255 match nothing).
        static bool TryGetColor(int id, glm::vec4& color);
        // The first non-vinyl entry with that id, or nullptr.
        static const Info* FindPaint(int id);
        // The vinyl at position id modulo the number of vinyls, or nullptr when there are none.
        static const Info* FindVinyl(int id);
        // A vinyl's texture scale: its third id, else 1.
        static float VinylScale(const Info& vinyl);
        // Colour setters: the material's main colour from the Color entry `id`; unknown ids change nothing.
        static void SetRim(int id, engine::Material& material);
        static void SetLight(int id, engine::Material& material);
        static void SetShadow(int id, engine::Material& material);
        static void SetVinylColor(int id, engine::Material& material);
        // The body paint of entry `id`, keeping the vinyl, its scale and colour and the main texture.
        static void SetBody(int id, engine::Material& material);
        // "_ColorA" and "_ColorB" of the first non-vinyl entry `id`.
        static void SetGlass(int id, engine::Material& material);
        // The vinyl at position id modulo the number of vinyls, with its scale.
        static void SetVinyl(int id, engine::Material& material);
        // Forgets the built records (tests that swap the index).
        static void ResetForTests();
    };

    struct Hud {
        // The curves evaluated at clamp(distance, near, far) / far.
        static float GetHeight(float distance);
        static float GetSize(float distance);
        // Builds the name plate ("Game/Huds/CarHud") at the top level and sets it up for `player`;
        // nullptr when the asset is missing (logged).
        static CarHud* Create(const std::shared_ptr<Player>& player);
    };

    // A fresh default Factory when the asset is missing (logged by StaticConfig).
    static const Factory& Get();
};

DORVEK_RECORD(Factory::SoundEffects, backButton, buttonClick, messageRecieved, upgrade, footballStarted,
              footballGoal, footballFinished, missionFinished1st, missionFinished, peopleWow)
DORVEK_RECORD(Factory::HudBasics::Range, x, y)
DORVEK_RECORD(Factory::HudBasics, distanceRange, heightCurve, sizeCurve)
DORVEK_RECORD(Factory::CarsBasics, bodyMaterialId, glassMaterialId, lightColorId, shadowColorId, rimColorId,
              wheelId)
DORVEK_RECORD(Factory, sounds, hudBasics, carsBasics)

}  // namespace game
