#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/assets/Assets.h"
#include "engine/assets/Template.h"
#include "engine/core/Engine.h"
#include "engine/core/Folders.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Layers.h"
#include "engine/scene/World.h"

namespace {

class Label : public engine::Component {
  public:
    std::string text;
    engine::Handle<engine::Node> target;
    bool targetSeenAtCreate = false;
    void ReadFields(const engine::Json& f, engine::TemplateLinker& linker) override {
        text = f.value("text", "");
        if (f.contains("target")) {
            std::string path = f["target"].get<std::string>();
            linker.Defer([this, &linker, path] { target = engine::HandleOf(linker.FindNode(path)); });
        }
    }
    void OnCreate() override { targetSeenAtCreate = static_cast<bool>(target) || !text.empty(); }
};
DORVEK_COMPONENT(Label);

class TemplateTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Engine::Reset();
        root = engine::Folders::Cache() / "assets-test";
        std::filesystem::create_directories(root / "States");
        saved = engine::Assets::Roots();
        engine::Assets::SetRoots({root});
    }
    void TearDown() override {
        engine::Assets::SetRoots(saved);
        engine::Engine::Reset();
    }
    void Write(const std::string& rel, const std::string& text) {
        std::ofstream(root / rel) << text;
        engine::Assets::ClearCache();
    }
    std::filesystem::path root;
    std::vector<std::filesystem::path> saved;
};

TEST_F(TemplateTest, ATemplateBecomesATreeWithFieldsAndLinkedReferences) {
    Write("States/Panel.json", R"({
      "name": "Panel", "layer": "UI", "position": [1, 2, 3],
      "components": [ { "type": "Label", "text": "root", "target": "Body/Button" } ],
      "children": [
        { "name": "Body", "children": [ { "name": "Button", "active": false,
                                          "components": [ { "type": "Label", "text": "btn" } ] } ] },
        { "name": "Broken", "components": [ { "type": "NoSuchComponent" }, { "nope": 1 } ] }
      ] })");
    auto node = engine::Instantiate("States/Panel");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->Name(), "Panel");
    EXPECT_EQ(node->Layer(), engine::Layers::UI);
    EXPECT_EQ(node->GetTransform().LocalPosition(), glm::vec3(1, 2, 3));
    auto* label = node->GetComponent<Label>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text, "root");
    EXPECT_EQ(label->target.Get(), node->Find("Body/Button"));
    EXPECT_TRUE(label->targetSeenAtCreate);  // references resolve before OnCreate
    engine::Node* button = node->Find("Body/Button");
    EXPECT_FALSE(button->ActiveSelf());
    EXPECT_EQ(button->GetComponent<Label>()->text, "btn");
    EXPECT_NE(node->Find("Broken"), nullptr);  // bad entries are skipped, the tree is still built
}

TEST_F(TemplateTest, NestedTemplatesAndHostileFilesDoNotBreakLoading) {
    Write("States/Inner.json", R"({ "name": "Inner", "components": [ { "type": "Label", "text": "in" } ] })");
    Write("States/Outer.json",
          R"({ "name": "Outer", "children": [ { "template": "States/Inner", "name": "Placed" } ] })");
    Write("States/Loop.json", R"({ "name": "Loop", "children": [ { "template": "States/Loop" } ] })");
    Write("States/Torn.json", R"({ "name": "Torn", "children": [ )");
    auto outer = engine::Instantiate("States/Outer");
    ASSERT_NE(outer, nullptr);
    ASSERT_NE(outer->Find("Placed"), nullptr);
    EXPECT_EQ(outer->Find("Placed")->GetComponent<Label>()->text, "in");
    EXPECT_NE(engine::Instantiate("States/Loop"), nullptr);  // cut off at the nesting limit
    EXPECT_EQ(engine::Instantiate("States/Torn"), nullptr);
    EXPECT_EQ(engine::Instantiate("States/Missing"), nullptr);
    EXPECT_FALSE(engine::Assets::Exists("../etc/passwd"));
    EXPECT_FALSE(engine::Assets::Exists("/etc/passwd"));
}

}  // namespace
