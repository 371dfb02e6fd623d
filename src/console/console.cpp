#include "console/console.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "base/fault.h"
#include "base/number_text.h"
#include "console/console_font.h"
#include "console/raster.h"

namespace truss {

namespace {

constexpr int kCellWidth = 8;
constexpr int kCellHeight = 16;
constexpr int kZoneWidth = 14;  // zones start at columns 1, 15, 29, 43, 57, 71
constexpr int kLastZone = 71;

int ColourIndex(int colour) {
  return colour & 15;
}

// Draws one character into its whole cell: the glyph's pixels in the colour,
// the rest of the cell 0, so that a blank erases what stood there.
void DrawCell(Screen& screen, int row, int column, char c, int colour) {
  const auto& glyph = kConsoleFont[static_cast<unsigned char>(c)];
  const int left = kCellWidth * (column - 1);
  const int top = kCellHeight * (row - 1);
  for (int y = 0; y < kCellHeight; ++y) {
    std::uint8_t* line = &screen.pixels[(top + y) * Screen::kWidth + left];
    for (int x = 0; x < kCellWidth; ++x) {
      line[x] = (glyph[y] & (0x80 >> x)) != 0 ? static_cast<std::uint8_t>(colour) : 0;
    }
  }
  const int cell = (row - 1) * Screen::kColumns + (column - 1);
  screen.text[cell] = c;
  screen.colour[cell] = static_cast<std::int8_t>(colour);
}

// The whole screen one text row up; the bottom row empty and unwritten.
void ScrollUp(Screen& screen) {
  constexpr int kRowPixels = Screen::kWidth * kCellHeight;
  std::memmove(screen.pixels.data(), screen.pixels.data() + kRowPixels,
               screen.pixels.size() - kRowPixels);
  std::fill(screen.pixels.end() - kRowPixels, screen.pixels.end(), 0);
  std::memmove(screen.text.data(), screen.text.data() + Screen::kColumns,
               screen.text.size() - Screen::kColumns);
  std::fill(screen.text.end() - Screen::kColumns, screen.text.end(), ' ');
  std::memmove(screen.colour.data(), screen.colour.data() + Screen::kColumns,
               screen.colour.size() - Screen::kColumns);
  std::fill(screen.colour.end() - Screen::kColumns, screen.colour.end(), -1);
}

bool IsPrintable(const std::string& key) {
  return key.size() == 1 && key[0] >= 32 && key[0] <= 126;
}

}  // namespace

Console::Console(FrontEnd& frontEnd, std::filesystem::path directory)
    : frontEnd_(frontEnd), directory_(std::move(directory)), keys_(BuildKeyTable()) {}

// ---- screen ----

void Console::OpenScreen() {
  ClearScreen();
  textColour_ = 15;
}

void Console::ClearScreen() {
  screen_.Clear();
  row_ = 1;
  column_ = 1;
  changed_ = true;
}

void Console::SetTextColour(int colour) {
  textColour_ = ColourIndex(colour);
}

void Console::MoveCursor(int row, int column) {
  row_ = std::clamp(row, 1, Screen::kRows);
  column_ = std::clamp(column, 1, Screen::kColumns);
}

void Console::NewLine() {
  column_ = 1;
  if (row_ < Screen::kRows) {
    ++row_;
  } else {
    ScrollUp(screen_);
    changed_ = true;
  }
}

void Console::PutChar(char c) {
  // A character after one written in column 80 starts the next row.
  if (column_ > Screen::kColumns) NewLine();
  DrawCell(screen_, row_, column_, c, textColour_);
  changed_ = true;
  ++column_;
}

void Console::WriteText(std::string_view text, Sep sep) {
  for (char c : text) PutChar(c);
  switch (sep) {
    case Sep::Join:
      break;
    case Sep::EndLine:
      // From the waiting position after column 80 this is the next row too.
      NewLine();
      break;
    case Sep::Zone:
      if (column_ <= Screen::kColumns) PutChar(' ');
      if (column_ > kLastZone) {
        // No zone starts after column 71 on this row: the next is column 1 of
        // the next row.
        NewLine();
      } else {
        while ((column_ - 1) % kZoneWidth != 0) PutChar(' ');
      }
      break;
  }
}

void Console::WriteNumber(float value, Sep sep) {
  WriteText(NumberText(value), sep);
}

// ---- keyboard ----

void Console::ShowIfChanged() {
  if (!changed_) return;
  frontEnd_.Show(screen_);
  changed_ = false;
}

std::string Console::PollKey() {
  ShowIfChanged();
  return frontEnd_.PollKey();
}

std::string Console::WaitKey() {
  ShowIfChanged();
  return frontEnd_.WaitKey();
}

std::string Console::ReadLine(std::string_view prompt) {
  WriteText(prompt, Sep::Join);
  std::string line;
  // Removes the last typed character from the screen and the line.
  auto unType = [&] {
    line.pop_back();
    --column_;
    DrawCell(screen_, row_, column_, ' ', textColour_);
    changed_ = true;
  };
  for (;;) {
    const std::string key = WaitKey();
    if (key == keys_.enter) break;
    if (key == keys_.backspace) {
      if (!line.empty()) unType();
    } else if (key == keys_.esc) {
      while (!line.empty()) unType();
    } else if (IsPrintable(key)) {
      // The line never wraps: past column 80 typing is ignored.
      if (column_ <= Screen::kColumns) {
        PutChar(key[0]);
        line += key[0];
      }
    }
  }
  NewLine();
  return line;
}

float Console::InputNumber(std::string_view prompt) {
  for (;;) {
    const NumberEntry entry = ParseNumberEntry(ReadLine(prompt));
    if (entry.status == EntryStatus::Ok) return entry.value;
    if (entry.status == EntryStatus::Overflow) WriteText("Overflow", Sep::EndLine);
    WriteText("Redo from start", Sep::EndLine);
  }
}

std::string Console::InputText(std::string_view prompt) {
  for (;;) {
    TextEntry entry = ParseTextEntry(ReadLine(prompt));
    if (entry.status == EntryStatus::Ok) return std::move(entry.text);
    WriteText("Redo from start", Sep::EndLine);
  }
}

// ---- drawing ----

void Console::DrawLine(double x1, double y1, double x2, double y2, int colour) {
  RasterLine(screen_, x1, y1, x2, y2, colour);
  changed_ = true;
}

void Console::DrawPoint(double x, double y, int colour) {
  RasterPoint(screen_, x, y, colour);
  changed_ = true;
}

void Console::DrawCircle(double x, double y, double radius, int colour) {
  RasterCircle(screen_, x, y, radius, colour);
  changed_ = true;
}

void Console::KeepAlive() {
  // The window is answered often enough to feel at once, and seldom enough that
  // a step of the computation costs no more than a clock reading.
  constexpr auto kInterval = std::chrono::milliseconds(20);
  const auto now = std::chrono::steady_clock::now();
  if (now - lastKeptAlive_ < kInterval) return;
  lastKeptAlive_ = now;
  frontEnd_.KeepAlive();
}

// ---- program end ----

void Console::EndProgram() {
  throw ProgramEnd{ProgramEnd::Reason::Ended, {}};
}

void Console::FatalStop(std::string_view message) {
  if (column_ != 1) NewLine();
  WriteText(message, Sep::EndLine);
  WriteText("Hit any key to return to system", Sep::EndLine);
  try {
    WaitKey();
  } catch (const ProgramEnd&) {
    // No key left in a scripted run, or the window closed: the fault is still
    // what ended the program.
  }
  throw ProgramEnd{ProgramEnd::Reason::Fatal, std::string(message)};
}

// ---- files ----

std::filesystem::path Console::FilePath(std::string_view name) const {
  return directory_ / std::filesystem::path(std::string(name));
}

}  // namespace truss
