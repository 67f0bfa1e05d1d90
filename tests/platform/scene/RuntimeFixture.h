#pragma once
// A runtime over a manual clock and a temporary data folder, with the log kept for assertions.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/MonotonicClock.h"
#include "platform/scene/Runtime.h"
#include "support/TestPaths.h"

namespace Kelvox::Platform::Testing {

class RuntimeFixture : public ::testing::Test {
 protected:
  RuntimeFixture() { Log::SetEchoToStderr(false); }
  ~RuntimeFixture() override {
    runtime_.reset();
    Log::SetEchoToStderr(true);
  }

  RuntimeOptions Options() {
    RuntimeOptions options;
    options.dataFolder = data_.Path() / "data";
    options.resourcesFolder = data_.Path() / "resources";
    options.clock = &clock_;
    return options;
  }
  Runtime& Start(RuntimeOptions options) {
    runtime_ = std::make_unique<Runtime>(std::move(options));
    return *runtime_;
  }
  Runtime& Start() { return Start(Options()); }
  template <class S>
  S& Get() {
    return runtime_->Get<S>();
  }
  void Frames(int count, double seconds = 1.0 / 60) {
    for (int i = 0; i < count; ++i) runtime_->Step(seconds);
  }

  Kelvox::Testing::TemporaryFolder data_;
  ManualClock clock_;
  LogCapture log_;
  // Declared before the runtime, so hooks that run while it shuts down can still write here.
  std::vector<std::string> journal_;
  std::unique_ptr<Runtime> runtime_;
};

}  // namespace Kelvox::Platform::Testing
