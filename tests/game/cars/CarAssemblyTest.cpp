// The assembled cars: what the factory builds from a model, how a customization record repaints it
// (only what changed), the wheels' pivots, and the committed models' budgets.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>

#include "engine/assets/Assets.h"
#include "engine/assets/GltfModel.h"
#include "engine/assets/Template.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Node.h"
#include "engine/vehicle/CarController.h"
#include "game/cars/BlobShadow.h"
#include "game/cars/Car.h"
#include "game/cars/CarBatch.h"
#include "game/cars/CarPart.h"
#include "game/cars/CarPilot.h"
#include "game/cars/CarWheel.h"
#include "game/cars/CarWheelMount.h"
#include "game/cars/Factory.h"
#include "tests/support/AllocationCounter.h"

namespace game {
namespace {

// Shared helpers for the car tests: one builds a car through the factory, the others collect the
// materials and wheel nodes that a repaint may touch. The collectors hand back raw pointers in
// traversal order, so two lists taken from one car can be compared entry by entry. The pointers
// belong to the car and mean nothing once it, or the wheel they came from, is gone.
class CarAssemblyTest : public ::testing::Test {
  protected:
    // With no record the car wears the base model's own customization; a record replaces it as a
    // whole before the car is built. ASSERT_NE cannot be used in a function that returns a value,
    // so a failed build is only reported here and null goes back. That is why callers assert on
    // the result before they use it.
    Car* Build(int id, const CarCustomization* c = nullptr) {
        auto model = Factory::Cars::CreatBaseModel(id);
        if (c) model->customization = *c;
        Car* car = Factory::Cars::Create(*model, nullptr);
        EXPECT_NE(car, nullptr);
        return car;
    }
    // Gathers in a fixed order: body parts, wheel rings, then the blob shadow planes. Rings and
    // planes without a renderer are skipped, while a part's material goes in as it comes, null or
    // not.
    static std::vector<engine::Material*> PaintedMaterials(Car& car) {
        std::vector<engine::Material*> out;
        for (auto* p : car.GetNode().GetComponentsInChildren<CarPart>(true))
            out.push_back(p->PaintedMaterial());
        for (auto* w : car.GetNode().GetComponentsInChildren<CarWheel>(true))
            if (auto* r = w->ring.Get()) out.push_back(r->GetMaterial(0).get());
        for (auto* a : car.GetNode().GetComponentsInChildren<AmbientPlane>(true))
            if (auto* r = static_cast<engine::MeshRenderer*>(a->meshRenderer.Get()))
                out.push_back(r->OwnMaterial(0));
        return out;
    }
    // A null material counts as version 0 instead of being dropped, so entry i of the result still
    // belongs to entry i of the list.
    static std::vector<std::uint64_t> Versions(const std::vector<engine::Material*>& ms) {
        std::vector<std::uint64_t> v;
        for (auto* m : ms) v.push_back(m ? m->Version() : 0);
        return v;
    }
    // Node addresses serve as the wheels' identity: equal lists mean the same models are still
    // mounted, not merely equal ones.
    static std::vector<engine::Node*> WheelModels(Car& car) {
        std::vector<engine::Node*> out;
        for (auto* w : car.GetNode().GetComponentsInChildren<CarWheel>(true)) out.push_back(&w->GetNode());
        return out;
    }
};

TEST_F(CarAssemblyTest, TheFactoryBuildsEveryCarOfTheLineUpWithItsParts) {
    const int count = static_cast<int>(Factory::Cars::GetAll().size());
    // Stops here if the line-up changes size, since the wrapped id further down is worked out from
    // this count.
    ASSERT_EQ(count, 8);
    for (int id = 0; id < count; ++id) {
        SCOPED_TRACE(id);
        Car* car = Build(id);
        ASSERT_NE(car, nullptr);
        EXPECT_EQ(car->Id(), id);
        EXPECT_EQ(car->GetNode().Name(), Factory::Cars::GetAll()[std::size_t(id)].name);
        EXPECT_NE(car->Controller(), nullptr);
        EXPECT_NE(car->Pilot(), nullptr);
        // A slash steps down to a child, so "Wheel_FL/Holder" is the Holder below Wheel_FL.
        for (const char* part :
             {"Body", "Glass", "Bumper_Front", "Bumper_Rear", "Bonnet", "Boot", "Lamps_Head/Lamp_Head",
              "Lamps_Brake/Lamp_Brake", "Lamps_Reverse/Lamp_Reverse", "Pilot", "Wheel_FL/Holder",
              "Wheel_FR/Holder", "Wheel_RL/Holder", "Wheel_RR/Holder"})
            EXPECT_NE(car->GetNode().Find(part), nullptr) << part;
        EXPECT_EQ(car->GetNode().GetComponentsInChildren<CarWheel>(true).size(), 4u)
            << "a wheel in every holder";
        // Each car is destroyed and the engine stepped once before the next is built, so the cars
        // do not pile up in the scene.
        engine::Destroy(&car->GetNode());
        engine::Engine::Step(0.02f);
    }
    // Ids beyond the line-up wrap round to its start but keep the asked-for id.
    Car* wrapped = Build(count + 2);
    ASSERT_NE(wrapped, nullptr);
    // With 8 cars the asked-for id is 10: the name comes from entry 10 - 8 = 2, while Id() still
    // answers 10.
    EXPECT_EQ(wrapped->Id(), count + 2);
    EXPECT_EQ(wrapped->GetNode().Name(), Factory::Cars::GetAll()[2].name);
}

TEST_F(CarAssemblyTest, ARepeatedRecordTouchesNoMaterialAndARimChangeKeepsTheWheels) {
    Car* car = Build(2);
    ASSERT_NE(car, nullptr);
    // A second base model of the same id gives a record equal in value but held in another object,
    // so the comparison has to go by content.
    auto model = Factory::Cars::CreatBaseModel(2);
    const auto materials = PaintedMaterials(*car);
    // The versions are read before the repeated record and again after it through the same
    // pointers, so any write into one of these materials shows up as a changed number.
    const auto before = Versions(materials);
    const auto wheels = WheelModels(*car);
    car->SetCostumization(model->customization);
    EXPECT_EQ(Versions(materials), before) << "the same record again repaints nothing";
    EXPECT_EQ(WheelModels(*car), wheels);

    // The record differs from the car's present one in the rim colour alone, so whatever else
    // changes was touched without need.
    CarCustomization rim = model->customization;
    rim.rimColorId = 7;
    car->SetCostumization(rim);
    EXPECT_EQ(WheelModels(*car), wheels) << "a rim colour keeps the wheel models";
    glm::vec4 expected;
    // The colour is looked up instead of written out, so a retuned palette does not break the
    // test. The assert matters: without a match, expected would be compared with no value in it.
    ASSERT_TRUE(Factory::Materials::TryGetColor(7, expected));
    for (auto* w : car->GetNode().GetComponentsInChildren<CarWheel>(true))
        EXPECT_EQ(w->ring.Get()->GetMaterial(0)->Color(), expected);

    CarCustomization wheel = rim;
    // Takes the next wheel and wraps at the end of the list, so the id stays valid: with 5 wheels,
    // id 4 would go on to 0. The rim colour is carried over from the record before, which lets the
    // last check show that new wheels are painted too.
    wheel.wheelId = static_cast<std::uint8_t>((rim.wheelId + 1) % Factory::Wheels::GetAll().size());
    car->SetCostumization(wheel);
    // The step gives the engine a frame to drop the old wheels; counted before it, they could
    // still be found beside the new ones.
    engine::Engine::Step(0.02f);
    const auto fitted = WheelModels(*car);
    ASSERT_EQ(fitted.size(), 4u) << "the old wheel models go, the new ones come";
    for (auto* n : fitted) EXPECT_EQ(std::count(wheels.begin(), wheels.end(), n), 0);
    for (auto* w : car->GetNode().GetComponentsInChildren<CarWheel>(true))
        EXPECT_EQ(w->ring.Get()->GetMaterial(0)->Color(), expected) << "and wear the rim colour";
}

TEST_F(CarAssemblyTest, BodyPaintKeepsTheVinylAndTheVinylScaleComesFromItsThirdId) {
    CarCustomization c = Factory::Cars::CreatBaseModel(0)->customization;
    // The vinyl entry with a scale of 2 (its third id), found by its position among the vinyls.
    const auto vinyls = Factory::Materials::GetAllInfos(
        [](const Factory::Materials::Info& i) { return i.type == Factory::Materials::Type::Vinyl; });
    // A vinyl id counts within the vinyls only, so the index comes from the filtered list and not
    // from the full material list. It starts at -1 for "none found", and the assert below must
    // come before the cast, which would turn -1 into 255.
    int scaled = -1;
    // The size check comes first because a file name may carry fewer than three ids. If several
    // vinyls have scale 2, the last one is used.
    for (std::size_t i = 0; i < vinyls.size(); ++i)
        if (vinyls[i].file.ids.size() >= 3 && vinyls[i].file.ids[2] == 2) scaled = int(i);
    ASSERT_GE(scaled, 0);
    c.vinylId = std::uint8_t(scaled);
    c.vinylColorId = 6;
    Car* car = Build(0, &c);
    ASSERT_NE(car, nullptr);
    // This pointer is kept across the repaint below. The later checks read through it, so they
    // also demand that the new paint is written into the same material and not into a fresh one.
    engine::Material* paint = car->GetNode().Find("Body")->GetComponent<CarPart>()->PaintedMaterial();
    ASSERT_NE(paint, nullptr);
    EXPECT_EQ(paint->GetTextureScale("_VinylTex"), glm::vec2(2.0f));
    // Texture and colour are remembered as they are now, since the test is about their staying the
    // same and not about which ones they are.
    const auto vinyl = paint->GetTexture("_VinylTex");
    const glm::vec4 vinylColor = paint->GetColor("_VinylColor");
    ASSERT_NE(vinyl, nullptr);

    c.bodyMaterialId = 31;  // a metallic paint
    car->SetCostumization(c);
    const auto* info = Factory::Materials::FindPaint(31);
    ASSERT_NE(info, nullptr);
    // Proves that the repaint took place; otherwise the unchanged vinyl below would prove nothing.
    EXPECT_EQ(paint->GetColor("_ColorA"), info->colorA);
    EXPECT_EQ(paint->GetTexture("_VinylTex"), vinyl);
    EXPECT_EQ(paint->GetTextureScale("_VinylTex"), glm::vec2(2.0f));
    EXPECT_EQ(paint->GetColor("_VinylColor"), vinylColor);
    // Every painted part of the car shares the one paint.
    for (auto* p : car->GetNode().GetComponentsInChildren<CarPart>(true))
        if (p->type == CarPart::Type::Body) EXPECT_EQ(p->PaintedMaterial(), paint) << p->GetNode().Name();
}

TEST_F(CarAssemblyTest, DarkShadowsBlendAndColouredShadowsAddLight) {
    struct Case {
        glm::vec4 colour;
        float blend;
    };
    // The middle rows close in on the limit: 0.09 still blends and 0.1 in a single channel already
    // adds. The sum of the channels cannot be what decides, as 0.09 + 0.05 + 0.09 = 0.23 blends
    // while 0.1 + 0 + 0 = 0.1 adds.
    const Case cases[] = {{{0.0f, 0.0f, 0.0f, 1}, 10.0f},
                          {{0.09f, 0.05f, 0.09f, 1}, 10.0f},
                          {{0.1f, 0.0f, 0.0f, 1}, 1.0f},
                          {{0.0f, 0.5f, 0.56f, 1}, 1.0f}};
    for (const Case& k : cases) EXPECT_EQ(AmbientPlane::BlendDestFor(k.colour), k.blend);
    // Through a record: Color 1 is a dark grey, Color 3 a teal.
    CarCustomization c = Factory::Cars::CreatBaseModel(0)->customization;
    // Starts dark and turns coloured on the same car, so the blend mode has to be switched by the
    // record and not just set when the car is built.
    c.shadowColorId = 1;
    Car* car = Build(0, &c);
    ASSERT_NE(car, nullptr);
    auto* plane = car->GetNode().GetComponentInChildren<AmbientPlane>(true);
    ASSERT_NE(plane, nullptr);
    auto* r = static_cast<engine::MeshRenderer*>(plane->meshRenderer.Get());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->OwnMaterial(0)->GetFloat("_BlendDest"), 10.0f);
    c.shadowColorId = 3;
    car->SetCostumization(c);
    // The renderer found earlier is asked again, so the plane must have been repainted in place.
    EXPECT_EQ(r->OwnMaterial(0)->GetFloat("_BlendDest"), 1.0f);
}

TEST_F(CarAssemblyTest, RightHandTyresHangTurnedFromAPivotAtTheirCentre) {
    Car* car = Build(0);
    ASSERT_NE(car, nullptr);
    for (auto* mount : car->GetNode().GetComponentsInChildren<CarWheelMount>(true)) {
        SCOPED_TRACE(mount->GetNode().Name());
        engine::Node* pivot = mount->Pivot();
        ASSERT_NE(pivot, nullptr);
        // The pivot's name is the shared prefix followed by the name of the node it carries.
        EXPECT_EQ(pivot->Name(), std::string(CarWheel::PivotPrefix) + "Tire");
        ASSERT_EQ(pivot->ChildCount(), 1u);
        engine::Node* tire = pivot->Child(0);
        auto* tr = tire->GetComponent<engine::MeshRenderer>();
        // Measured to the centre of the tyre's mesh and not to its node, whose origin may lie
        // elsewhere. A pivot off the centre would make the tyre wobble as it turns.
        EXPECT_LT(glm::length(pivot->GetTransform().Position() - tr->WorldBounds().Center()), 0.01f);
        // The tyre's outer face (towards its -x) looks away from the car on both sides.
        const glm::vec3 outward = -tire->GetTransform().Right();
        // Both vectors have length one, so the product is the cosine of the angle between them:
        // above 0.99 the face looks right to within about 8 degrees, below -0.99 it looks left
        // just as closely.
        const float side = glm::dot(outward, car->GetTransform().Right());
        if (mount->IsRightSide())
            EXPECT_GT(side, 0.99f);
        else
            EXPECT_LT(side, -0.99f);
    }
}

TEST_F(CarAssemblyTest, ACarIsDrawnInAtMostEightBatchesWithItsPilotAndLampsOn) {
    Car* car = Build(4);
    ASSERT_NE(car, nullptr);
    // Pilot, head lamps, brake and reverse are all switched on together, so the draws are counted
    // with everything showing.
    car->Pilot()->SetVisible(true);
    auto* controller = static_cast<engine::CarController*>(car->Controller());
    controller->SetHeadLight(true);
    controller->SetBrake(1.0f);
    controller->SetMovingDirection(-1);
    // Lamps and batch follow their controller only as the engine runs, so time has to pass before
    // anything is counted.
    engine::Engine::Advance(0.2);
    // What the renderer gets: each enabled renderer's submeshes, equal wheels counted once (they are
    // drawn instanced); the shadow map's stand-in is not seen.
    std::set<std::pair<const engine::Mesh*, const engine::Material*>> wheels;
    int draws = 0;
    std::size_t triangles = 0, casting = 0;
    for (auto* r : car->GetNode().GetComponentsInChildren<engine::MeshRenderer>()) {
        if (!r->IsActiveAndEnabled() || !r->GetMesh()) continue;
        // Glass and the blob let the light through: the shadow pass leaves see-through materials out.
        const auto* m = r->GetMaterial(0).get();
        if (r->CastShadows() && !(m && m->IsTransparent())) casting += r->GetMesh()->indices.size() / 3;
        if (r->ShadowsOnly()) continue;
        triangles += r->GetMesh()->indices.size() / 3;
        const bool wheel = r->GetNode().GetComponentInParent<CarWheel>() != nullptr;
        for (std::size_t s = 0; s < r->GetMesh()->SubMeshCount(); ++s) {
            // A wheel submesh counts only the first time its mesh and material pair turns up. Four
            // equal wheels of two submeshes give 2 draws instead of 8; wheels with differing
            // materials would count apart.
            if (wheel && !wheels.insert({r->GetMesh().get(), r->GetMaterial(s).get()}).second) continue;
            ++draws;
        }
    }
    EXPECT_LE(draws, 8);
    auto* batch = car->GetNode().GetComponent<CarBatch>();
    ASSERT_NE(batch, nullptr);
    EXPECT_GT(batch->SourceCount(), 10u);
    // The sun's shadow map draws the car's coarse stand-in (body and wheels) and nothing else of it.
    ASSERT_NE(batch->ShadowRenderer(), nullptr);
    EXPECT_EQ(casting, batch->ShadowRenderer()->GetMesh()->indices.size() / 3);
    EXPECT_GT(casting, 200u);
    EXPECT_LT(casting, triangles / 4) << "of " << triangles;
    // Another car of the same model shares the stand-in (one instanced draw for both shadows); a
    // different model has its own.
    Car* twin = Build(4);
    Car* other = Build(2);
    ASSERT_NE(twin, nullptr);
    ASSERT_NE(other, nullptr);
    twin->Pilot()->SetVisible(true);
    engine::Engine::Advance(0.2);
    auto* twinBatch = twin->GetNode().GetComponent<CarBatch>();
    auto* otherBatch = other->GetNode().GetComponent<CarBatch>();
    ASSERT_NE(twinBatch, nullptr);
    ASSERT_NE(otherBatch, nullptr);
    // Compares the mesh pointers, so two equal copies would not pass: instancing needs the very
    // same mesh.
    EXPECT_EQ(twinBatch->ShadowRenderer()->GetMesh(), batch->ShadowRenderer()->GetMesh());
    EXPECT_NE(otherBatch->ShadowRenderer()->GetMesh(), batch->ShadowRenderer()->GetMesh());
    EXPECT_EQ(batch->LampRenderer()->GetMesh()->SubMeshCount(), 2u)
        << "head lamps, and brake and reverse together";
    controller->SetHeadLight(false);
    controller->SetBrake(0.0f);
    controller->SetMovingDirection(1);
    engine::Engine::Advance(0.2);
    EXPECT_FALSE(batch->LampRenderer()->IsActiveAndEnabled()) << "all lamps off: nothing to draw";
    // Lamps go on and off all the time: once every set of lamps has been seen, regathering the lamp
    // batch allocates nothing.
    controller->SetBrake(1.0f);
    // The first round shows the batch both sets of lamps, with and without head lamps, and may
    // allocate for them. From the second round on each set is a repeat and the count must be 0.
    for (int round = 0; round < 3; ++round) {
        for (const bool head : {true, false}) {
            controller->SetHeadLight(head);
            // The lamps follow in the physics step, the batch in the late update of the same frame.
            dorvek::test::AllocationScope scope;
            // The scope opens after the lamp was switched, so only this one step is measured, and
            // Count() is read before the checks below can allocate.
            engine::Engine::Step(engine::Time::FixedDeltaTime());
            if (round > 0) EXPECT_EQ(scope.Count(), 0) << "head lamps " << head << ", round " << round;
            // The brake stays on throughout, so its submesh remains when the head lamps go: 2 with
            // them, 1 without.
            EXPECT_EQ(batch->LampRenderer()->GetMesh()->SubMeshCount(), head ? 2u : 1u)
                << "the head lamps come and go";
        }
    }
}

// The wheels go first because each car is then measured with the heaviest of them.
TEST(CarModels, EveryCommittedModelLoadsWithinItsTriangleBudget) {
    std::size_t wheelMax = 0;
    for (const auto& w : Factory::Wheels::GetAll()) {
        auto tmpl = engine::Template::Load(w.path);
        ASSERT_NE(tmpl, nullptr) << w.path;
        // The model's file name comes from the root name inside the wheel's template, so a
        // template renamed without its model fails here.
        const std::string model = "Game/Wheels/Models/" + tmpl->Root()["name"].get<std::string>() + ".glb";
        auto glb = engine::GltfModel::Load(model);
        ASSERT_NE(glb, nullptr) << model;
        ASSERT_NE(glb->FindMesh("Tire"), nullptr);
        ASSERT_NE(glb->FindMesh("Rim"), nullptr) << "tyre and rim apart, for the rim colour";
        wheelMax = std::max(wheelMax, glb->TriangleCount());
    }
    for (const auto& c : Factory::Cars::GetAll()) {
        // The second tag names the model file. With fewer than two tags at() throws and the test
        // fails, where [] would read past the end.
        auto glb = engine::GltfModel::Load("Game/Cars/Models/" + c.tags.at(1) + ".glb");
        ASSERT_NE(glb, nullptr) << c.path;
        // Four of the heaviest wheels are added whichever wheels the car starts with, since a
        // player can fit any. A car of 9000 triangles with wheels of 1400 comes to 9000 + 5600 =
        // 14600 and fits.
        EXPECT_LE(glb->TriangleCount() + 4 * wheelMax, 15000u) << c.path << " with its heaviest wheels";
        for (const char* part : {"Body", "Glass", "Bonnet", "Boot", "Bumper_Front", "Bumper_Rear",
                                 "Lamp_Head", "Lamp_Brake", "Lamp_Reverse", "Pilot"})
            EXPECT_NE(glb->FindMesh(part), nullptr) << c.path << " " << part;
        // Every car's body carries the same vinyl layout: along the car and round its section, 0..1.
        const auto* body = glb->FindMesh("Body");
        for (const auto& p : body->primitives)
            for (const auto& uv : p.uvs) {
                // The small margin lets rounding in the stored coordinates pass.
                EXPECT_GE(uv.x, -0.001f);
                EXPECT_LE(uv.x, 1.001f);
            }
    }
}

TEST(CarModels, BadModelFilesAreRefusedWithAReason) {
    std::string why;
    // A refusal has two halves: a null result, and a reason written to the string that was passed
    // in.
    EXPECT_EQ(engine::GltfModel::FromMemory({}, "empty", &why), nullptr);
    EXPECT_FALSE(why.empty());
    std::vector<std::uint8_t> junk(64, 0x41);
    EXPECT_EQ(engine::GltfModel::FromMemory(junk, "junk", &why), nullptr);
    // A real file cut short.
    auto file = engine::Assets::Resolve("Game/Wheels/Models/Wheel_0.glb");
    ASSERT_TRUE(file.has_value());
    std::ifstream in(*file, std::ios::binary);
    // The brackets around the first iterator are needed: without them C++ reads the line as the
    // declaration of a function. Binary mode keeps the bytes as they are on platforms that
    // translate line ends.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The whole file must load first, so that the refusal of its half can only come from the cut.
    ASSERT_NE(engine::GltfModel::FromMemory(bytes, "whole", &why), nullptr);
    bytes.resize(bytes.size() / 2);
    EXPECT_EQ(engine::GltfModel::FromMemory(bytes, "half", &why), nullptr);
    EXPECT_EQ(engine::GltfModel::Load("Game/Cars/Models/Missing.glb"), nullptr);
}

}  // namespace
}  // namespace game
