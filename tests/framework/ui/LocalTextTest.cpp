/*
 * Checks that localized labels end up with the right string, line breaks, alignment and size. The
 * fixture loads a small string table, picks a language and direction, and builds a label under a
 * canvas; the tests then drive the component and read the result from the text beside it. A new
 * string or language shows at once, while a changed rectangle or a size fitting needs engine
 * frames. Table and direction are global, so they are set before a label is made and reset around
 * each fixture test. Placeholder formatting and alignment mirroring are checked without a scene.
 */
#include "framework/ui/LocalText.h"

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/render/TextMesh.h"
#include "engine/scene/Node.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "framework/localization/LocalKit.h"
#include "framework/localization/PersianTextUI.h"
#include "framework/ui/UIPersianInputField.h"

namespace {

using Dorvek::Localization::FormatText;
using Dorvek::Localization::LocalKit;
using Dorvek::Localization::LocalTextMesh;
using Dorvek::Localization::LocalTextUi;
using Dorvek::Localization::PersianTextUI;
using Dorvek::Localization::TextEx;

// The words are kept unshaped, as UTF-8 bytes, because that is what the component receives;
// expected right-to-left results pass them through S().
const std::string kW1 = "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85";  // salam
const std::string kW2 = "\xD8\xAF\xD9\x88\xD8\xB3\xD8\xAA";  // doost
const std::string kW3 = "\xD9\x85\xD9\x86";                  // man

class LocalTextTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Input::SetScreenSize({1280, 720});
        LocalKit::ResetForTests();
        // A key maps to an array with one string per language index. Both keys have an entry for
        // index 0 only, which is the index chosen below with the right-to-left flag on.
        LocalKit::LoadFromJson(R"({"greeting": [")" + kW1 + " " + kW2 + " " + kW3 +
                               R"("], "count": ["{0} / {1}"]})");
        LocalKit::SetLanguageIndex(0, true);
        canvas_ = engine::Node::Create("Canvas");
        canvas_->AddComponent<engine::Canvas>();
    }
    void TearDown() override {
        engine::Engine::Reset();
        LocalKit::ResetForTests();
    }
    // A text of `width` canvas units with a LocalTextUi whose fields `configure` sets before creation.
    LocalTextUi* Make(float width, std::function<void(LocalTextUi&)> configure) {
        node_ = engine::Node::Create("Label", canvas_.get());
        auto* rt = node_->AddComponent<engine::RectTransform>();
        rt->SetSizeDelta({width, 200});
        text_ = node_->AddComponent<engine::Text>();
        text_->SetFontSize(30);
        text_->SetAlignment(engine::TextAnchor::MiddleLeft);
        auto c = std::make_shared<LocalTextUi>();
        configure(*c);
        // Attaching shows the text straight away, so the fields must be filled in before this. The
        // local shared_ptr ends with the function, which leaves the node's share to keep the
        // returned pointer valid.
        node_->Attach(c, typeid(LocalTextUi));
        return c.get();
    }
    // Gives the width of a string under the label's current font settings. Make() has to come
    // first, as text_ is null until then, and the argument must already be shaped because that is
    // the form the label draws.
    float Measure(const std::string& shaped) {
        engine::TextGenerator g;
        return g.GetPreferredWidth(shaped, text_->GetGenerationSettings({0, 0}));
    }

    std::shared_ptr<engine::Node> canvas_;
    std::shared_ptr<engine::Node> node_;
    engine::Text* text_ = nullptr;
};

// Expected strings come from the shaping routine itself, so the tests check when shaping happens
// and on which piece of text, not the letter forms.
std::string S(const std::string& t) {
    return PersianTextUI::ShapeText(t, true);
}

TEST_F(LocalTextTest, ThreeWordsOnAWidthForTwoPutTheFirstTwoOnTop) {
    // The width of 10 is provisional: Measure() needs the label's settings, so the real width can
    // be worked out only once the label exists.
    LocalTextUi* lt = Make(10, [](LocalTextUi& c) { c.stringKey = "greeting"; });
    const float space = Measure(" ");
    // Counts one space more than the gap between the words. With a space of 8 and words of 60, 50
    // and 30, two is 126 and three is 164, so the width becomes 145: room for two words, too
    // little for three.
    const float two = 2 * space + Measure(S(kW1)) + Measure(S(kW2));
    const float three = two + space + Measure(S(kW3));
    node_->GetComponent<engine::RectTransform>()->SetSizeDelta({(two + three) / 2, 200});
    engine::Engine::Step(1.0f / 60);  // the new size re-wraps
    // Each line is shaped on its own and the lines are joined with a newline, which keeps the
    // start of the sentence on the top line.
    EXPECT_EQ(text_->GetText(), S(kW1 + " " + kW2) + "\n" + S(kW3));
    ASSERT_EQ(lt->LinesCache().size(), 2u);
    // Direction mirrored the left alignment.
    EXPECT_EQ(text_->Alignment(), engine::TextAnchor::MiddleLeft);  // autoRtl is off here
    // A single word wider than the line gets a line of its own; the rest still wraps.
    node_->GetComponent<engine::RectTransform>()->SetSizeDelta({25, 200});
    engine::Engine::Step(1.0f / 60);
    EXPECT_EQ(text_->GetText(), S(kW1) + "\n" + S(kW2) + "\n" + S(kW3));
}

