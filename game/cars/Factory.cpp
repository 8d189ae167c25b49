/*
 * Answers catalogue lookups from the resource index: whether a car or wheel exists, what it costs,
 * which paint an id means and how large a name plate is at a distance. Car and wheel lists are
 * fetched again at each call, while material records are built once, on first use, and kept in a
 * shared slot that the paint and vinyl lookups search. Sounds, car defaults and name plate curves
 * come from the Factory configuration through Get, which falls back to a default one.
 */
#include "game/cars/Factory.h"

#include <algorithm>
#include <optional>

#include "engine/assets/Assets.h"
#include "engine/core/Log.h"
#include "game/ui/UiButtonSound.h"

namespace game {

namespace {

// Positions must be valid: callers guard with Exist and pass non-negative ids.
const Factory::File& EntryAt(const std::vector<Factory::File>& files, int id) {
    // Wrapping makes any non-negative id usable: with 12 cars, id 13 gives the entry at position
    // 1, although Exist(13) is false. An empty list would mean a modulo by zero, so it throws
    // instead.
    if (files.empty() || id < 0) throw std::out_of_range("Factory: no entry for id " + std::to_string(id));
    return files[static_cast<std::size_t>(id) % files.size()];
}

// A colour property of a material asset ({"colors": {"_Color": [r, g, b, a]}}); zero when absent.
// Read straight from the asset: the catalogue only needs the colours, not a renderable material.
glm::vec4 MaterialColor(const engine::Json& material, const char* property) {
    glm::vec4 out(0.0f);
    if (!material.is_object() || !material.contains("colors")) return out;
    const auto& colors = material["colors"];
    if (!colors.is_object() || !colors.contains(property)) return out;
    const auto& c = colors[property];
    if (!c.is_array()) return out;
    // A short array or a non-number leaves its components at zero: [1, 0.5] gives (1, 0.5, 0, 0),
    // so alpha is zero too.
    for (std::size_t i = 0; i < 4 && i < c.size(); ++i) {
        if (c[i].is_number()) out[static_cast<int>(i)] = c[i].get<float>();
    }
    return out;
}

// The optional tells "not built yet" from "built and empty", so an index without materials is not
// searched again at each call.
std::optional<std::vector<Factory::Materials::Info>>& InfoSlot() {
    static std::optional<std::vector<Factory::Materials::Info>> infos;
    return infos;
}

}  // namespace

// The fallback is made once and lives until the program ends, so the reference stays valid.
// Instance is asked at each call, so a configuration that appears later takes over.
const Factory& Factory::Get() {
    if (const Factory* f = Instance()) return *f;
    static const Factory fallback;
    return fallback;
}

const Factory::SoundEffects& Factory::Sounds() {
    return Get().sounds;
}

namespace {
// Every button of every screen clicks with the catalogue's sounds.
[[maybe_unused]] const bool buttonSoundsInstalled = [] {
    // Functions are installed rather than strings, so the catalogue is read when a button clicks
    // and not during static initialisation.
    UiButtonSound::clickSound = []() -> const std::string& { return Factory::Sounds().buttonClick; };
    UiButtonSound::backSound = []() -> const std::string& { return Factory::Sounds().backButton; };
    // The value only serves to initialise the constant, which is what runs this lambda at startup.
    return true;
}();
}  // namespace

// Ids [7, 500] cost 500, and [7] alone costs 0. A file without tags passes an empty letter on to
// CurrencyFromLetter.
Price Factory::GetPrice(const File& file) {
    const PriceCurrency currency = CurrencyFromLetter(file.tags.empty() ? std::string_view() : file.tags[0]);
    return Price{currency, file.ids.size() >= 2 ? file.ids[1] : 0};
}

std::vector<Factory::File> Factory::Cars::GetAll() {
    return Dorvek::ResourceFiles::FindAll("Game/Cars/", false);
}

bool Factory::Cars::Exist(int id) {
    return id >= 0 && static_cast<std::size_t>(id) < GetAll().size();
}

Price Factory::Cars::GetPrice(int id) {
    // The temporary list lives until the whole expression ends, so the entry is still valid while
    // its price is read.
    return Factory::GetPrice(EntryAt(GetAll(), id));
}

std::string Factory::Cars::GetName(int id) {
    const File& file = EntryAt(GetAll(), id);
    return file.tags.size() >= 2 ? file.tags[1] : std::string();
}

// Adding n after the first modulo brings negatives into range: in a list of 5, index -1 gives 4
// and index 7 gives 2. The signed 64-bit type keeps a negative index from turning into a huge
// unsigned one.
std::uint8_t Factory::Cars::GetBasic(const std::vector<std::uint8_t>& list, int index) {
    if (list.empty()) return 0;
    const auto n = static_cast<long long>(list.size());
    // A negative index would have no position; wrap it into the list like a large one.
    const long long i = ((static_cast<long long>(index) % n) + n) % n;
    return list[static_cast<std::size_t>(i)];
}

CarModelPtr Factory::Cars::CreatBaseModel(int id) {
    const CarsBasics& basics = Get().carsBasics;
    auto model = std::make_shared<CarModel>();
    model->id = static_cast<std::int8_t>(id);
    CarCustomization& c = model->customization;
    // Each list wraps at its own length, so a list shorter than the line-up repeats: with 4 body
    // paints, car 5 gets the one at position 1. An empty list gives id 0.
    c.bodyMaterialId = GetBasic(basics.bodyMaterialId, id);
    c.glassMaterialId = GetBasic(basics.glassMaterialId, id);
    c.lightColorId = GetBasic(basics.lightColorId, id);
    c.shadowColorId = GetBasic(basics.shadowColorId, id);
    c.rimColorId = GetBasic(basics.rimColorId, id);
    c.wheelId = GetBasic(basics.wheelId, id);
    return model;
}

std::vector<Factory::File> Factory::Wheels::GetAll() {
    return Dorvek::ResourceFiles::FindAll("Game/Wheels/", false);
}

bool Factory::Wheels::Exist(int id) {
    return id >= 0 && static_cast<std::size_t>(id) < GetAll().size();
}

Price Factory::Wheels::GetPrice(int id) {
    return Factory::GetPrice(EntryAt(GetAll(), id));
}

// The match is exact and case-sensitive, so "vinyl" is Satin. AllInfos passes an empty word for a
// file without a type tag, which is Satin as well.
Factory::Materials::Type Factory::Materials::TypeFromWord(const std::string& word) {
    if (word == "Vinyl") return Type::Vinyl;
    if (word == "Color") return Type::Color;
    if (word == "Solid") return Type::Solid;
    if (word == "Metallic") return Type::Metallic;
    return Type::Satin;
}

const std::vector<Factory::Materials::Info>& Factory::Materials::AllInfos() {
    auto& slot = InfoSlot();
    if (slot) return *slot;
    std::vector<Info> infos;
    infos.reserve(64);
    for (const File& file : Dorvek::ResourceFiles::FindAll("Game/Materials", true)) {
        Info info;
        info.id = static_cast<std::uint8_t>(file.Id());
        info.price = Factory::GetPrice(file);
        info.file = file;
        info.type = TypeFromWord(file.tags.size() >= 2 ? file.tags[1] : std::string());
        // Vinyls skip the asset read and keep zero colours. Other materials whose asset can't be
        // read stay in the list with zero colours, so they can still be found by id.
        if (info.type != Type::Vinyl) {
            if (auto material = engine::Assets::ReadJson(file.path)) {
                info.color = MaterialColor(*material, "_Color");
                info.colorA = MaterialColor(*material, "_ColorA");
                info.colorB = MaterialColor(*material, "_ColorB");
            } else {
                engine::Log::Warning("[Factory] Material " + file.path +
                                     " can't be read; its colours stay zero");
            }
        }
        infos.push_back(std::move(info));
    }
    // Stored only once complete: if building throws, the slot stays empty and the next call starts
    // again.
    slot = std::move(infos);
    return *slot;
}

std::vector<Factory::Materials::Info> Factory::Materials::GetAllInfos(
    const std::function<bool(const Info&)>& match) {
    std::vector<Info> out;
    for (const Info& info : AllInfos()) {
        // An empty match function accepts every record. The result holds copies, so it outlives a
        // ResetForTests.
        if (!match || match(info)) out.push_back(info);
    }
    return out;
}

// Always writes color, with zero on failure, so callers that want to keep their old colour must
// test the result. A Solid or Metallic entry with the same id is passed over.
bool Factory::Materials::TryGetColor(int id, glm::vec4& color) {
    if (id >= 0 && id <= 255) {
        for (const Info& info : AllInfos()) {
            if (info.type == Type::Color && info.id == id) {
                color = info.color;
                return true;
            }
        }
    }
    color = glm::vec4(0.0f);
    return false;
}

// The pointer leads into the shared records and stays valid until ResetForTests.
const Factory::Materials::Info* Factory::Materials::FindPaint(int id) {
    if (id < 0 || id > 255) return nullptr;
    for (const Info& info : AllInfos()) {
        if (info.type != Type::Vinyl && info.id == id) return &info;
    }
    return nullptr;
}

// Here id is a position, not the vinyl's own id: with 3 vinyls, id 4 gives the second one. The
// local list holds pointers into the shared records, so the result survives it.
const Factory::Materials::Info* Factory::Materials::FindVinyl(int id) {
    std::vector<const Info*> vinyls;
    for (const Info& info : AllInfos()) {
        if (info.type == Type::Vinyl) vinyls.push_back(&info);
    }
    if (vinyls.empty() || id < 0) return nullptr;
    return vinyls[static_cast<std::size_t>(id) % vinyls.size()];
}

float Factory::Materials::VinylScale(const Info& vinyl) {
    return vinyl.file.ids.size() >= 3 ? static_cast<float>(vinyl.file.ids[2]) : 1.0f;
}

// Pointers and references obtained from the earlier records become invalid; the next lookup builds
// new ones.
void Factory::Materials::ResetForTests() {
    InfoSlot().reset();
}

namespace {
// Maps a distance to the curves' input. With the default range of 3 to 300, a distance of 150
// gives 0.5, 900 gives 1, and anything nearer than 3 gives 0.01 rather than 0.
float HudPosition(float distance) {
    const Factory::HudBasics& hud = Factory::Get().hudBasics;
    // The range test below is written as negated comparisons so that a NaN bound also ends in 0.
    const float nearDistance = hud.distanceRange.x;
    const float farDistance = hud.distanceRange.y;
    // A hostile range (far not beyond near, or not positive) must not divide by zero or trip clamp.
    if (!(farDistance > 0.0f) || !(nearDistance <= farDistance)) return 0.0f;
    return std::clamp(distance, nearDistance, farDistance) / farDistance;
}
}  // namespace

float Factory::Hud::GetHeight(float distance) {
    return Get().hudBasics.heightCurve.Evaluate(HudPosition(distance));
}
float Factory::Hud::GetSize(float distance) {
    return Get().hudBasics.sizeCurve.Evaluate(HudPosition(distance));
}

}  // namespace game
