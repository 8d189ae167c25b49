/*
 * Tests folder queries over the resource index, which lists files with their folder, name, tags
 * and ids. Most tests install a small hand-made index, so results don't depend on the real assets;
 * the last one drops it and reads the index made by the build. FindAll returns matches sorted by
 * id, while Find returns the first match in index order.
 */
#include "framework/ResourceFiles.h"

#include <gtest/gtest.h>

namespace {

using Dorvek::ResourceFiles;

// The path is built from folder and name, so the folder must end in a slash.
ResourceFiles::File F(const std::string& dire, const std::string& name, std::vector<int> ids,
                      std::vector<std::string> tags = {}) {
    return {dire + name, dire, name, std::move(tags), std::move(ids)};
}

class ResourceFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The order is deliberately not by id, so sorted and unsorted results differ. One folder
        // is in lower case and one file has no ids, for the letter-case and missing-id checks.
        auto index = std::make_unique<ResourceFiles>();
        index->files = {F("Game/Cars/", "M_Pars_3_900", {3, 900}, {"M", "Pars"}),
                        F("Game/Cars/", "G_Tir_1_20", {1, 20}, {"G", "Tir"}),
                        F("Game/Cars/", "Readme", {}),
                        F("Game/Cars/Old/", "M_Old_0_5", {0, 5}),
                        F("game/cars/Mixed/", "Mixed_7", {7}),
                        F("Game/Wheels/", "W_0", {0})};
        ResourceFiles::SetInstanceForTests(std::move(index));
    }
    // Removes the hand-made index so that it cannot leak into later tests.
    void TearDown() override { ResourceFiles::SetInstanceForTests(nullptr); }
    static std::vector<std::string> Names(const std::vector<ResourceFiles::File>& files) {
        std::vector<std::string> n;
        for (auto& f : files) n.push_back(f.name);
        return n;
    }
};

TEST_F(ResourceFilesTest, FolderQueriesSortByIdAndTreatTheTrailingSlashAlike) {
    // Sorting uses the first id: Readme has none and counts as -1, then come 1 and 3. The file in
    // Game/Cars/Old/ is left out because the query is flat.
    EXPECT_EQ(Names(ResourceFiles::FindAll("Game/Cars", false)),
              (std::vector<std::string>{"Readme", "G_Tir_1_20", "M_Pars_3_900"}));
    EXPECT_EQ(Names(ResourceFiles::FindAll("Game/Cars/", false)),
              Names(ResourceFiles::FindAll("Game/Cars", false)));
    EXPECT_EQ(ResourceFiles::FindAll("Game/Cars", false).front().Id(), -1);
    // Recursive queries reach subfolders and ignore letter case; flat ones are exact.
    EXPECT_EQ(Names(ResourceFiles::FindAll("Game/Cars", true)),
              (std::vector<std::string>{"Readme", "M_Old_0_5", "G_Tir_1_20", "M_Pars_3_900", "Mixed_7"}));
    // Only game/cars/Mixed/ has this spelling, and that is a subfolder, so an exact flat query
    // finds nothing.
    EXPECT_TRUE(ResourceFiles::FindAll("game/cars", false).empty());
}

TEST_F(ResourceFilesTest, MatchFiltersAndFindKeepsIndexOrder) {
    // The second argument of ids.size() > 1 rules out Readme, and the survivors are still sorted:
    // 1 before 3.
    auto priced = ResourceFiles::FindAll("Game/Cars", false,
                                         [](const ResourceFiles::File& f) { return f.ids.size() > 1; });
    EXPECT_EQ(Names(priced), (std::vector<std::string>{"G_Tir_1_20", "M_Pars_3_900"}));
    // Readme would fail this filter too. G_Tir_1_20 has the lower id but stands later in the
    // index, so it is not the answer.
    const auto* first =
        ResourceFiles::Find("Game/Cars", false, [](const ResourceFiles::File& f) { return !f.ids.empty(); });
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->name, "M_Pars_3_900");  // unsorted: the first in the index
    // A null filter is accepted, and an unknown folder gives null rather than an error.
    EXPECT_EQ(ResourceFiles::Find("Nowhere", true, nullptr), nullptr);
}

TEST(ResourceIndexTest, TheBuiltIndexCarriesTagsAndIdsFromFileNames) {
    // With no test index installed, Instance has to supply the built one.
    ResourceFiles::SetInstanceForTests(nullptr);
    ResourceFiles* index = ResourceFiles::Instance();
    ASSERT_NE(index, nullptr) << "the build writes Configs/ResourceFiles into the generated assets";
    const auto* core =
        ResourceFiles::Find("Configs", false, [](const ResourceFiles::File& f) { return f.name == "Core"; });
    ASSERT_NE(core, nullptr);
    EXPECT_EQ(core->path, "Configs/Core");
    // A name without numbers yields a single tag and no ids, so Id() falls back to -1.
    EXPECT_EQ(core->tags, (std::vector<std::string>{"Core"}));
    EXPECT_EQ(core->Id(), -1);
}

}  // namespace
