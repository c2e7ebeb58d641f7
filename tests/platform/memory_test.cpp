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

// A block shrunk and grown again, step by step as the journal grows it, keeps
// what lies below the smaller size and reads zeros above it, never the bytes it
// held before; one shrunk to 0 bytes and grown again is all zeros.
TEST_F(PlatformTest, AShrunkBlockGrownAgainHoldsZerosAboveItsSmallerSize) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 2048);
  ASSERT_NE(h, 0u);
  for (DWORD size = 4096; size <= 16384; size += 2048) ASSERT_EQ(GlobalReAlloc(h, size, GMEM_MOVEABLE), h);
  auto* p = static_cast<unsigned char*>(GlobalLock(h));
  ASSERT_NE(p, nullptr);
  std::memset(p, 0xAB, 16384);
  GlobalUnlock(h);
  ASSERT_EQ(GlobalReAlloc(h, 2048, GMEM_MOVEABLE), h);
  EXPECT_EQ(GlobalMemoryInUse(), 2048u);
  for (DWORD size = 4096; size <= 8192; size += 2048) ASSERT_EQ(GlobalReAlloc(h, size, GMEM_MOVEABLE), h);
  p = static_cast<unsigned char*>(GlobalLock(h));
  ASSERT_NE(p, nullptr);
  int kept = 0;
  int zeros = 0;
  for (int i = 0; i < 2048; ++i) kept += p[i] == 0xAB ? 1 : 0;
  for (int i = 2048; i < 8192; ++i) zeros += p[i] == 0 ? 1 : 0;
  EXPECT_EQ(kept, 2048);
  EXPECT_EQ(zeros, 8192 - 2048);
  GlobalUnlock(h);
  ASSERT_EQ(GlobalReAlloc(h, 0, GMEM_MOVEABLE), h);
  EXPECT_EQ(GlobalSize(h), 0u);
  ASSERT_EQ(GlobalReAlloc(h, 64, GMEM_MOVEABLE), h);
  p = static_cast<unsigned char*>(GlobalLock(h));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(p[i], 0) << i;
  GlobalUnlock(h);
  EXPECT_EQ(GlobalFree(h), 0u);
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
