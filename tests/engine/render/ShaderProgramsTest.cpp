// Shader programs registered by other modules: registration rules (headless), and under Xvfb a custom
// program with its own material properties, a mesh whose submeshes use different materials (as glTF
// models arrive), see-through glass and instanced repeats, checked in the real window's pixels; a mesh
// behind the camera is left out.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/DesktopPlatform.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ShaderLibrary.h"
#include "engine/scene/Node.h"

#define STBI_ONLY_PNG
#include <stb/stb_image.h>

namespace {

using Kind = engine::ShaderProperty::Kind;

const char* kGlowFs = R"(
uniform vec4 uGlowColor;
uniform float uGlowPower;
void main() { fragColor = vec4(uGlowColor.rgb * uGlowPower, 1.0); }
)";

TEST(ShaderLibrary, RegistersNamedProgramsAndRefusesBadOnes) {
    struct Case {
        const char* what;
        engine::ShaderSource source;
        bool ok;
    };
    const Case cases[] = {
        {"valid",
         {"TestValid", "", kGlowFs, {{"_GlowColor", Kind::Color}, {"_GlowPower", Kind::Float}}},
         true},
        {"no name", {"", "", kGlowFs, {}}, false},
        {"no fragment", {"TestNoFragment", "", "", {}}, false},
        {"property without underscore", {"TestBadProp", "", kGlowFs, {{"GlowColor", Kind::Color}}}, false},
        {"property twice", {"TestTwice", "", kGlowFs, {{"_A", Kind::Color}, {"_A", Kind::Float}}}, false},
    };
    for (const Case& c : cases) {
        const std::string name = c.source.name;
        EXPECT_EQ(engine::ShaderLibrary::Register(c.source), c.ok) << c.what;
        if (!name.empty()) EXPECT_EQ(engine::ShaderLibrary::Find(name) >= 0, c.ok) << c.what;
    }
    // Ids are stable, property names intern to the same id, replacing keeps the id.
    const int id = engine::ShaderLibrary::Find("TestValid");
    EXPECT_EQ(engine::PropertyToId("_GlowColor"), engine::ShaderLibrary::Get(id).properties[0].id);
    EXPECT_EQ(engine::PropertyName(engine::PropertyToId("_GlowColor")), "_GlowColor");
    EXPECT_TRUE(engine::ShaderLibrary::Register({"TestValid", "", kGlowFs, {}, 3000}));
    EXPECT_EQ(engine::ShaderLibrary::Find("TestValid"), id);
    // A material takes the program's queue and finds a program registered after it was made.
    engine::Material late("TestLate");
    EXPECT_EQ(late.ShaderId(), -1);
    ASSERT_TRUE(engine::ShaderLibrary::Register({"TestLate", "", kGlowFs, {}, 3000}));
    EXPECT_EQ(late.ShaderId(), engine::ShaderLibrary::Find("TestLate"));
    engine::Material glass("TestValid");
    EXPECT_TRUE(glass.IsTransparent());
    // Property values by id and by name are the same entries; every change bumps the version.
    const auto v0 = glass.Version();
    glass.SetColor(engine::PropertyToId("_GlowColor"), {1, 0, 0, 1});
    EXPECT_EQ(glass.GetColor("_GlowColor"), glm::vec4(1, 0, 0, 1));
    EXPECT_GT(glass.Version(), v0);
}

