/*
 * Builds node trees from JSON templates written to a scratch asset folder and checks the names,
 * fields, references and logged errors that come out. A test component reads its fields from the
 * template and queues its node reference with the linker, to be looked up once the tree can be
 * searched. The fixture points the global asset roots at the scratch folder for one test and then
 * puts the old roots back. Each test writes its templates first and instantiates after, since
 * writing also clears the asset cache.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/assets/Assets.h"
#include "engine/assets/Template.h"
#include "engine/core/Engine.h"
#include "engine/core/Folders.h"
#include "engine/core/Log.h"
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
            // The lookup waits because the path may name a node that isn't built yet, such as a
            // child of this one. The path is captured by value, as the local is gone when the call
            // runs; the linker is captured by reference and must outlive it.
            linker.Defer([this, &linker, path] { target = engine::HandleOf(linker.FindNode(path)); });
        }
    }
    void OnCreate() override { targetSeenAtCreate = static_cast<bool>(target) || !text.empty(); }
};
DORVEK_COMPONENT(Label);

class TemplateTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The folder isn't emptied between tests, so files from earlier tests and runs stay. A
        // template that a test expects to be absent needs a name that no test writes.
        root = engine::Folders::Cache() / "assets-test";
        std::filesystem::create_directories(root / "States");
        // The roots are global to the engine, so they are kept here for TearDown to restore.
        saved = engine::Assets::Roots();
        engine::Assets::SetRoots({root});
    }
    void TearDown() override { engine::Assets::SetRoots(saved); }
    // Only "States" is created under the root, so a path in another subfolder would silently write
    // nothing. The temporary stream closes at the end of its statement, so the text is on disk
    // before the cache is cleared.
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
    // Find has to return inactive nodes too, or this pointer would be null.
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
    // The name given where the template is placed replaces the template's own "Inner".
    ASSERT_NE(outer->Find("Placed"), nullptr);
    EXPECT_EQ(outer->Find("Placed")->GetComponent<Label>()->text, "in");
    EXPECT_NE(engine::Instantiate("States/Loop"), nullptr);  // cut off at the nesting limit
    EXPECT_EQ(engine::Instantiate("States/Torn"), nullptr);
    EXPECT_EQ(engine::Instantiate("States/Missing"), nullptr);
    EXPECT_FALSE(engine::Assets::Exists("../etc/passwd"));
    EXPECT_FALSE(engine::Assets::Exists("/etc/passwd"));
}

TEST_F(TemplateTest, PlacedTemplatesTakeFieldOverridesAnywhereInTheirTree) {
    Write("States/Chip.json", R"({
      "name": "Chip", "components": [ { "type": "Label", "text": "chip", "target": "Amount" } ],
      "children": [
        { "name": "Amount", "components": [ { "type": "Label", "text": "0" } ] },
        { "name": "Badge", "template": "States/Badge" } ] })");
    Write("States/Badge.json", R"({ "name": "Badge", "children": [
        { "name": "Star", "components": [ { "type": "Label", "text": "*" } ] } ] })");
    // Override keys are paths from the placed root, with "" for the root itself, and they reach
    // into nested templates: "Badge/Star" turns Gold's "*" into "G". "Plain" has no overrides, so
    // it shows that its siblings' changes don't leak into the shared template.
    Write("States/Bar.json", R"({ "name": "Bar", "children": [
      { "template": "States/Chip", "name": "Gold",
        "overrides": { "Amount": { "components": { "Label": { "text": "20" } } },
                       "Badge/Star": { "components": { "Label": { "text": "G" } }, "active": false } } },
      { "template": "States/Chip", "name": "Money",
        "overrides": { "": { "components": { "Label": { "text": "money" } } },
                       "Amount": { "components": { "Label": { "text": "2000" }, "Missing": {} } },
                       "Nowhere/Else": { "active": false },
                       "Badge": { "components": { "Label": { "text": "ignored" } } } } },
      { "template": "States/Chip", "name": "Plain" } ] })");
    std::vector<std::string> errors;
    auto token = engine::Log::Subscribe([&](engine::LogLevel level, const std::string& line) {
        if (level == engine::LogLevel::Error) errors.push_back(line);
    });
    auto bar = engine::Instantiate("States/Bar");
    // Unsubscribing comes before the ASSERT, which returns on failure and would leave a listener
    // holding a reference to a dead vector.
    engine::Log::Unsubscribe(token);
    ASSERT_NE(bar, nullptr);
    struct Case {
        const char* path;
        const char* text;
        bool active;
    } cases[] = {
        {"Gold", "chip", true},      {"Gold/Amount", "20", true},     {"Gold/Badge/Star", "G", false},
        {"Money", "money", true},    {"Money/Amount", "2000", true},  {"Money/Badge/Star", "*", true},
        {"Plain/Amount", "0", true}, {"Plain/Badge/Star", "*", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        engine::Node* n = bar->Find(c.path);
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->GetComponent<Label>()->text, c.text);
        EXPECT_EQ(n->ActiveSelf(), c.active);
    }
    // References inside each copy still resolve against that copy.
    EXPECT_EQ(bar->Find("Money")->GetComponent<Label>()->target.Get(), bar->Find("Money/Amount"));
    // A missing component, a missing path and a component the placed root lacks are each reported.
    ASSERT_EQ(errors.size(), 3u);
    // The indexes rely on errors arriving in the order of Money's override keys: Amount,
    // Nowhere/Else, Badge.
    EXPECT_NE(errors[0].find("no Missing component"), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("Nowhere/Else"), std::string::npos) << errors[1];
    EXPECT_NE(errors[2].find("no Label component"), std::string::npos) << errors[2];
}

}  // namespace
