#include "shell/screen_dump.h"

#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>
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
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = Screen::kWidth;
  image.height = Screen::kHeight;
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = kPalette.size();

  std::vector<png_byte> colourMap;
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
  bytes.resize(size);
  return bytes;
}

namespace {

// Writes straight to `path`: for a device or a pipe such as /dev/stdout, which
// must never be replaced by a file of the same name.
void WriteInPlace(const std::filesystem::path& path, const std::string& contents) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    throw DumpError("cannot write " + path.string() + ": " + std::strerror(errno));
  }
  bool written = std::fwrite(contents.data(), 1, contents.size(), file) == contents.size();
  int error = errno;
  if (std::fclose(file) != 0 && written) {
    written = false;
    error = errno;
  }
  if (!written) throw DumpError("cannot write " + path.string() + ": " + std::strerror(error));
}

}  // namespace

void WriteDumpFile(const std::filesystem::path& named, const std::string& contents) {
  std::error_code statusError;
  const auto status = std::filesystem::status(named, statusError);
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    WriteInPlace(named, contents);
    return;
  }
  // A link to a file is followed: the file it names is replaced, the link stays.
  std::filesystem::path path = named;
  if (std::filesystem::is_symlink(std::filesystem::symlink_status(named, statusError))) {
    std::error_code canonicalError;
    const auto target = std::filesystem::weakly_canonical(named, canonicalError);
    if (!canonicalError) path = target;
  }

  // Written beside the target under a temporary name and renamed over it at the
  // end, so that a reader never sees half a file.
  std::filesystem::path partial = path;
  partial += ".partial-" + std::to_string(::getpid());
  auto fail = [&](int error) {
    std::error_code ignored;
    std::filesystem::remove(partial, ignored);
    throw DumpError("cannot write " + named.string() + ": " + std::strerror(error));
  };

  std::FILE* file = std::fopen(partial.c_str(), "wb");
  if (file == nullptr) fail(errno);
  bool written = std::fwrite(contents.data(), 1, contents.size(), file) == contents.size();
  int error = errno;
  if (std::fclose(file) != 0 && written) {
    written = false;
    error = errno;
  }
  if (!written) fail(error);
  std::error_code renameError;
  std::filesystem::rename(partial, path, renameError);
  if (renameError) fail(renameError.value());
}

void WritePng(const Screen& screen, const std::filesystem::path& path) {
  WriteDumpFile(path, PngBytes(screen));
}

}  // namespace truss
