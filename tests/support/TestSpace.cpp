// Every test runs in an engine space of its own: what one test leaves behind (nodes, bodies, routines,
// clocks) is gone for the next, without a reset call in each fixture. Linked into every test program
// that has the engine.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Space.h"

namespace {

class FreshSpacePerTest : public ::testing::EmptyTestEventListener {
  public:
    void OnTestStart(const ::testing::TestInfo&) override {
        space_ = std::make_unique<engine::Space>();
        enter_ = std::make_unique<engine::Space::Enter>(*space_);
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        // The space ends while current (its destructor enters it), then the default one is back.
        enter_.reset();
        space_.reset();
    }

  private:
    std::unique_ptr<engine::Space> space_;
    std::unique_ptr<engine::Space::Enter> enter_;
};

const bool installed = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshSpacePerTest);
    return true;
}();

}  // namespace
