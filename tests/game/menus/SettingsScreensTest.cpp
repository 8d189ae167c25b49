// The leagues and settings screens built from their real templates over the headless menus.
#include <gtest/gtest.h>

#include "engine/assets/Template.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Settings.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "framework/Core.h"
#include "framework/audio/AudioManager.h"
#include "framework/localization/BadWordsFinder.h"
#include "framework/localization/PersianTextUI.h"
#include "framework/ui/LocalText.h"
#include "framework/ui/UIPersianInputField.h"
#include "game/account/Account.h"
#include "game/menus/LeagueLeaderboard.h"
#include "game/menus/NameEntry.h"
#include "game/menus/Popup_ControlsLayout.h"
#include "game/menus/Popup_InputName.h"
#include "game/menus/SettingsControlsTab.h"
#include "game/menus/State_Main.h"
#include "game/menus/State_Settings.h"
#include "game/settings/ControlSettings.h"
#include "game/ui/Popup_Confirm.h"
#include "game/ui/UiButtonSound.h"
#include "tests/game/menus/MenuTestRig.h"

namespace game::test {
namespace {

using Dorvek::GameManager;
using Leagues::Profile;

// Drives the leagues, settings, nickname and login screens through the headless menus and reads
// back what the player would see. A test opens a screen or popup, lets time pass with Run, taps or
// fills in fields, runs again and then checks labels, open popups and stored values. Settings, the
// audio manager and the nickname sender are shared beyond one test, so the tests that change them
// put them back at their end.
class SettingsScreens : public MenuTest {
  protected:
    static std::string Shown(const engine::Handle<Dorvek::Localization::LocalTextUi>& label) {
        return label.Get() ? label.Get()->FormattedText() : "<none>";
    }
    // Looks through all the open popups, not just the top one, so a popup lying under a
    // confirmation still counts as open. The name is that of the popup's node.
    static bool PopupOpen(const std::string& name) {
        for (auto& p : GameManager::Popups())
            if (p.Get() && p.Get()->GetNode().Name() == name) return true;
        return false;
    }
};

TEST_F(SettingsScreens, LeaderboardFillsLegendsAndClonesCurrentRows) {
    auto screen = engine::Instantiate("States/State_Leagues",
                                      GameManager::Canvas() ? &GameManager::Canvas()->GetNode() : nullptr);
    auto* board = screen->GetComponentInChildren<Leagues::UiLeaderboard>(true);
    ASSERT_NE(board, nullptr);
    // An ASSERT, because the checks below index the legends 0 to 2 directly.
    ASSERT_EQ(board->legends.size(), 3u);
    Dorvek::Online::League::Leaderboard reply;
    reply.last = {Profile{"u1", "Winner", "", "", 90, 1}};
    // The last number is the rank. Bob's 0 stands for no rank, and his row must show a dash.
    reply.current = {Profile{"u2", "Ann", "", "", 40, 1}, Profile{"u3", "Bob", "", "", 30, 0}};
    board->Show(reply);
    Run(0.1);
    EXPECT_EQ(Shown(board->legends[0].Get()->nicknameLabel), "Winner");
    EXPECT_EQ(Shown(board->legends[0].Get()->rankLabel), "1");
    // The reply names one winner for three places, so the other two must be blanked: an empty
    // name, and dashes for score and rank.
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(Shown(board->legends[i].Get()->nicknameLabel), "");
        EXPECT_EQ(Shown(board->legends[i].Get()->scoreLabel), "-");
        EXPECT_EQ(Shown(board->legends[i].Get()->rankLabel), "-");
    }
    auto rows = board->CurrentRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(Shown(rows[0]->nicknameLabel), "Ann");
    EXPECT_EQ(Shown(rows[1]->rankLabel), "-");  // rank 0
    // A second reply replaces the rows instead of adding to them.
    reply.current.pop_back();
    // Only Ann is left in the reply. Rows that piled up would give 2 + 1 = 3 instead of 1.
    board->Show(reply);
    Run(0.1);
    EXPECT_EQ(board->CurrentRows().size(), 1u);
}

// The name is checked in two stages: its length switches the OK button while typing, and its
// characters are judged on Submit. Only a name that passes both reaches sendNickname, and the
// popup then waits for the answer before it closes.
TEST_F(SettingsScreens, NicknamePopupChecksBeforeSending) {
    Dorvek::Localization::BadWordsFinder::ResetForTests();
    auto* popup = GameManager::OpenPopup<Popup_InputName>();
    ASSERT_NE(popup, nullptr);
    Run(0.8);
    // Opened without a close action (the main menu's case): no cancel, and the back key stays.
    ASSERT_NE(popup->cancelButton.Get(), nullptr);
    EXPECT_FALSE(popup->cancelButton.Get()->GetNode().ActiveSelf());
    popup->Back();
    EXPECT_TRUE(PopupOpen("Popup_InputName"));
    auto* field = popup->inputField.Get();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->CharacterLimit(), static_cast<int>(NameEntry::kMaxNickname));  // one limit
    // Five characters as typed but two once trimmed. "Sam-7" below also has five and enables the
    // button, so the button must go by the cleaned name.
    field->SetText("  Ab ");
    EXPECT_FALSE(popup->okButton.Get()->Interactable());
    field->SetText("Sam-7");
    EXPECT_TRUE(popup->okButton.Get()->Interactable());
    // Long enough for the button, yet refused here for its hyphen: a message opens over the popup,
    // which stays for another try, and the account keeps its old name.
    popup->Submit();
    Run(0.3);
    EXPECT_TRUE(PopupOpen("Popup_Confirm"));
    EXPECT_TRUE(PopupOpen("Popup_InputName"));
    EXPECT_NE(Account::Nickname(), "Sam-7");
    GameManager::ClosePopup(true);
    Run(0.5);