// Takes one label through three cases. The width is made positive before the overflow case and
// wrapping is switched back on before the left-to-right case, so each result rests on a single
// condition.
TEST_F(LocalTextTest, NoWrappingWithoutWidthOrForLeftToRightOrWhenTheTextDoesNotWrap) {
    LocalTextUi* lt = Make(0, [](LocalTextUi& c) { c.stringKey = "greeting"; });
    engine::Engine::Step(1.0f / 60);
    EXPECT_EQ(text_->GetText(), S(kW1 + " " + kW2 + " " + kW3));  // no positive width: as shaped
    node_->GetComponent<engine::RectTransform>()->SetSizeDelta({30, 200});
    text_->SetHorizontalOverflow(engine::HorizontalWrapMode::Overflow);
    lt->stringKey.clear();  // texts set by code carry no key (a key wins whenever the text re-enables)
    // Direction is still right to left here, yet these Latin letters reach the text unchanged and
    // without a line break.
    lt->SetText("a b c");
    EXPECT_EQ(text_->GetText(), "a b c");
    LocalKit::SetLanguageIndex(0, false);
    text_->SetHorizontalOverflow(engine::HorizontalWrapMode::Wrap);
    lt->SetText(kW3);
    EXPECT_EQ(text_->GetText(), kW3);  // left to right: neither shaped nor wrapped here
}

TEST_F(LocalTextTest, SetTextOfTheShownTextDoesNotRedisplayAndFormatsUseArguments) {
    LocalTextUi* lt = Make(400, [](LocalTextUi& c) { c.stringKey = "count"; });
    // The arguments fill the "{0} / {1}" string of the key, giving "3 / 5", and the finished
    // sentence is what gets shaped.
    lt->SetFormatedText({"3", "5"});
    EXPECT_EQ(text_->GetText(), S("3 / 5"));
    lt->SetText("plain");
    // Written behind the component's back as a marker: if the second SetText("plain") displayed
    // again, it would overwrite this string.
    text_->SetText("changed elsewhere");
    lt->SetText("plain");
    EXPECT_EQ(text_->GetText(), "changed elsewhere");
    EXPECT_FALSE(lt->localargs.has_value());
}

// Enabled() tells whether a fitting is pending, not whether the label is visible: it is true after
// creation, false once the size has settled, and true again after a new text.
TEST_F(LocalTextTest, SizeFittingRunsAtTheEndOfTheNextFrameAndTheComponentRestsDisabled) {
    LocalTextUi* lt = Make(50, [](LocalTextUi& c) {
        c.autoWidth = true;
        c.textbase = "Dorvek";
    });
    text_->SetHorizontalOverflow(engine::HorizontalWrapMode::Overflow);
    EXPECT_TRUE(lt->Enabled());
    // Fitting changes the size, which displays once more; then the size is stable and it rests.
    for (int i = 0; i < 4; ++i) engine::Engine::Step(1.0f / 60);
    EXPECT_FALSE(lt->Enabled());
    // The width has moved from the initial 50 to what the text itself asks for.
    EXPECT_FLOAT_EQ(node_->GetComponent<engine::RectTransform>()->SizeDelta().x, text_->PreferredWidth());
    lt->SetText("Dorvek Dorvek");
    EXPECT_TRUE(lt->Enabled());
}

TEST_F(LocalTextTest, ALanguageChangeRefreshesKeyedTexts) {
    // Index 0 holds "salam" and index 1 "hello". The table and language must be in place before
    // Make(), since the label looks up its key when attached.
    LocalKit::LoadFromJson(R"({"hello": ["salam", "hello"]})");
    LocalKit::SetLanguageIndex(1, false);
    Make(400, [](LocalTextUi& c) { c.stringKey = "hello"; });
    EXPECT_EQ(text_->GetText(), "hello");
    // No frame is stepped between the switch and the check, so the refresh has to happen inside
    // SetLanguageIndex. With the direction flag false, "salam" appears unshaped.
    LocalKit::SetLanguageIndex(0, false);
    EXPECT_EQ(text_->GetText(), "salam");
    LocalKit::SetLanguageIndex(5, false);  // no text for that language: the key itself
    EXPECT_EQ(text_->GetText(), "hello");
}

