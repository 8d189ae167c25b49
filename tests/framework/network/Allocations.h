#pragma once
// Heap allocations counted on this thread (see tests/support/AllocationCounter.h, linked once).

namespace nettest {

long long AllocationsSoFar();

class AllocationScope {
  public:
    AllocationScope() : start_(AllocationsSoFar()) {}
    long long Count() const { return AllocationsSoFar() - start_; }

  private:
    long long start_;
};

}  // namespace nettest