    // The server's answer comes when the test says so.
    std::string sent;
    std::function<void()> answer;
    // Stands in for the sending: it keeps the name and the callback, so the test can look at the
    // state between request and answer. It captures locals by reference and must be cleared before
    // they go out of scope.
    Popup_InputName::sendNickname = [&](const std::string& name, std::function<void()> done) {
        sent = name;
        answer = std::move(done);
    };
    bool closed = false;
    // Setup supplies the close action, and with it the cancel button appears.
    popup = GameManager::OpenPopup<Popup_InputName>()->Setup([&closed] { closed = true; });
    Run(0.8);
    EXPECT_TRUE(popup->cancelButton.Get()->GetNode().ActiveSelf());
    popup->inputField.Get()->SetText("  Sam 7 ");
    popup->Submit();
    Run(0.2);
    EXPECT_EQ(sent, "Sam 7");
    // The player's shown name changes at once, without waiting for the answer; only the closing
    // waits.
    EXPECT_EQ(PlayInfo::player->meta.name, "Sam 7");
    EXPECT_FALSE(closed);  // until the server answers
    // Calling an empty std::function would throw, so the test stops here if nothing was sent.
    ASSERT_TRUE(answer);
    answer();
    Popup_InputName::sendNickname = nullptr;
    Run(0.5);
    EXPECT_TRUE(closed);
    EXPECT_FALSE(PopupOpen("Popup_InputName"));
}

