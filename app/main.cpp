#include "engine/core/Engine.h"
int main() {
    engine::Engine::Init();
    for (int i = 0; i < 10; ++i) engine::Engine::Step(1.0f / 60.0f);
    return 0;
}
