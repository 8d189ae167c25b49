#pragma once
// Console: the developer console over everything while debug mode is on. A scrolling, coloured copy of
// the log (repeats folded into one line, long texts split, lines paced in at two a three frames,
// elements only for the lines in view), the frame rate, the version, device id and memory figures,
// and a command line for the registered commands (ConsoleCommands) and the script commands.
// Made from the template "Dorvek/Console"; the log handler takes lines from any thread. The panel starts
// folded away behind a small chip at the bottom centre that shows the frame rate: folded, the console
// takes no taps but the chip's, so the game's own buttons under it (settings, pause, reset) work; a
// tap on the chip unfolds the panel and another folds it again.

#include <functional>
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"
#include "framework/console/ConsoleCommands.h"

namespace engine {
class Button;
class InputField;
class Node;
class ScrollRect;
class Text;
}  // namespace engine

namespace Dorvek {

class Console : public engine::Component {
  public:
    using MethodObject = ConsoleMethod;

    struct LogText {
        int repeated = 1;
        glm::vec4 color{1.0f};
        std::string text;
        float top = 0.0f;  // layout units below the top of the content (0 or negative)
        float height = 0.0f;
        engine::Handle<engine::Text> visual;
        // The text, or "(N) text" once it came N >= 2 times in a row.
        std::string DisplayText() const;
    };

    static constexpr const char* TemplatePath = "Dorvek/Console";
    static constexpr const char* LineTemplatePath = "Dorvek/ConsoleLine";
    static inline const glm::vec4 kWhite{1.0f, 1.0f, 1.0f, 1.0f};
    static inline const glm::vec4 kYellow{1.0f, 0.92156863f, 0.015686275f, 1.0f};
    static inline const glm::vec4 kRed{1.0f, 0.0f, 0.0f, 1.0f};
    static inline const glm::vec4 kGreen{0.0f, 1.0f, 0.0f, 1.0f};

    // The longest text of one line (15000; 2000 on devices with less than 1000 MB).
    static int maxTextLength;
    // An optional filter for the info label's text.
    static std::function<std::string(const std::string&)> OnDisplayInfo;

    static Console* Instance();
    static bool Enabled();
    // True creates the console from its template (kept across scene loads); false destroys it.
    static void SetEnabled(bool enabled);
    static void AddLog(const std::string& text, const glm::vec4& color);
    // A command line: a script command when its first word names one, else a console command.
    static void RunCommand(const std::string& line);
    static void SaveLog();
    static void ClearCache();
    static void ClearData();
    static void PathData();
    static void PathCache();
    static std::string GetSystemInfo();
    // The device id in groups of four ("abcd efgh ijkl").
    static std::string DisplayDeviceID();
    // The log stream handler; any thread.
    static void HandleLog(engine::LogLevel level, const std::string& text);
    static std::size_t PendingCount();

    void AddToLog(const std::string& text, const glm::vec4& color);
    const std::vector<LogText>& textList() const { return textList_; }
    float ContentHeight() const { return contentHeight_; }
    void Clear();
    const std::string& FpsText() const { return fpsText_; }
    const glm::vec4& FpsColor() const { return fpsColor_; }
    bool IsOpen() const;
    void SetOpen(bool open);

    void OnCreate() override;
    void OnUpdate() override;
    void OnDestroy() override;
    // "clearButton", "saveLogButton", "runButton" (buttons), "infoLabel", "systemInfoLabel",
    // "fpsLabel", "lineTemplate" (texts), "scrollView" (scroll rect), "commandInput" (input field),
    // "panel" (the unfolding part), "toggleButton" and its "toggleLabel".
    void ReadFields(const engine::Json& fields, engine::TemplateLinker& linker) override;

  private:
    void PlaceLines();
    void UpdateView();
    void RefreshInfo();
    void UpdateFrameRate();
    float Measure(const std::string& text);
    void RefreshVisual(LogText& line);

    std::vector<LogText> textList_;
    float contentHeight_ = 10.0f;
    double fpsElapsed_ = 0.0;
    int fpsFrames_ = 0;
    long long paceFrame_ = 0;
    double infoTimer_ = 0.0;
    std::string fpsText_;
    glm::vec4 fpsColor_{1.0f};
    std::uint64_t logToken_ = 0;
    engine::Handle<engine::Button> clearButton_, saveLogButton_, runButton_, toggleButton_;
    engine::Handle<engine::Text> infoLabel_, systemInfoLabel_, fpsLabel_, lineTemplate_, toggleLabel_;
    engine::Handle<engine::Node> panel_;
    engine::Handle<engine::ScrollRect> scrollView_;
    engine::Handle<engine::InputField> commandInput_;
};

}  // namespace Dorvek
