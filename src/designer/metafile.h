// Metafile pictures (Windows metafiles, placeable or not, and enhanced
// metafiles) drawn as SVG for the page, which cannot decode them itself.
#pragma once

#include <string>
#include <string_view>

namespace designer {

// True when the bytes begin as a metafile does.
bool IsMetafile(std::string_view bytes);

// The metafile as an SVG document at its own size in pixels: the simple
// drawing records of a Windows or an enhanced metafile (lines, polylines,
// polygons, Bezier curves, rectangles, ellipses, text) with their pens,
// brushes and fonts; a metafile with nothing of that (one that draws only
// bitmaps) is a frame of its size with a note that it is a metafile.
// Malformed records end the drawing where they begin. "" when the bytes are
// no metafile. `codePage` is the one its 8-bit texts are written in.
// With `Frame`, the records are not read: the frame and note alone, at the
// picture's size (for a metafile too large to draw).
enum class MetafileDetail { Records, Frame };
std::string MetafileSvg(std::string_view bytes, int codePage,
                        MetafileDetail detail = MetafileDetail::Records);

}  // namespace designer
