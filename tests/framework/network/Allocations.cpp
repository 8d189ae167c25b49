// The one place of this test binary that replaces operator new with the counting one; the tests read
// it through tests/support/AllocationScope.h.
#include "tests/support/AllocationCounter.h"
