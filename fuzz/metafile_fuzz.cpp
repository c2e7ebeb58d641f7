// Metafile pictures: any bytes are read without reading past them, and what
// is drawn is one SVG document (a metafile) or nothing (anything else).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "designer/metafile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const int codePage : {1252, 932}) {
    const std::string svg = designer::MetafileSvg(bytes, codePage);
    if (designer::IsMetafile(bytes) != !svg.empty()) std::abort();
    if (!svg.empty() &&
        (svg.rfind("<svg ", 0) != 0 || svg.size() < 6 || svg.substr(svg.size() - 6) != "</svg>"))
      std::abort();
  }
  return 0;
}
