// The one place of this test binary that replaces operator new with the counting one.
#include "tests/framework/network/Allocations.h"

#include "tests/support/AllocationCounter.h"

namespace nettest {
long long AllocationsSoFar() {
    return dorvek::test::allocationCount;
}
}  // namespace nettest
