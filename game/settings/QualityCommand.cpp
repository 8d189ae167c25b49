// The console's way to the quality tab's levels, for scripted sessions that picture each level:
//   quality set LEVEL     1 medium, 2 high, 3 ultra (stored and applied at once, as the tab does)
#include "framework/console/ConsoleCommands.h"
#include "game/settings/QualityLevel.h"

namespace game {
namespace {

void QualitySet(int level) {
    QualityLevel::Set(level);
}
DORVEK_CONSOLE_COMMAND(QualitySet, "quality", "set", "", "level");

}  // namespace
}  // namespace game
