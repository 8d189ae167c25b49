// The framework's own first-phase work: the identity (so stored files can be read and written from
// the first hook on) and the localization tables, read through the resource index.
#include "framework/Core.h"
#include "framework/LoadPhases.h"
#include "framework/ResourceFiles.h"
#include "framework/localization/LocalKit.h"

namespace Dorvek {
namespace {

void LoadLocalization() {
    Localization::LocalKit::SetFileLister([] {
        std::vector<std::string> paths;
        for (const auto& f : ResourceFiles::FindAll("LocalKit", true)) paths.push_back(f.path);
        return paths;
    });
    Localization::LocalKit::OnRuntimeInitialize();
}

}  // namespace

DORVEK_LOAD_HOOK(LoadPhase::AfterCodeLoaded, "Core", [] { Core::Instance(); });
DORVEK_LOAD_HOOK(LoadPhase::AfterCodeLoaded, "LocalKit", [] { LoadLocalization(); });

}  // namespace Dorvek
