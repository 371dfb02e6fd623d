/*
 * Turns a Screen into strings held in memory. The text dumps join its rows, while the PNG goes
 * through libpng's simplified API, which takes pixel indexes and palette separately.
 */
#include "console/screen_dump.h"

#include <png.h>

#include <cstring>
#include <vector>

namespace truss {

std::string TextDump(const Screen& screen) {
  std::string dump;
  for (int row = 1; row <= Screen::kRows; ++row) dump += screen.Row(row) + "\n";
  return dump;
}

std::string ColourDump(const Screen& screen) {
  std::string dump;
  for (int row = 1; row <= Screen::kRows; ++row) dump += screen.ColourRow(row) + "\n";
  return dump;
}

std::string PngBytes(const Screen& screen) {
  png_image image;
  // The simplified API needs the struct zeroed, its opaque pointer included, before version is
  // set.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = Screen::kWidth;
  image.height = Screen::kHeight;
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = kPalette.size();

  std::vector<png_byte> colourMap;
  // Three bytes an entry, so 16 colours give 48 bytes in the order the RGB colour map format
  // expects.
  for (const Rgb& c : kPalette) colourMap.insert(colourMap.end(), {c.r, c.g, c.b});

  png_alloc_size_t size = 0;
  // The first call measures, the second writes.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, screen.pixels.data(), Screen::kWidth,
                                 colourMap.data())) {
    throw DumpError(std::string("cannot encode the PNG: ") + image.message);
  }
  std::string bytes(size, '\0');
  if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, screen.pixels.data(),
                                 Screen::kWidth, colourMap.data())) {
    throw DumpError(std::string("cannot encode the PNG: ") + image.message);
  }
  // Trims the string to the size the second call reported.
  bytes.resize(size);
  return bytes;
}

}  // namespace truss