TEST_F(SettingsScreens, TheNicknamePopupOpenedAgainShowsTheNameItHolds) {
    // What the field holds is what OK submits, so it is what the player must see, in Latin and in
    // Persian alike.
    for (const std::string name : {"Racer9", "\u0639\u0644\u06cc \u0631\u0636\u0627"}) {
        SCOPED_TRACE(name);
        // Stored before the popup opens, since the popup fills its field from the nickname held at
        // that moment.
        Account::SetNickname(name, nullptr);
        auto* popup = GameManager::OpenPopup<Popup_InputName>()->Setup([] {});
        Run(0.8);
        auto* shown = popup->GetNode().GetComponentInChildren<Dorvek::Localization::UIPersianInputField>();
        ASSERT_NE(shown, nullptr);
        ASSERT_NE(shown->inputText(), nullptr);
        // The field keeps the name as typed, while the visible label holds the shaped form.
        // Submitting the shaped text would store a different string for a Persian name.
        EXPECT_EQ(popup->inputField.Get()->GetText(), name);
        EXPECT_EQ(shown->inputText()->GetText(), Dorvek::Localization::PersianTextUI::ShapeText(name, true));
        // Back works here because Setup gave a close action; without one the popup would stay open
        // into the next round.
        popup->Back();
        Run(0.8);
    }
}

TEST_F(SettingsScreens, AButtonPlaysOneSoundTheCataloguesClickOrForABackButtonItsBack) {
    Dorvek::AudioManager::Create();
    UiButtonSound::InstallBackSound();
    auto* settings = Open<State_Settings>();
    ASSERT_NE(settings, nullptr);
    engine::AudioSource* sounds = Dorvek::AudioManager::soundSource();
    ASSERT_NE(sounds, nullptr);
    // The back button last: it closes the screen.
    struct Case {
        const char *button, *clip;
    } cases[] = {{"Tabs/CommonTabButton", "Sounds/Click_1"}, {"TopBar/BackButton", "Sounds/Back_1"}};
    for (const Case& c : cases) {
        engine::Node* button = settings->GetNode().Find(c.button);
        ASSERT_NE(button, nullptr) << c.button;
        // Read right before the tap, so the count must rise by exactly one. A back button that
        // played the click as well would give two.
        const std::size_t before = sounds->PlayCount();
        Tap(button->GetComponent<engine::Button>());
        EXPECT_EQ(sounds->PlayCount(), before + 1) << c.button;
        ASSERT_NE(sounds->LastPlayed(), nullptr) << c.button;
        // Compares the clips themselves, not their names, so it relies on Load giving the same
        // clip each time for one path.
        EXPECT_EQ(sounds->LastPlayed(), engine::AudioClip::Load(c.clip)) << c.button;
    }
    Dorvek::AudioManager::ResetForTests();
}

// A settings button opens the settings as a popup over whatever screen is up: through the button its
// "button" field names, else the one on its own node; on a node without a button it removes itself.
TEST_F(SettingsScreens, ASettingsButtonOpensTheSettingsOverTheScreen) {
    auto* main = Open<State_Main>();
    ASSERT_NE(main, nullptr);
    struct Case {
        const char* name;
        const char* json;
        const char* buttonAt;  // the node whose button opens the settings; none: it removed itself
    } cases[] = {
        {"OnItsNode", R"({"name": "B", "components": [{"type": "Button"}, {"type": "UiSettingsButton"}]})",
         ""},
        {"ByPath",
         R"({"name": "B", "components": [{"type": "UiSettingsButton", "button": "Inner"}],
             "children": [{"name": "Inner", "components": [{"type": "Button"}]}]})",
         "Inner"},
        {"NoButton", R"({"name": "B", "components": [{"type": "UiSettingsButton"}]})", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto node = engine::Instantiate(engine::Template(c.name, engine::Json::parse(c.json)));
        ASSERT_NE(node, nullptr);
        // Gives the component time to find its button, or to remove itself, before either is
        // checked.
        Run(0.1);
        // Must come before the dereference below: null means the component removed itself, ""
        // means the button is on the node itself, and other text is a path to a child.
        if (c.buttonAt == nullptr) {
            EXPECT_EQ(node->GetComponent<UiSettingsButton>(), nullptr);
            continue;
        }
        engine::Node* at = *c.buttonAt ? node->Find(c.buttonAt) : node.get();
        ASSERT_NE(at, nullptr);
        at->GetComponent<engine::Button>()->Press();
        Run(0.1);
        EXPECT_TRUE(PopupOpen("State_Settings"));
        EXPECT_EQ(GameManager::CurrentState(), main) << "the screen under it stays";
        // Closed in each round, or the next case would find the settings already open and pass
        // without its button working.
        GameManager::ClosePopup(true);
        Run(0.1);
    }
}

