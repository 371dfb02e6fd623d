#include "console/screen_dump.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

// Writes everything to `fd`; 0 or the error number.
int WriteAll(int fd, const std::string& contents) {
  std::size_t done = 0;
  while (done < contents.size()) {
    const ssize_t put = ::write(fd, contents.data() + done, contents.size() - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<std::size_t>(put);
  }
  return 0;
}

// Writes `contents` to the open `fd` and closes it; 0 or the error number.
int WriteAndClose(int fd, const std::string& contents) {
  int error = WriteAll(fd, contents);
  if (::close(fd) != 0 && error == 0) error = errno;
  return error;
}

// Opens `path` for writing without waiting: a pipe that no process reads would
// otherwise hold the tool for ever.  Once open, writes wait as usual, so that a
// slow reader gets all of the contents.  -1 and errno on failure.
int OpenWithoutWaiting(const std::filesystem::path& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_WRONLY | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  const int status = ::fcntl(fd, F_GETFL);
  if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

// Writes straight to `path`: for a device or a pipe such as /dev/stdout, which
// must never be replaced by a file of the same name.
void WriteInPlace(const std::filesystem::path& path, const std::string& contents) {
  const int fd = OpenWithoutWaiting(path, 0);
  if (fd < 0) {
    const int error = errno;
    struct stat info {};
    if (error == ENXIO && ::stat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode)) {
      throw DumpError("cannot write " + path.string() + ": no process reads the pipe");
    }
    throw DumpError("cannot write " + path.string() + ": " + std::strerror(error));
  }
  if (const int error = WriteAndClose(fd, contents); error != 0) {
    throw DumpError("cannot write " + path.string() + ": " + std::strerror(error));
  }
}

// The file the chain of links `named` starts ends at, which need not exist;
// `named` itself when it is no link.
std::filesystem::path LinkEnd(const std::filesystem::path& named) {
  // As many links as the system itself follows in one path.
  constexpr int kMostLinks = 40;
  std::filesystem::path path = named;
  for (int hop = 0; hop <= kMostLinks; ++hop) {
    std::error_code error;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, error))) return path;
    const std::filesystem::path link = std::filesystem::read_symlink(path, error);
    if (error) throw DumpError("cannot write " + named.string() + ": " + error.message());
    path = link.is_absolute() ? link : path.parent_path() / link;
  }
  throw DumpError("cannot write " + named.string() + ": " + std::strerror(ELOOP));
}

}  // namespace

void WriteDumpFile(const std::filesystem::path& named, const std::string& contents) {
  std::error_code statusError;
  const auto status = std::filesystem::status(named, statusError);
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    WriteInPlace(named, contents);
    return;
  }
  // A link to a file is followed: the file it names is replaced (or, for a
  // dangling link, created), the link stays.
  const std::filesystem::path path = LinkEnd(named);

  // Written beside the target under a temporary name and renamed over it at the
  // end, so that a reader never sees half a file.
  std::filesystem::path partial = path;
  partial += ".partial-" + std::to_string(::getpid());
  auto fail = [&](int error) {
    std::error_code ignored;
    std::filesystem::remove(partial, ignored);
    throw DumpError("cannot write " + named.string() + ": " + std::strerror(error));
  };

  const int fd = OpenWithoutWaiting(partial, O_CREAT | O_TRUNC);
  if (fd < 0) fail(errno);
  if (const int error = WriteAndClose(fd, contents); error != 0) fail(error);
  std::error_code renameError;
  std::filesystem::rename(partial, path, renameError);
  if (renameError) fail(renameError.value());
}

void WritePng(const Screen& screen, const std::filesystem::path& path) {
  WriteDumpFile(path, PngBytes(screen));
}

}  // namespace truss