TEST(ShaderLibrary, DrawsCustomProgramsSubmeshesGlassAndInstances) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run under xvfb-run)";
    engine::Engine::Reset();
    engine::DesktopOptions options;
    options.width = 320;
    options.height = 240;
    options.vsync = false;
    options.msaaSamples = 0;
    auto platform = engine::CreateDesktopPlatform(options);
    ASSERT_NE(platform, nullptr);
    engine::Engine::SetPlatform(std::move(platform));
    ASSERT_TRUE(engine::ShaderLibrary::Register(
        {"TestGlow",
         "",
         kGlowFs,
         {{"_GlowColor", Kind::Color}, {"_GlowPower", Kind::Float, glm::vec4(1.0f)}}}));

    auto camNode = engine::Node::Create("Camera");
    auto* cam = camNode->AddComponent<engine::Camera>();
    cam->SetBackgroundColor({0, 0, 0, 1});
    camNode->GetTransform().SetPosition({0, 0, -6});
    camNode->GetTransform().LookAt({0, 0, 0});
    engine::Node::Create("Sun")->AddComponent<engine::Light>();

    // One quad mesh with two submeshes: the left half glows green, the right half is plain unlit blue.
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->positions = {{-2, -1, 0}, {0, -1, 0}, {0, 1, 0}, {-2, 1, 0},
                       {0, -1, 0},  {2, -1, 0}, {2, 1, 0}, {0, 1, 0}};
    mesh->indices = {0, 2, 1, 0, 3, 2, 4, 6, 5, 4, 7, 6};
    mesh->subMeshes = {{0, 6}, {6, 6}};
    auto glow = std::make_shared<engine::Material>("TestGlow");
    glow->SetColor("_GlowColor", {0, 0.5f, 0, 1});
    glow->SetFloat("_GlowPower", 2.0f);
    auto blue = std::make_shared<engine::Material>("Unlit");
    blue->SetColor({0, 0, 1, 1});
    auto board = engine::Node::Create("Board");
    auto* br = board->AddComponent<engine::MeshRenderer>();
    br->SetMesh(mesh);
    br->SetMaterials({glow, blue});

    // Red glass in front of the right half: blended, the blue shows through.
    auto glass = std::make_shared<engine::Material>("Transparent");
    glass->SetColor({1, 0, 0, 0.5f});
    auto pane = engine::Node::Create("Pane");
    auto* pr = pane->AddComponent<engine::MeshRenderer>();
    pr->SetMesh(engine::Mesh::Quad({1.5f, 1.5f}));
    pr->SetMaterial(glass);
    pane->GetTransform().SetPosition({1, 0, -0.5f});

    // Sixteen small cubes sharing mesh and material along the bottom: one instanced draw.
    auto cube = engine::Mesh::Cube(glm::vec3(0.2f));
    auto white = std::make_shared<engine::Material>("Unlit");
    std::vector<std::shared_ptr<engine::Node>> cubes;
    for (int i = 0; i < 16; ++i) {
        auto n = engine::Node::Create("Cube");
        auto* r = n->AddComponent<engine::MeshRenderer>();
        r->SetMesh(cube);
        r->SetMaterial(white);
        n->GetTransform().SetPosition({-3.0f + 0.4f * float(i), -1.6f, 0});
        cubes.push_back(n);
    }
    // One more behind the camera: culled, so neither drawn nor counted as an instance.
    auto behind = engine::Node::Create("Behind");
    auto* hr = behind->AddComponent<engine::MeshRenderer>();
    hr->SetMesh(cube);
    hr->SetMaterial(white);
    behind->GetTransform().SetPosition({0, 0, -10});

    engine::Engine::Step(1.0f / 60.0f);
    const std::string path = std::string(DORVEK_BINARY_DIR) + "/shader_programs_test.png";
    ASSERT_TRUE(engine::SaveScreenshot(path));
    const engine::RenderStats stats = engine::LastRenderStats();
    EXPECT_EQ(stats.meshInstances, 19u);  // two submeshes, the pane, sixteen cubes
    EXPECT_EQ(stats.drawCalls - stats.uiDrawCalls - stats.shadowDrawCalls, 4u);
    EXPECT_EQ(stats.culledMeshes, 1u);

    int w = 0, h = 0, n = 0;
    unsigned char* px = stbi_load(path.c_str(), &w, &h, &n, 3);
    ASSERT_NE(px, nullptr);
    auto at = [&](int x, int y) {
        const unsigned char* p = px + (std::size_t(y) * std::size_t(w) + std::size_t(x)) * 3;
        return glm::ivec3(p[0], p[1], p[2]);
    };
    const glm::ivec3 glowPx = at(125, 120), glassPx = at(195, 120), cubePx = at(167, 175), bg = at(160, 20);
    stbi_image_free(px);
    EXPECT_GT(glowPx.g, 240) << "the custom program's colour times its power";
    EXPECT_LT(glowPx.r + glowPx.b, 20);
    EXPECT_NEAR(glassPx.r, 128, 12) << "half red glass";
    EXPECT_NEAR(glassPx.b, 128, 12) << "over the blue second submesh";
    EXPECT_GT(cubePx.r + cubePx.g + cubePx.b, 600) << "an instanced white cube";
    EXPECT_EQ(bg, glm::ivec3(0, 0, 0));
    engine::Engine::Reset();
    engine::Engine::GetPlatform()->Shutdown();
    engine::Engine::SetPlatform(nullptr);
}

}  // namespace