TEST_F(SettingsScreens, LoginPopupNeedsBothFieldsAndConfirmation) {
    auto* popup = GameManager::OpenPopup<Popup_LoginAccount>();
    ASSERT_NE(popup, nullptr);
    Run(0.8);
    auto* ok = popup->okButton.Get();
    ASSERT_NE(ok, nullptr);
    EXPECT_FALSE(ok->Interactable());
    // Four characters of user name and five of password are enough. The first two cases each fall
    // one short in a single field, and the third shows that spaces around the text do no harm.
    struct Case {
        const char *user, *pass;
        bool enabled;
    } cases[] = {
        {"abc", "12345", false}, {"abcd", "1234", false}, {" abcd ", " 12345 ", true}, {"", "", false}};
    for (const Case& c : cases) {
        popup->inputUsername.Get()->SetText(c.user);
        popup->inputPassword.Get()->SetText(c.pass);
        EXPECT_EQ(ok->Interactable(), c.enabled) << c.user << "/" << c.pass;
    }
    popup->inputUsername.Get()->SetText("ABCD");
    popup->inputPassword.Get()->SetText("12345");
    // Submit only asks the question; declining it below must bring the player back to the login
    // popup, still open.
    popup->Submit();
    Run(0.5);
    EXPECT_TRUE(PopupOpen("Popup_Confirm"));  // "are_you_sure" first
    // Cancel leaves everything as it was.
    GameManager::ClosePopup(false);
    Run(0.5);
    EXPECT_TRUE(PopupOpen("Popup_LoginAccount"));
    Tap(popup->cancelButton.Get());
    Run(0.5);
    EXPECT_FALSE(PopupOpen("Popup_LoginAccount"));
}

TEST_F(SettingsScreens, TabsShowOneAtATime) {
    auto* settings = Open<State_Settings>();
    ASSERT_NE(settings, nullptr);
    engine::Node* window = settings->window.Get();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->ChildCount(), 4u);
    EXPECT_TRUE(window->Child(0)->ActiveSelf());
    Tap(settings->qualityTabButton.Get());
    Run(1.0);
    EXPECT_EQ(settings->ShownTab(), 2);
    const auto mail = State_Settings::SupportMail();
    // With start position 0, rfind can match only at the very beginning, so this tests that the
    // subject starts with the text.
    EXPECT_EQ(mail.subject.rfind("Support - ", 0), 0u);
    // The id the servers know the player by, not the raw hardware id it is made from.
    EXPECT_NE(mail.body.find("|\r\nDeviceId:" + Dorvek::Core::DeviceId() + "|"), std::string::npos)
        << mail.body;
    EXPECT_EQ(mail.body.find(Dorvek::Core::BaseDeviceId()), std::string::npos) << mail.body;
    // Spaces must become %20, not a plus sign, and the line break its two bytes %0D%0A, while the
    // @ of the address stays as it is.
    EXPECT_EQ(State_Settings::MailtoUrl({"a@b.c", "x y", "1\r\n"}),
              "mailto:a@b.c?subject=x%20y&body=1%0D%0A");
}

