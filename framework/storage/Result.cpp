/*
 * Keeps one function-local static per type, created on first use, so every reference handed out
 * sees the latest Set.
 */
#include "framework/storage/Result.h"

namespace Dorvek {

ResultInt& ResultInt::Instance() {
    static ResultInt instance;
    return instance;
}

ResultInt& ResultInt::Set(int v) {
    ResultInt& r = Instance();
    r.value = v;
    return r;
}

ResultBool& ResultBool::Instance() {
    static ResultBool instance;
    return instance;
}

ResultBool& ResultBool::Set(bool v) {
    ResultBool& r = Instance();
    r.value = v;
    return r;
}

}  // namespace Dorvek
