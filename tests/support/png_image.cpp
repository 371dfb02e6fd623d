/*
 * Decodes PNG bytes with libpng's simplified interface into RGB pixels, and compares such a
 * picture with the screen model. The comparison stops at the first pixel that differs, going row
 * by row from the top.
 */
#include "support/png_image.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace truss::testing {

RgbImage DecodePng(const std::string& bytes) {
  png_image image;
  // libpng wants the structure zeroed and the version set before the first call.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    throw std::runtime_error(std::string("not a PNG: ") + image.message);
  }
  // The format must be set between the two calls: the first fills in the picture's size, and the
  // second converts to the format found here. The buffer size below depends on it too.
  image.format = PNG_FORMAT_RGB;
  RgbImage result;
  result.width = static_cast<int>(image.width);
  result.height = static_cast<int>(image.height);
  std::vector<png_byte> buffer(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, buffer.data(), 0, nullptr)) {
    throw std::runtime_error(std::string("cannot decode the PNG: ") + image.message);
  }
  // The row stride of 0 leaves rows packed without padding, so three bytes make one pixel: pixel 2
  // is bytes 6, 7 and 8.
  result.pixels.resize(buffer.size() / 3);
  for (std::size_t i = 0; i < result.pixels.size(); ++i) {
    result.pixels[i] = Rgb{buffer[3 * i], buffer[3 * i + 1], buffer[3 * i + 2]};
  }
  return result;
}

namespace {

std::string Hex(Rgb c) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", c.r, c.g, c.b);
  return text;
}

}  // namespace

std::string FirstDifference(const Screen& screen, const RgbImage& image) {
  // The size is checked first because At does no range check of its own.
  if (image.width != Screen::kWidth || image.height != Screen::kHeight) {
    return "size " + std::to_string(image.width) + "x" + std::to_string(image.height) +
           ", expected 640x480";
  }
  for (int y = 0; y < Screen::kHeight; ++y) {
    for (int x = 0; x < Screen::kWidth; ++x) {
      const Rgb want = kPalette[screen.Pixel(x, y) & 15];
      const Rgb got = image.At(x, y);
      if (want.r != got.r || want.g != got.g || want.b != got.b) {
        return std::to_string(x) + "," + std::to_string(y) + ": expected " + Hex(want) + ", got " +
               Hex(got);
      }
    }
  }
  return {};
}

}  // namespace truss::testing
