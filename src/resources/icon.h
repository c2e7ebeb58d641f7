// The library's icon resource 101, kept as a small picture in text form: one
// row of characters per pixel row, '.' transparent, other letters a colour of
// the palette. A front end draws it; the About dialog's icon refers to it.
#pragma once

#include <cstdint>

struct IconColour {
  char letter;
  std::uint8_t red, green, blue;
};

struct IconResource {
  int id = 0;
  int width = 0;
  int height = 0;
  const char* const* rows = nullptr;  // `height` rows of `width` characters
  const IconColour* palette = nullptr;
  int paletteSize = 0;
};

// nullptr when the library has no icon of that number.
const IconResource* FindIconResource(int id);
