#include "platform/drop.h"

#include <map>
#include <utility>

namespace {

struct Drop {
  std::string name;
  std::string bytes;
  bool complete = true;
};

// Host thread only, like every window message.
std::map<WPARAM, Drop>& Drops() {
  static std::map<WPARAM, Drop> drops;
  return drops;
}
WPARAM g_nextDrop = 1;

}  // namespace

WPARAM RememberDrop(std::string name, std::string bytes, bool complete) {
  // A window that never finishes its drops keeps only the newest few.
  constexpr std::size_t MostDrops = 8;
  auto& drops = Drops();
  while (drops.size() >= MostDrops) drops.erase(drops.begin());
  const WPARAM id = g_nextDrop++;
  drops.emplace(id, Drop{std::move(name), std::move(bytes), complete});
  return id;
}

bool DragQueryFile(WPARAM drop, std::string* name, std::string* bytes, bool* complete) {
  const auto it = Drops().find(drop);
  if (it == Drops().end()) return false;
  if (name != nullptr) *name = it->second.name;
  if (bytes != nullptr) *bytes = it->second.bytes;
  if (complete != nullptr) *complete = it->second.complete;
  return true;
}

void DragFinish(WPARAM drop) { Drops().erase(drop); }
