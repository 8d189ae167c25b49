// The CPU side of rendering works headless: meshes, materials with named properties, cameras.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/scene/Node.h"

namespace {

// Exercises meshes, materials, cameras and particles through their data alone, with no window or
// platform installed. Mesh and material checks work on free-standing objects, while those that
// need nodes call Engine::Reset before and after, because the scene, the main camera and the clock
// are shared by the whole process. Particles are driven by advancing the engine in small fixed
// frames, so the expected counts follow from rate, lifetime and pool size.
TEST(Mesh, ShapesHaveConsistentBuffersAndBounds) {
    for (auto mesh :
         {engine::Mesh::Cube({2, 1, 4}), engine::Mesh::Sphere(0.5f), engine::Mesh::Plane({10, 6}, 3),
          engine::Mesh::Cylinder(0.3f, 2.0f), engine::Mesh::Quad()}) {
        SCOPED_TRACE(mesh->name);
        EXPECT_EQ(mesh->normals.size(), mesh->positions.size());
        EXPECT_EQ(mesh->uvs.size(), mesh->positions.size());
        EXPECT_EQ(mesh->indices.size() % 3, 0u);
        // An assertion rather than an expectation, so a bad index ends the test at once instead of
        // reporting every one after it.
        for (auto i : mesh->indices) ASSERT_LT(i, mesh->positions.size());
    }
    // Three different sizes make swapped axes show up.
    EXPECT_EQ(engine::Mesh::Cube({2, 1, 4})->CalculateBounds().Size(), glm::vec3(2, 1, 4));
    // Cube faces wind counter-clockwise seen from outside: each face normal points away from the centre.
    auto cube = engine::Mesh::Cube();
    for (std::size_t i = 0; i < cube->indices.size(); i += 3) {
        const glm::vec3 a = cube->positions[cube->indices[i]], b = cube->positions[cube->indices[i + 1]],
                        c = cube->positions[cube->indices[i + 2]];
        // The cube is centred on the origin, so a triangle's centroid points outwards. On the +X
        // side the centroid has a positive x, and the cross product must too; a flipped triangle
        // gives a negative result and one without area gives zero, and both fail.
        EXPECT_GT(glm::dot(glm::cross(b - a, c - a), (a + b + c) / 3.0f), 0.0f);
    }
}

TEST(Mesh, ObjTextWithSubmeshesAndBadFaces) {
    auto m = engine::Mesh::FromObj(
        "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nusemtl body\nf 1 2 3\nusemtl glass\nf 1 3 4\n", "t");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->SubMeshCount(), 2u);
    // The first material group takes indices 0 to 2, so the second starts at 3.
    EXPECT_EQ(m->GetSubMesh(1).indexStart, 3u);
    // Four normals for six indices: the vertices both faces use are shared, not copied for each
    // group.
    EXPECT_EQ(m->normals.size(), 4u);  // computed when the file has none
    // One face naming vertex 9 of a single vertex rejects the whole mesh, so callers must handle
    // null.
    EXPECT_EQ(engine::Mesh::FromObj("v 0 0 0\nf 1 2 9\n", "bad"), nullptr);
}

// OBJ files are right-handed; imported into our left-handed world a face must still wind around its
// own normal (so it is drawn from the side it faces) and keep its shape, mirrored across X.
TEST(Mesh, ObjImportMirrorsIntoTheLeftHandedWorld) {
    auto m = engine::Mesh::FromObj("v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nf 1//1 2//1 3//1\n", "tri");
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->indices.size(), 3u);
    const glm::vec3 a = m->positions[m->indices[0]], b = m->positions[m->indices[1]],
                    c = m->positions[m->indices[2]];
    // Mirroring X alone turns the corners into (0,0,0), (-1,0,0), (0,1,0), whose cross product is
    // (0,0,-1), against the normal (0,0,1). The importer must therefore also reverse the corner
    // order to get a positive result.
    EXPECT_GT(glm::dot(glm::cross(b - a, c - a), m->normals[m->indices[0]]), 0.0f);
    float minX = std::min({a.x, b.x, c.x});
    EXPECT_FLOAT_EQ(minX, -1.0f);
}