// A keyed text on a 3D text mesh (a sign in the world): shaped for the right-to-left table, its
// left alignment mirrored with autoRtl, formatted with arguments, and refreshed on a language change.
TEST_F(LocalTextTest, ATextMeshShowsTheShapedKeyedTextAndFollowsTheLanguage) {
    LocalKit::LoadFromJson(R"({"sign": [")" + kW1 + R"( {0}", "hello {0}"]})");
    LocalKit::SetLanguageIndex(0, true);
    auto sign = engine::Node::Create("Sign");
    auto* mesh = sign->AddComponent<engine::TextMesh>();
    mesh->alignment = engine::TextMesh::Alignment::Left;
    auto c = std::make_shared<LocalTextMesh>();
    c->stringKey = "sign";
    c->autoRtl = true;
    // Key, alignment flag and arguments are all set before the attach below, which already
    // displays the text.
    c->localargs = std::vector<std::string>{"7"};
    sign->Attach(c, typeid(LocalTextMesh));
    EXPECT_EQ(mesh->text, S(kW1 + " 7"));
    // The alignment follows the current direction instead of flipping on each refresh: Left
    // becomes Right here, and the switch to a left-to-right language brings Left back.
    EXPECT_EQ(mesh->alignment, engine::TextMesh::Alignment::Right);
    LocalKit::SetLanguageIndex(1, false);
    EXPECT_EQ(mesh->text, "hello 7");
    EXPECT_EQ(mesh->alignment, engine::TextMesh::Alignment::Left);
}

// Doubled braces stand for literal ones, so "{{0}} {0}" with "z" gives "{0} z". A format after the
// colon is accepted but leaves a string argument as it is. An index without an argument, or a name
// in place of an index, returns the whole format untouched.
TEST(FormatText, PlaceholdersBracesAndErrors) {
    struct C {
        const char* format;
        std::vector<std::string> args;
        const char* out;
    } cases[] = {
        {"{0} of {1}", {"a", "b"}, "a of b"},
        {"{1}{0}{1}", {"x", "y"}, "yxy"},
        {"{{0}} {0}", {"z"}, "{0} z"},
        {"{0:N0} coins", {"12"}, "12 coins"},
        {"no placeholders", {}, "no placeholders"},
        {"{0} missing", {}, "{0} missing"},  // an error: logged, shown unformatted
        {"{x} bad", {"1"}, "{x} bad"},
    };
    for (const C& c : cases) EXPECT_EQ(FormatText(c.format, c.args), c.out) << c.format;
}

// The flag selects a side, it does not toggle: true moves left to right, false moves right to
// left, and a value already on the wanted side stays. Centred values and the vertical part are
// kept.
TEST(TextEx, FitAlignmentMirrorsOnlyTheSides) {
    using A = engine::TextAnchor;
    struct C {
        A in;
        bool rtl;
        A out;
    } cases[] = {
        {A::UpperLeft, true, A::UpperRight},     {A::MiddleLeft, true, A::MiddleRight},
        {A::LowerLeft, true, A::LowerRight},     {A::UpperRight, false, A::UpperLeft},
        {A::LowerRight, false, A::LowerLeft},    {A::MiddleCenter, true, A::MiddleCenter},
        {A::UpperCenter, false, A::UpperCenter}, {A::UpperRight, true, A::UpperRight},
        {A::MiddleLeft, false, A::MiddleLeft},
    };
    for (const C& c : cases) EXPECT_EQ(TextEx::Fit(c.in, c.rtl), c.out);
}

TEST_F(LocalTextTest, PersianInputFieldShowsTheShapedTextAndKeepsTheTypedOne) {
    auto fieldNode = engine::Node::Create("Name", canvas_.get());
    fieldNode->AddComponent<engine::RectTransform>()->SetSizeDelta({400, 80});
    auto textNode = engine::Node::Create("Text", fieldNode.get());
    textNode->AddComponent<engine::RectTransform>();
    auto* display = textNode->AddComponent<engine::Text>();
    auto* field = fieldNode->AddComponent<engine::InputField>();
    // The field needs its text before the Persian component is added, because that component sets
    // itself up during AddComponent and its state is checked right after.
    field->SetTextComponent(display);
    auto* persian = fieldNode->AddComponent<Dorvek::Localization::UIPersianInputField>();
    ASSERT_TRUE(persian->Enabled());
    ASSERT_NE(persian->inputText(), nullptr);
    // The field's own text turns fully transparent, so the reader sees only inputText(), which
    // takes no raycasts and so cannot catch clicks meant for the field.
    EXPECT_EQ(display->Color(), glm::vec4(0.0f));
    EXPECT_FALSE(persian->inputText()->RaycastTarget());
    // The shown copy loses its outer spaces and has double quotes turned into single ones before
    // shaping, while the field still returns exactly what was typed.
    field->SetText("  " + kW3 + "\"x\" ");
    EXPECT_EQ(field->GetText(), "  " + kW3 + "\"x\" ");
    EXPECT_EQ(persian->inputText()->GetText(), S(kW3 + "'x'"));

    // Without an input field the component reports and switches itself off.
    std::vector<std::string> warnings;
    // Subscribed before the component is added, since the warning comes during AddComponent, and
    // removed soon after because the handler refers to a local vector.
    auto id = engine::Log::Subscribe([&](engine::LogLevel, const std::string& m) { warnings.push_back(m); });
    auto bare = engine::Node::Create("Bare", canvas_.get());
    auto* lonely = bare->AddComponent<Dorvek::Localization::UIPersianInputField>();
    engine::Log::Unsubscribe(id);
    EXPECT_FALSE(lonely->Enabled());
    EXPECT_NE(std::find(warnings.begin(), warnings.end(), "Can't find objects in Bare"), warnings.end());
}

}  // namespace
