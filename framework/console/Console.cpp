/*
 * Shows the log in an in-app panel and runs the commands typed there. Log lines, from whatever
 * thread, are queued in Pending under its lock; OnUpdate takes them out one at a time, AddToLog
 * merges or splits them into textList_, PlaceLines stacks them, and UpdateView keeps row objects
 * just for the lines in the viewport. SetEnabled creates the console from its template;
 * ReadFields' deferred step must have filled the widget handles before OnCreate hooks up the
 * buttons. A typed line goes to the script commands first and to the console commands otherwise.
 */
#include "framework/console/Console.h"

#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <deque>
#include <filesystem>
#include <mutex>

#include "engine/assets/Template.h"
#include "engine/core/Device.h"
#include "engine/core/Files.h"
#include "engine/core/Folders.h"
#include "engine/core/Settings.h"
#include "engine/core/Task.h"
#include "engine/core/Time.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "framework/Core.h"
#include "framework/console/ScriptCommands.h"
#include "framework/console/ScriptRunner.h"
#include "framework/storage/SecurePrefs.h"
#include "framework/storage/Utf8.h"

namespace Dorvek {

DORVEK_COMPONENT(Console);

int Console::maxTextLength = 15000;
std::function<std::string(const std::string&)> Console::OnDisplayInfo;

namespace {

// Shared with the log handler, which may run on any thread.
struct Pending {
    // Guards `lines`; `enabled` is atomic so that HandleLog can turn a line away without taking
    // the lock.
    std::mutex lock;
    std::deque<std::pair<std::string, glm::vec4>> lines;
    std::atomic<bool> enabled{false};
};
Pending& P() {
    static Pending p;
    return p;
}

// Set by OnCreate. Enabled() is derived from it, so clearing it is what switches the console off
// for callers.
engine::Handle<Console> instance_;

constexpr double kInfoSeconds = 0.5;
constexpr double kFpsSeconds = 0.5;
constexpr float kFollowBottom = 10.0f;

std::string LocalTime() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

// Clock ticks as the log file names count them: 100 ns steps since the year 1.
long long Ticks() {
    using namespace std::chrono;
    const auto since1970 = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count() / 100;
    // The constant is the span from year 1 to 1970: 719162 days of 864000000000 steps each.
    return since1970 + 621355968000000000LL;
}

// The text is taken by value because the coroutine can outlive the caller's string. A line that
// asks to stop quits the whole application.
engine::Task<> RunScriptLine(std::string text) {
    ScriptRunner::Line line{0, std::move(text)};
    std::optional<std::string> failure;
    bool stop = false;
    co_await ScriptRunner::RunLine(line, failure, stop);
    if (failure) engine::Log::Warning("[Console] " + line.text + ": " + *failure);
    if (stop) engine::Device::Quit();
}

void RemoveCacheContents() {
    std::error_code ec;
    const std::filesystem::path cache = engine::Folders::Cache();
    // Deletes the entries but keeps the folder. With the error code, a missing folder gives an
    // empty loop and an entry that cannot be removed is passed over.
    for (const auto& entry : std::filesystem::directory_iterator(cache, ec))
        std::filesystem::remove_all(entry, ec);
}

}  // namespace

std::string Console::LogText::DisplayText() const {
    return repeated >= 2 ? "(" + std::to_string(repeated) + ") " + text : text;
}

Console* Console::Instance() {
    return instance_.Get();
}

bool Console::Enabled() {
    return Instance() != nullptr;
}

void Console::SetEnabled(bool enabled) {
    if (enabled && !Enabled()) {
        auto node = engine::Instantiate(TemplatePath);
        if (!node || !node->GetComponent<Console>()) {
            engine::Log::Error(std::string("[Console] the template ") + TemplatePath + " has no Console");
            if (node) engine::Destroy(node.get());
            return;
        }
        engine::DontDestroyOnLoad(node.get());
    } else if (!enabled && Enabled()) {
        Console* console = Instance();
        // Cleared before the node is destroyed, so Enabled() is false at once whenever the
        // destruction is carried out.
        instance_.Reset();
        P().enabled = false;
        engine::Destroy(&console->GetNode());
    }
}

// Works without a console too: the lines wait in the queue until some console's OnUpdate takes
// them.
void Console::AddLog(const std::string& text, const glm::vec4& color) {
    std::lock_guard<std::mutex> lock(P().lock);
    P().lines.emplace_back(text, color);
}

std::size_t Console::PendingCount() {
    std::lock_guard<std::mutex> lock(P().lock);
    return P().lines.size();
}

// Runs on the thread that logged, so it must not touch widgets or textList_; it just queues the
// line.
void Console::HandleLog(engine::LogLevel level, const std::string& text) {
    if (!P().enabled || text.empty()) return;
    // Our log carries no stack traces, so warnings and errors are their text in their colour.
    const glm::vec4 color = level == engine::LogLevel::Warning ? kYellow
                            : level == engine::LogLevel::Error ? kRed
                                                               : kWhite;
    AddLog(text, color);
}

void Console::RunCommand(const std::string& line) {
    const auto words = ScriptRunner::Words(line);
    // A script command wins over a console command of the same first word. It runs as a task
    // because it may wait across frames, and it gets the whole line rather than the split words.
    if (!words.empty() && ScriptCommands::Find(words[0])) {
        engine::Tasks::Run(RunScriptLine(line), "[Console] command");
        return;
    }
    ConsoleCommands::Run(line);
}

void Console::SaveLog() {
    Console* console = Instance();
    std::string text;
    // Writes the lines already in textList_; those still queued in Pending are not included. A
    // merged line appears once with its count.
    if (console)
        for (const LogText& line : console->textList_) text += line.DisplayText() + "\n";
    std::string crlf;
    crlf.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    const std::filesystem::path path = engine::Folders::Cache() / ("log" + std::to_string(Ticks()) + ".txt");
    if (!engine::Files::WriteAtomic(path, crlf)) {
        engine::Log::Error("[Console] The log could not be saved to " + path.string());
        return;
    }
    // The desktop has no share sheet: the path in the log is how the file is found.
    engine::Log::Info("Saved to " + path.string());
}
DORVEK_CONSOLE_COMMAND(Console::SaveLog, "Save", "Log", "");

void Console::ClearCache() {
    // The settings go along with the cache folder, so the stored music and sound volumes and the
    // track rotation counters return to their defaults.
    engine::Settings::DeleteAll();
    engine::Settings::Save();
    RemoveCacheContents();
    engine::Log::Info("Cache Cleared");
}
DORVEK_CONSOLE_COMMAND(Console::ClearCache, "Clear", "Cache", "");

void Console::ClearData() {
    ClearCache();
    SecurePrefs::ClearData();
    engine::Log::Info("Data Cleared");
}
DORVEK_CONSOLE_COMMAND(Console::ClearData, "Clear", "Data", "");

void Console::PathData() {
    engine::Log::Info(engine::Folders::Data().string());
}
DORVEK_CONSOLE_COMMAND(Console::PathData, "Path", "Data", "");

void Console::PathCache() {
    engine::Log::Info(engine::Folders::Cache().string());
}
DORVEK_CONSOLE_COMMAND(Console::PathCache, "Path", "Cache", "");

std::string Console::GetSystemInfo() {
    const struct mallinfo2 m = mallinfo2();
    // The arena is the ordinary heap and hblkhd the separately mapped blocks. With arena 100,
    // hblkhd 20, uordblks 70 and fordblks 30, the report shows 90 allocated, 120 reserved and 30
    // unused.
    const std::size_t reserved = m.arena + m.hblkhd;
    // The GL we use reports no graphics memory size, so that figure reads 0.
    return "GPU Memory: 0 - System Memory: " + std::to_string(engine::Device::SystemMemoryMb()) +
           "\nTotalAllocatedMemory: " + std::to_string(m.uordblks + m.hblkhd) +
           "\nTotalReservedMemory: " + std::to_string(reserved) +
           "\nTotalUnusedReservedMemory:" + std::to_string(m.fordblks);
}

std::string Console::DisplayDeviceID() {
    const std::string& id = Core::DeviceId();
    std::string out;
    for (std::size_t i = 0; i < id.size(); ++i) {
        // Groups the id in fours for reading: "a1b2c3d4e5" becomes "a1b2 c3d4 e5".
        if (i > 0 && i % 4 == 0) out += ' ';
        out += id[i];
    }
    return out;
}

void Console::ReadFields(const engine::Json& f, engine::TemplateLinker& linker) {
    auto path = [&f](const char* key) { return f.value(key, std::string()); };
    const std::string clear = path("clearButton"), save = path("saveLogButton"), run = path("runButton"),
                      info = path("infoLabel"), system = path("systemInfoLabel"), fps = path("fpsLabel"),
                      line = path("lineTemplate"), scroll = path("scrollView"), input = path("commandInput"),
                      panel = path("panel"), toggle = path("toggleButton"), toggleLabel = path("toggleLabel");
    // The lookups wait until the linker runs its deferred steps, as the widgets may not exist yet
    // while fields are being read. The paths are captured by value because these locals are gone
    // by then; the linker is captured by reference and must still be alive.
    linker.Defer([=, this, &linker] {
        clearButton_ = engine::HandleOf(linker.FindComponent<engine::Button>(clear));
        saveLogButton_ = engine::HandleOf(linker.FindComponent<engine::Button>(save));
        runButton_ = engine::HandleOf(linker.FindComponent<engine::Button>(run));
        infoLabel_ = engine::HandleOf(linker.FindComponent<engine::Text>(info));
        systemInfoLabel_ = engine::HandleOf(linker.FindComponent<engine::Text>(system));
        fpsLabel_ = engine::HandleOf(linker.FindComponent<engine::Text>(fps));
        lineTemplate_ = engine::HandleOf(linker.FindComponent<engine::Text>(line));
        scrollView_ = engine::HandleOf(linker.FindComponent<engine::ScrollRect>(scroll));
        commandInput_ = engine::HandleOf(linker.FindComponent<engine::InputField>(input));
        panel_ = linker.NodeAt(panel);
        toggleButton_ = engine::HandleOf(linker.FindComponent<engine::Button>(toggle));
        toggleLabel_ = engine::HandleOf(linker.FindComponent<engine::Text>(toggleLabel));
    });
}

void Console::OnCreate() {
    instance_ = engine::HandleOf(this);
    // A device with under 1000 MB gets shorter log entries. A reported size of 0 counts as unknown
    // and keeps the normal limit.
    if (engine::Device::SystemMemoryMb() > 0 && engine::Device::SystemMemoryMb() < 1000) maxTextLength = 2000;
    // Queued directly rather than logged, which allows the green colour and does not depend on
    // `enabled`, still unset here.
    AddLog("Start Version " + Core::Version() + " on " + Core::DeviceId() + " based on " +
               Core::BaseDeviceId() + " at " + LocalTime(),
           kGreen);
    // Must come before the subscription, or HandleLog would drop lines logged in between.
    P().enabled = true;
    logToken_ = engine::Log::Subscribe(&Console::HandleLog);
    if (auto* b = saveLogButton_.Get()) Subscribe(b->OnClick(), [] { SaveLog(); });
    if (auto* b = clearButton_.Get()) Subscribe(b->OnClick(), [this] { Clear(); });
    if (auto* b = toggleButton_.Get()) Subscribe(b->OnClick(), [this] { SetOpen(!IsOpen()); });
    SetOpen(false);
    engine::Log::Info("Searching in all assemblies for console commands:");
    engine::Log::Info(std::to_string(ConsoleCommands::All().size()) + " console commands, " +
                      std::to_string(ScriptCommands::All().size()) + " script commands");
    if (auto* input = commandInput_.Get()) {
        Subscribe(input->OnEndEdit(), [this](const std::string& text) {
            if (text.empty()) return;
            RunCommand(text);
            if (auto* field = commandInput_.Get()) field->SetTextWithoutNotify("");
        });
    }
    if (auto* b = runButton_.Get())
        Subscribe(b->OnClick(), [this] {
            // If the end of editing has already run the command and emptied the field, the button
            // finds nothing and does not run it a second time.
            if (auto* field = commandInput_.Get(); field && !field->GetText().empty()) {
                RunCommand(field->GetText());
                field->SetTextWithoutNotify("");
            }
        });
    // This text serves just to measure heights; the visible rows are created from
    // LineTemplatePath.
    if (auto* line = lineTemplate_.Get()) line->GetNode().SetActive(false);
    RefreshInfo();
}

void Console::OnDestroy() {
    engine::Log::Unsubscribe(logToken_);
    // A new console may already have taken over instance_ when an old one is finally destroyed.
    // The test keeps the old one from switching the new one off.
    if (instance_.Get() == this || !instance_.Get()) {
        instance_.Reset();
        P().enabled = false;
    }
}

bool Console::IsOpen() const {
    const engine::Node* panel = panel_.Get();
    return panel != nullptr && panel->ActiveSelf();
}

void Console::SetOpen(bool open) {
    if (engine::Node* panel = panel_.Get()) panel->SetActive(open);
}

void Console::Clear() {
    for (LogText& line : textList_)
        if (auto* t = line.visual.Get()) engine::Destroy(&t->GetNode());
    textList_.clear();
    // The same minimum height that PlaceLines uses for an empty list.
    contentHeight_ = 10.0f;
    if (auto* scroll = scrollView_.Get()) {
        if (auto* content = scroll->Content())
            content->SetSizeDelta({content->SizeDelta().x, contentHeight_});
        scroll->SetNormalizedPosition({0.0f, 1.0f});
    }
}

// Puts the text into the hidden template and reads back the height it wants. The minimum of 1
// gives even an odd text some room in the stack; without a template each line counts as 20 high.
float Console::Measure(const std::string& text) {
    engine::Text* t = lineTemplate_.Get();
    if (!t) return 20.0f;
    t->SetText(text);
    return std::max(1.0f, t->PreferredHeight());
}

void Console::AddToLog(const std::string& text, const glm::vec4& color) {
    const std::size_t max = static_cast<std::size_t>(std::max(1, maxTextLength));
    // Lengths are counted in code points, so a split never cuts through a UTF-8 sequence.
    std::u32string chars = Utf8::Decode(text);
    if (chars.size() > max) {
        // The tail is cut off first and the rest split again, which keeps the order: 32000
        // characters at a limit of 15000 become entries of 2000, 15000 and 15000.
        AddToLog(Utf8::Encode(std::u32string_view(chars).substr(0, chars.size() - max)), color);
        AddToLog(Utf8::Encode(std::u32string_view(chars).substr(chars.size() - max)), color);
        return;
    }
    // Just the text is compared, so a repeat in another colour is merged too and keeps the first
    // colour.
    if (!textList_.empty() && textList_.back().text == text) {
        LogText& last = textList_.back();
        ++last.repeated;
        // The count in front can wrap the text onto one more row, so the height is measured again.
        last.height = Measure(last.DisplayText());
        RefreshVisual(last);
        return;
    }
    LogText line;
    line.text = text;
    line.color = color;
    line.height = Measure(text);
    textList_.push_back(std::move(line));
}

void Console::RefreshVisual(LogText& line) {
    engine::Text* t = line.visual.Get();
    // A line scrolled out of view has no row object; it gets its text and position when UpdateView
    // creates one.
    if (!t) return;
    t->SetText(line.DisplayText());
    t->SetColor(line.color);
    if (auto* rt = t->GetRectTransform()) {
        rt->SetAnchoredPosition({0.0f, line.top});
        rt->SetSizeDelta({rt->SizeDelta().x, line.height});
    }
}

void Console::PlaceLines() {
    float top = 0.0f;
    for (LogText& line : textList_) {
        // Positions run downwards as negative y: heights 20, 35 and 20 give tops 0, -20 and -55
        // and a content height of 75.
        line.top = -top;
        top += line.height;
    }
    contentHeight_ = std::max(10.0f, top);
}

void Console::UpdateView() {
    engine::ScrollRect* scroll = scrollView_.Get();
    engine::RectTransform* content = scroll ? scroll->Content() : nullptr;
    engine::RectTransform* view = scroll ? scroll->Viewport() : nullptr;
    if (!content || !view) return;
    const float viewHeight = view->LocalRect().height;
    const float offset = content->AnchoredPosition().y;  // how far the content is scrolled down
    for (LogText& line : textList_) {
        const float from = -line.top, to = -line.top + line.height;
        // Lines that touch the viewport count as visible. With an offset of 50 and a view height
        // of 100, a line from 30 to 55 is shown and one from 160 to 180 is not.
        const bool visible = to >= offset && from <= offset + viewHeight;
        if (visible && !line.visual.Get()) {
            auto node = engine::Instantiate(LineTemplatePath, &content->GetNode());
            if (engine::Text* t = node ? node->GetComponent<engine::Text>() : nullptr) {
                line.visual = engine::HandleOf(t);
                RefreshVisual(line);
            }
        } else if (!visible) {
            if (engine::Text* t = line.visual.Get()) {
                // Just the row object goes; the entry stays in textList_ and gets a new row when
                // it scrolls back in.
                engine::Destroy(&t->GetNode());
                line.visual.Reset();
            }
        }
    }
}

void Console::UpdateFrameRate() {
    fpsElapsed_ += engine::Time::UnscaledDeltaTime();
    ++fpsFrames_;
    if (fpsElapsed_ <= kFpsSeconds) return;
    // Frames over the time they took: the window closes just after 0.5 s, however long a frame was.
    const double fps = fpsFrames_ / fpsElapsed_;
    char buf[32];
    std::snprintf(buf, sizeof buf, "FPS:\n%.1f", fps);
    fpsText_ = buf;
    fpsColor_ = fps >= 30 ? kGreen : fps >= 10 ? kYellow : kRed;
    if (auto* t = fpsLabel_.Get()) {
        t->SetText(fpsText_);
        t->SetColor(fpsColor_);
    }
    if (auto* t = toggleLabel_.Get()) {
        std::snprintf(buf, sizeof buf, "FPS %.1f", fps);
        t->SetText(buf);
        t->SetColor(fpsColor_);
    }
    fpsElapsed_ = 0.0;
    fpsFrames_ = 0;
}

void Console::RefreshInfo() {
    std::string info = "Ver: " + Core::Version() + "\nId: " + DisplayDeviceID();
    // The hook receives the finished text and its result replaces it, so it has to return whatever
    // should stay visible.
    if (OnDisplayInfo) info = OnDisplayInfo(info);
    if (auto* t = infoLabel_.Get()) t->SetText(info);
    if (auto* t = systemInfoLabel_.Get()) t->SetText(GetSystemInfo());
}

void Console::OnUpdate() {
    UpdateFrameRate();
    infoTimer_ += engine::Time::UnscaledDeltaTime();
    if (infoTimer_ >= kInfoSeconds) {
        infoTimer_ = 0.0;
        RefreshInfo();
    }
    // Pacing: one pending line on two frames of every three keeps a burst of log from stalling a frame.
    if (++paceFrame_ % 3 != 0) {
        std::optional<std::pair<std::string, glm::vec4>> next;
        {
            // Held just long enough to take one line out. Anything logged while the line is added
            // below takes this same lock, so holding it further would deadlock.
            std::lock_guard<std::mutex> lock(P().lock);
            if (!P().lines.empty()) {
                next = std::move(P().lines.front());
                P().lines.pop_front();
            }
        }
        if (next) {
            engine::ScrollRect* scroll = scrollView_.Get();
            engine::RectTransform* content = scroll ? scroll->Content() : nullptr;
            engine::RectTransform* view = scroll ? scroll->Viewport() : nullptr;
            // Judged before the new line changes contentHeight_. With 500 of content and a view of
            // 200, a scroll offset of 290 or more counts as the bottom; a user who has scrolled
            // further up is left there.
            const bool atBottom =
                !content || !view ||
                content->AnchoredPosition().y >= contentHeight_ - view->LocalRect().height - kFollowBottom;
            AddToLog(next->first, next->second);
            PlaceLines();
            if (content) {
                content->SetSizeDelta({content->SizeDelta().x, contentHeight_});
                // Existing rows need their new positions and sizes, since the added line or a
                // changed repeat count can alter the stack.
                for (LogText& line : textList_) RefreshVisual(line);
                if (atBottom) scroll->SetNormalizedPosition({0.0f, 0.0f});
            }
        }
    }
    // Runs every frame, not just after a new line, because scrolling also changes which lines are
    // in view.
    UpdateView();
}

}  // namespace Dorvek