// The switch and the level are stored apart, and the volume functions give what is really heard:
// the level while on, 0 while off. Each row goes 100 % to 20 %, off, 40 % while silent, then on at
// 0.4.
TEST_F(SettingsScreens, MusicAndSoundAreSwitchesWithALevelEach) {
    // Clears stored values, because the first checks expect the defaults: switched on, at 100 %.
    engine::Settings::DeleteAll();
    auto* settings = Open<State_Settings>();
    ASSERT_NE(settings, nullptr);
    settings->ShowTab(1);
    Run(1.0);
    struct Case {
        engine::Toggle* toggle;
        engine::Button* level;
        float (*volume)();
    } cases[] = {
        {settings->musicToggle.Get(), settings->musicLevel.Get(), &Dorvek::AudioManager::MusicVolume},
        {settings->soundToggle.Get(), settings->soundLevel.Get(), &Dorvek::AudioManager::SoundVolume}};
    for (const Case& c : cases) {
        ASSERT_NE(c.toggle, nullptr);
        ASSERT_NE(c.level, nullptr);
        // Reads the drawn text itself, which is why the expected digits are Persian.
        auto shown = [&] { return c.level->GetNode().Find("Text")->GetComponent<engine::Text>()->GetText(); };
        auto tapToggle = [&] {
            // The tap goes by screen position, so the rectangles must be up to date before one is
            // read.
            engine::UiSystem::Layout();
            // On its caption, clear of the level button at its left end.
            const engine::Rect r = c.toggle->GetNode().GetComponent<engine::RectTransform>()->WorldRect();
            engine::UiSystem::Tap({r.x + r.width * 0.85f, r.y + r.height * 0.5f});
        };
        // In the second round this also shows that the music's steps, which ended at 40 %, left
        // the sound's level alone.
        EXPECT_TRUE(c.toggle->IsOn());
        EXPECT_EQ(shown(), "۱۰۰%");
        // The level steps round (after 100 % comes 20 %) and applies at once; the switch stays on.
        Tap(c.level);
        Run(0.1);
        EXPECT_EQ(shown(), "۲۰%");
        EXPECT_FLOAT_EQ(c.volume(), 0.2f);
        EXPECT_TRUE(c.toggle->IsOn());
        // Off is silence; a level chosen while off is what the switch turns back on to.
        tapToggle();
        Run(0.1);
        EXPECT_FALSE(c.toggle->IsOn());
        EXPECT_FLOAT_EQ(c.volume(), 0.0f);
        Tap(c.level);
        Run(0.1);
        EXPECT_EQ(shown(), "۴۰%");
        EXPECT_FLOAT_EQ(c.volume(), 0.0f);
        tapToggle();
        Run(0.1);
        EXPECT_FLOAT_EQ(c.volume(), 0.4f);
    }
    engine::Settings::DeleteAll();
}

TEST_F(SettingsScreens, TheControlsTabShowsTheSizeChosenInTheLayoutEditor) {
    ControlSettings::Reset();
    auto* settings = Open<State_Settings>();
    ASSERT_NE(settings, nullptr);
    Tap(settings->controlTabButton.Get());
    Run(1.0);
    auto* tab = settings->GetNode().GetComponentInChildren<SettingsControlsTab>();
    ASSERT_NE(tab, nullptr);
    // A copy of the text, taken before the editor opens, so it still holds the old size when it is
    // checked at the end.
    const std::string before = Shown(tab->sizeLabel);
    Tap(tab->layoutButton.Get());
    Run(1.0);
    auto* editor = dynamic_cast<Popup_ControlsLayout*>(GameManager::CurrentPopup());
    ASSERT_NE(editor, nullptr);
    // Two presses take the size from 100 to 120.
    for (int i = 0; i < 2; ++i) {
        Tap(editor->largerButton.Get());
        Run(0.2);
    }
    EXPECT_NE(Shown(editor->sizeLabel).find("120"), std::string::npos) << Shown(editor->sizeLabel);
    Tap(editor->doneButton.Get());
    Run(1.0);
    EXPECT_FALSE(PopupOpen("Popup_ControlsLayout"));
    EXPECT_NE(before.find("100"), std::string::npos) << before;
    // The tab stayed open under the editor the whole time, so its label must refresh without the
    // screen being opened again.
    EXPECT_NE(Shown(tab->sizeLabel).find("120"), std::string::npos) << Shown(tab->sizeLabel);
    // Puts the standard size back, so the 120 does not carry over into other tests.
    ControlSettings::Reset();
}

}  // namespace
}  // namespace game::test
