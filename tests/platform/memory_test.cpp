// Movable memory blocks: allocation, growth, locks, and failure as a 0 handle.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/platform.h"
#include "platform_fixture.h"

namespace {

TEST_F(PlatformTest, BlocksLockGrowAndFree) {
  HGLOBAL h = GlobalAlloc(GHND, 16);
  ASSERT_NE(h, 0u);
  EXPECT_EQ(GlobalSize(h), 16u);
  auto* p = static_cast<unsigned char*>(GlobalLock(h));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[15], 0);
  std::memcpy(p, "quilmark", 8);
  EXPECT_FALSE(GlobalUnlock(h));  // no locks left
  EXPECT_EQ(GlobalReAlloc(h, 4096, GMEM_MOVEABLE), h);
  EXPECT_EQ(GlobalSize(h), 4096u);
  p = static_cast<unsigned char*>(GlobalLock(h));
  EXPECT_EQ(std::memcmp(p, "quilmark", 8), 0);  // the contents move with it
  GlobalUnlock(h);
  EXPECT_EQ(GlobalMemoryInUse(), 4096u);
  EXPECT_EQ(GlobalFree(h), 0u);
  EXPECT_EQ(GlobalMemoryInUse(), 0u);
  // Stale handles.
  EXPECT_EQ(GlobalLock(h), nullptr);
  EXPECT_EQ(GlobalSize(h), 0u);
  EXPECT_EQ(GlobalFree(h), h);
  EXPECT_EQ(GlobalReAlloc(h, 10, 0), 0u);
  EXPECT_FALSE(GlobalUnlock(h));
}

TEST_F(PlatformTest, FailingAllocationsGiveZeroAndKeepTheOldBlock) {
  SetGlobalMemoryLimit(3000);
  HGLOBAL a = GlobalAlloc(GMEM_MOVEABLE, 2048);
  ASSERT_NE(a, 0u);
  EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, 2048), 0u);
  auto* p = static_cast<char*>(GlobalLock(a));
  p[0] = 'x';
  GlobalUnlock(a);
  EXPECT_EQ(GlobalReAlloc(a, 4096, GMEM_MOVEABLE), 0u);
  EXPECT_EQ(GlobalSize(a), 2048u);
  EXPECT_EQ(static_cast<char*>(GlobalLock(a))[0], 'x');
  GlobalUnlock(a);
  EXPECT_EQ(GlobalReAlloc(a, 2900, GMEM_MOVEABLE), a);  // growth within the cap
  EXPECT_EQ(GlobalReAlloc(a, 100, GMEM_MOVEABLE), a);   // and shrinking
  EXPECT_EQ(GlobalMemoryInUse(), 100u);
  // Far too much is refused, never a crash.
  SetGlobalMemoryLimit(0);
  EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, 0xFFFFFFFFu), 0u);
}

TEST_F(PlatformTest, ALockedBlockNeitherMovesNorGoes) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 8);
  void* p = GlobalLock(h);
  EXPECT_EQ(GlobalLock(h), p);
  EXPECT_EQ(GlobalReAlloc(h, 64, GMEM_MOVEABLE), 0u);
  EXPECT_EQ(GlobalFree(h), h);
  EXPECT_TRUE(GlobalUnlock(h));   // one lock left
  EXPECT_FALSE(GlobalUnlock(h));  // none left
  EXPECT_EQ(GlobalFree(h), 0u);
}

TEST_F(PlatformTest, ResetDropsEveryBlock) {
  GlobalAlloc(GMEM_MOVEABLE, 100);
  SetGlobalMemoryLimit(10);
  PlatformReset();
  EXPECT_EQ(GlobalMemoryInUse(), 0u);
  EXPECT_NE(GlobalAlloc(GMEM_MOVEABLE, 100), 0u);  // the cap went too
}

}  // namespace
