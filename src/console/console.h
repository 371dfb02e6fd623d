// The Console: the program's only way to screen, keyboard and files.  It holds the
// screen model (framebuffer, text grid, cursor, text colour, print zones, line
// input, drawing) and reaches the display and keyboard only through a FrontEnd.
// Platform-free and knows nothing of trusses: it uses only the base layer.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/fault.h"
#include "base/separator.h"
#include "console/front_end.h"
#include "console/key_table.h"
#include "console/screen.h"

namespace truss {

class Console {
 public:
  // `directory` is the program's current directory: structure files are named
  // relative to it.
  explicit Console(FrontEnd& frontEnd, std::filesystem::path directory = ".");

  // ---- screen ----
  void OpenScreen();   // the graphics screen: cleared, colour 15, cursor at 1, 1
  void ClearScreen();  // every pixel 0, the text grid empty, cursor to 1, 1
  void SetTextColour(int colour);
  int TextColour() const { return textColour_; }
  void MoveCursor(int row, int column);
  int CursorRow() const { return row_; }
  // 81 while a text that ended in column 80 leaves the cursor waiting there.
  int CursorColumn() const { return column_; }

  // Text and numbers at the cursor in the text colour.  A text that ends in
  // column 80 leaves the cursor waiting there: a following EndLine goes to the
  // next row only.  Writing below row 30 scrolls the screen up one text row.
  void WriteText(std::string_view text, Sep sep);
  void WriteNumber(float value, Sep sep);  // in the number text form

  // ---- keyboard ----
  // One waiting key's string, or the empty text; never waits (beyond the front
  // end's few idle milliseconds).  Shows the picture first when it changed.
  std::string PollKey();
  // Waits for a key (shows the picture first when it changed).
  std::string WaitKey();

  // Line input: the prompt exactly as passed, one echoed line edited with
  // Backspace and ended by Enter, then the cursor to column 1 of the next row.
  // A line that is not exactly one item gives, on new rows, "Redo from start"
  // and the prompt again; a number beyond single precision shows "Overflow" first.
  float InputNumber(std::string_view prompt);
  std::string InputText(std::string_view prompt);

  // ---- drawing, in real pixel coordinates rounded half to even and clipped ----
  void DrawLine(double x1, double y1, double x2, double y2, int colour);
  void DrawPoint(double x, double y, int colour);
  void DrawCircle(double x, double y, double radius, int colour);

  // During a long computation: lets the front end answer the window (at most
  // every few tens of milliseconds, so that it may be called at every step).
  // Throws ProgramEnd when the window is closed or the program told to stop.
  void KeepAlive();
  // KeepAlive as a heartbeat for the engine.
  Heartbeat KeepAliveHeartbeat() {
    return [this] { KeepAlive(); };
  }

  // ---- program end ----
  [[noreturn]] void EndProgram();
  // The message on a new row, then "Hit any key to return to system", a key,
  // then the end.
  [[noreturn]] void FatalStop(std::string_view message);

  // ---- files ----
  // The path of a structure file named `name` in the program's directory.
  std::filesystem::path FilePath(std::string_view name) const;
  const std::filesystem::path& Directory() const { return directory_; }

  const Screen& GetScreen() const { return screen_; }
  const KeyTable& Keys() const { return keys_; }

 private:
  void PutChar(char c);
  void NewLine();
  void ShowIfChanged();
  // The prompt, then one typed line up to Enter; the cursor to the next row.
  std::string ReadLine(std::string_view prompt);

  FrontEnd& frontEnd_;
  std::filesystem::path directory_;
  KeyTable keys_;
  Screen screen_;
  int row_ = 1;
  int column_ = 1;
  int textColour_ = 15;
  bool changed_ = true;
  std::chrono::steady_clock::time_point lastKeptAlive_{};
};

}  // namespace truss
