// A form's side file, read by the records its lines refer to (designer/model.h).
#include <memory>

#include "designer/model.h"

namespace designer {

bool SideFile::Open(const std::string& path, std::string& why) {
  auto reader = std::make_shared<common::FileReader>();
  if (!reader->Open(path, why)) return false;
  bytes = common::FileContent{};
  bytes.base = path;
  bytes.baseStamp = reader->stamp();
  bytes.baseSize = static_cast<std::uint64_t>(reader->stamp().size);
  held.clear();
  open = std::move(reader);
  return true;
}

bool SideFile::Read(std::uint64_t offset, std::size_t n, std::string& out) const {
  const std::uint64_t total = size();
  if (offset > total || n > total - offset) return false;
  const std::uint64_t base = bytes.baseSize;
  if (offset >= base) {  // behind the file's bytes: added here
    out = bytes.tail.substr(static_cast<std::size_t>(offset - base), n);
    return true;
  }
  if (offset + n > base) {  // across the end of the file's bytes
    const auto inFile = static_cast<std::size_t>(base - offset);
    std::string head;
    if (!Read(offset, inFile, head)) return false;
    out = std::move(head);
    out.append(bytes.tail, 0, n - inFile);
    return true;
  }
  // A record held: the one that starts at or before the offset and reaches past the range.
  auto at = held.upper_bound(offset);
  if (at != held.begin()) {
    --at;
    if (offset - at->first <= at->second.size() && at->second.size() - (offset - at->first) >= n) {
      out = at->second.substr(static_cast<std::size_t>(offset - at->first), n);
      return true;
    }
  }
  if (open) return open->ReadAt(offset, n, out);
  return common::ReadRangeIfUnchanged(bytes.base, bytes.baseStamp, offset, n, out);
}

bool SideFile::Take(std::uint64_t offset, std::size_t n, std::string& out) {
  if (!Read(offset, n, out)) return false;
  // Only what lies in the file is held apart; the bytes added are held already.
  if (offset + n <= bytes.baseSize) {
    auto [at, added] = held.try_emplace(offset, out);
    if (!added && at->second.size() < out.size()) at->second = out;
  }
  return true;
}

bool SideFile::Holds(std::uint64_t offset, std::string_view expected) const {
  std::string there;
  return Read(offset, expected.size(), there) && there == expected;
}

std::size_t SideFile::HeldBytes() const {
  std::size_t n = bytes.tail.size();
  for (const auto& [offset, record] : held) n += record.size();
  return n;
}

}  // namespace designer
