#pragma once
// The heap allocation count of the calling thread and a scope that reads it. The counting itself is
// AllocationCounter.h, included in exactly one .cpp of a test executable; other files of the same
// executable include only this header.
//
//   dorvek::test::AllocationScope scope;
//   ... code under test ...
//   EXPECT_EQ(scope.Count(), 0);

namespace dorvek::test {
inline thread_local long long allocationCount = 0;

class AllocationScope {
  public:
    AllocationScope() : start_(allocationCount) {}
    long long Count() const { return allocationCount - start_; }

  private:
    long long start_;
};
}  // namespace dorvek::test
