#pragma once
// LocalKit: every user-visible text by key, one text per language, plus the current language and its
// direction. Tables are JSON objects mapping a key to an array of texts (index = language) loaded from
// the "LocalKit" asset folder at start-up; a key defined in several files keeps the last file's texts.
//
// Stored settings (the engine's settings store, ints): "LocalKit.Index" (language index) and
// "LocalKit.Rtl" (above 0: right to left). Main thread only.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Event.h"

namespace Dorvek::Localization {

class LocalKit {
  public:
    using FileLister = std::function<std::vector<std::string>()>;

    static bool IsRtl();
    static int LanguageIndex();

    // Whether the key is known.
    static bool Exist(std::string_view key);
    // The key's text in the current language; the key itself when it is unknown or has no text for
    // the current language.
    static std::string Get(std::string_view key);
    // The same into `out`, reusing its memory (a label refreshed in play).
    static void GetInto(std::string_view key, std::string& out);
    // Sets the language and direction, stores both settings and raises LanguageChanged (every
    // LocalText refreshes from it).
    static void SetLanguageIndex(int languageIndex, bool rtl);
    // Adds or replaces every key of a JSON object of key -> array of strings. Returns false (logged)
    // when the text is not such an object; members whose value is not an array of strings are skipped
    // with a warning and the rest still load.
    static bool LoadFromJson(std::string_view json);

    // The start-up hook: empties the tables, reads the language settings and loads every table file
    // from the file lister, in its order.
    static void OnRuntimeInitialize();
    // Replaces the list of table files (asset paths). The default lists every .json file below the
    // "LocalKit" folder of the asset roots in path order; the framework installs the resource index.
    static void SetFileLister(FileLister lister);
    // The default lister's result.
    static std::vector<std::string> ListAssetFolder();

    // Raised by SetLanguageIndex after the language changed.
    static engine::Event<>& LanguageChanged();

    static std::size_t Count();
    // All keys (sorted), for tools and tests.
    static std::vector<std::string> Keys();
    static void ResetForTests();
};

}  // namespace Dorvek::Localization