TEST(Material, NamedPropertiesWithFallbacksAndJson) {
    auto m = engine::Material::FromJson(engine::Json::parse(R"({"shader": "CarPaint",
        "colors": {"_ColorA": [1, 0, 0, 1], "_VinylColor": [0, 0, 1, 0.5]}, "floats": {"_BlendDest": 1},
        "textures": {"_VinylTex": {"scale": [2, 3]}}})"),
                                        "paint");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Shader(), "CarPaint");
    EXPECT_EQ(m->GetColor("_ColorA"), glm::vec4(1, 0, 0, 1));
    // A name the material lacks returns the caller's fallback.
    EXPECT_EQ(m->GetColor("_ColorB", glm::vec4(0.5f)), glm::vec4(0.5f));
    EXPECT_FLOAT_EQ(m->GetFloat("_BlendDest"), 1.0f);
    EXPECT_EQ(m->GetTextureScale("_VinylTex"), glm::vec2(2, 3));
    EXPECT_EQ(m->GetTextureScale("_MainTex"), glm::vec2(1, 1));
    // A colour with alpha 0.5 doesn't make the material transparent, while the Shadow shader does
    // so with no properties set.
    EXPECT_FALSE(m->IsTransparent());
    EXPECT_TRUE(engine::Material("Shadow").IsTransparent());
    // A renderer's own copy leaves the shared material alone.
    engine::Engine::Reset();
    auto n = engine::Node::Create("Car");
    auto* r = n->AddComponent<engine::MeshRenderer>();
    r->SetMaterial(m);
    // OwnMaterial also replaces what the renderer uses, so GetMaterial below returns the copy.
    r->OwnMaterial()->SetColor("_ColorA", {0, 1, 0, 1});
    EXPECT_EQ(m->GetColor("_ColorA"), glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(r->GetMaterial()->GetColor("_ColorA"), glm::vec4(0, 1, 0, 1));
    // A JSON root that is not an object yields null.
    EXPECT_EQ(engine::Material::FromJson(engine::Json::array(), "x"), nullptr);
    engine::Engine::Reset();
}

TEST(Camera, MainCameraScreenPointsAndRays) {
    engine::Engine::Reset();
    engine::Input::SetScreenSize({1280, 720});
    EXPECT_EQ(engine::Camera::Main(), nullptr);
    auto a = engine::Node::Create("A");
    auto* side = a->AddComponent<engine::Camera>();
    // The camera made first gives up the role, so Main can't pass by just returning the earliest
    // one.
    side->SetMain(false);
    auto b = engine::Node::Create("B");
    auto* main = b->AddComponent<engine::Camera>();
    EXPECT_EQ(engine::Camera::Main(), main);
    b->GetTransform().SetPosition({0, 0, -10});
    const glm::vec3 p = main->WorldToScreenPoint({0, 0, 0});
    EXPECT_NEAR(p.x, 640, 0.01f);
    EXPECT_NEAR(p.y, 360, 0.01f);
    // The z of a screen point is the distance ahead of the camera, from -10 to 0 here.
    EXPECT_NEAR(p.z, 10, 1e-4f);
    const engine::Ray ray = main->ScreenPointToRay({640, 360});
    EXPECT_NEAR(ray.direction.z, 1.0f, 1e-4f);
    EXPECT_GT(main->WorldToScreenPoint({0, 1, 0}).y, 360.0f);  // up is up on screen
    engine::Engine::Reset();
}

TEST(ParticleSystem, EmitsAtItsRateIntoAFixedPool) {
    engine::Engine::Reset();
    auto n = engine::Node::Create("Nitro");
    auto ps = std::make_shared<engine::ParticleSystem>();
    // The fields are set before Attach, so the system never runs with its default values.
    ps->emissionRate = 100;
    ps->startLifetime = 0.5f;
    ps->maxParticles = 30;
    n->Attach(ps, typeid(engine::ParticleSystem));
    engine::Engine::Advance(0.1, 0.01f);
    // 100 per second for 0.1 s is 10 particles, give or take rounding at the frame edges.
    EXPECT_NEAR(ps->AliveCount(), 10, 2);
    engine::Engine::Advance(1.0, 0.01f);
    // Without the cap, 100 per second living 0.5 s would level off near 50.
    EXPECT_EQ(ps->AliveCount(), 30);  // capped by the pool
    ps->Stop();
    // 0.6 s outlasts the 0.5 s lifetime, so even a particle emitted just before Stop has expired.
    engine::Engine::Advance(0.6, 0.01f);
    EXPECT_EQ(ps->AliveCount(), 0);
    engine::Engine::Reset();
}

}  // namespace
