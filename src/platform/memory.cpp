// Movable memory blocks. Allocation failure gives a 0 handle, never a crash;
// tests cap the total to make it fail on purpose.
#include <algorithm>
#include <cstring>
#include <map>
#include <new>
#include <vector>

#include "platform/internal/core.h"

namespace {

// One block may not exceed this, whatever is asked (the classic limit was 16 MB).
constexpr std::size_t MaximumBlock = 16u * 1024u * 1024u;

struct Block {
  std::vector<unsigned char> bytes;  // at least one byte of storage, so a lock gives a pointer
  std::size_t size = 0;
  UINT locks = 0;
};

struct MemoryState {
  std::map<HGLOBAL, Block> blocks;
  HGLOBAL next = 1;
  std::size_t limit = 0;
  std::size_t inUse = 0;
};

MemoryState& Mem() {
  static MemoryState state;
  return state;
}

bool Fits(std::size_t oldSize, std::size_t newSize) {
  MemoryState& m = Mem();
  if (newSize > MaximumBlock) return false;
  if (m.limit == 0) return true;
  const std::size_t others = m.inUse - oldSize;
  return newSize <= m.limit && others <= m.limit - newSize;
}

HGLOBAL NextHandle() {
  MemoryState& m = Mem();
  for (;;) {
    HGLOBAL h = m.next++;
    if (m.next == 0) m.next = 1;
    if (h != 0 && m.blocks.find(h) == m.blocks.end()) return h;
  }
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, DWORD bytes) {
  (void)flags;  // blocks always start zeroed here; GMEM_ZEROINIT asks for nothing more
  const std::size_t size = bytes;
  if (!Fits(0, size)) return 0;
  Block block;
  try {
    block.bytes.assign(size == 0 ? 1 : size, 0);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  block.size = size;
  MemoryState& m = Mem();
  const HGLOBAL h = NextHandle();
  m.blocks.emplace(h, std::move(block));
  m.inUse += size;
  return h;
}

HGLOBAL GlobalReAlloc(HGLOBAL mem, DWORD bytes, UINT flags) {
  MemoryState& m = Mem();
  auto it = m.blocks.find(mem);
  if (it == m.blocks.end()) return 0;
  Block& block = it->second;
  // A locked block cannot move: its holder has a pointer into it.
  if (block.locks != 0) return 0;
  const std::size_t size = bytes;
  if (!Fits(block.size, size)) return 0;
  // Growing keeps the bytes and zeroes only the new ones; the store grows by
  // more than asked, so a block grown step by step is not copied on every step.
  // Shrinking gives the memory back.
  const std::size_t stored = size == 0 ? 1 : size;
  try {
    if (stored > block.bytes.size()) {
      block.bytes.resize(stored, 0);
    } else {
      block.bytes.resize(stored);
      block.bytes.shrink_to_fit();
      if (size == 0) block.bytes[0] = 0;  // the byte kept for a lock is not the block's
    }
  } catch (const std::bad_alloc&) {
    return 0;
  }
  (void)flags;
  m.inUse = m.inUse - block.size + size;
  block.size = size;
  return mem;
}

void* GlobalLock(HGLOBAL mem) {
  auto it = Mem().blocks.find(mem);
  if (it == Mem().blocks.end()) return nullptr;
  ++it->second.locks;
  return it->second.bytes.data();
}

BOOL GlobalUnlock(HGLOBAL mem) {
  auto it = Mem().blocks.find(mem);
  if (it == Mem().blocks.end() || it->second.locks == 0) return FALSE;
  --it->second.locks;
  return it->second.locks != 0 ? TRUE : FALSE;
}

DWORD GlobalSize(HGLOBAL mem) {
  auto it = Mem().blocks.find(mem);
  if (it == Mem().blocks.end()) return 0;
  return static_cast<DWORD>(it->second.size);
}

HGLOBAL GlobalFree(HGLOBAL mem) {
  MemoryState& m = Mem();
  auto it = m.blocks.find(mem);
  if (it == m.blocks.end()) return mem;
  // Freeing a locked block would leave its holder a dangling pointer.
  if (it->second.locks != 0) return mem;
  m.inUse -= it->second.size;
  m.blocks.erase(it);
  return 0;
}

void SetGlobalMemoryLimit(std::size_t bytes) { Mem().limit = bytes; }

std::size_t GlobalMemoryInUse() { return Mem().inUse; }

namespace qm_platform {
void ResetGlobalMemory() {
  MemoryState& m = Mem();
  m.blocks.clear();
  m.inUse = 0;
  m.limit = 0;
}
}  // namespace qm_platform
