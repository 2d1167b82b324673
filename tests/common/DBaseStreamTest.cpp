#include "common/DBaseStream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Waits up to a bound for the flag; never hangs.
bool WaitFor(const std::atomic<bool>& flag, std::chrono::milliseconds bound) {
  const auto end = std::chrono::steady_clock::now() + bound;
  while (!flag.load()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

TEST(ContentStreamLock, SecondThreadWaitsUntilTheFirstStreamIsFreed) {
  auto first = std::make_unique<TDBaseStream>();
  std::atomic<bool> started{false};
  std::atomic<bool> created{false};
  std::thread other([&] {
    started = true;
    TDBaseStream second;
    created = true;
  });
  EXPECT_TRUE(WaitFor(started, 5000ms));
  // The other thread stays blocked in the constructor while the first stream lives.
  EXPECT_FALSE(WaitFor(created, 300ms));
  first.reset();
  EXPECT_TRUE(WaitFor(created, 5000ms));
  other.join();  // the lock is free now, so the other thread always ends
}

TEST(ContentStreamLock, OneThreadMayHoldSeveralStreams) {
  // Run on a helper thread so that a lock that is not re-entrant fails the test instead of hanging it.
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::thread holder([done] {
    TDBaseStream a;
    TDBaseStream b;
    *done = true;
  });
  if (!WaitFor(*done, 5000ms)) {
    holder.detach();
    FAIL() << "a second stream on the same thread blocked";
  }
  holder.join();
  // Both were freed: another thread gets the lock at once.
  std::atomic<bool> created{false};
  std::thread other([&] {
    TDBaseStream c;
    created = true;
  });
  EXPECT_TRUE(WaitFor(created, 5000ms));
  other.join();
}

}  // namespace
