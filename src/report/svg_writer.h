// A small writer of SVG elements for truss-solve's picture: lines, polygons,
// circles, text and arrows in page pixels, with the text made safe for XML.
// Knows nothing of trusses.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace truss {

struct Point {
  double x = 0, y = 0;
};

inline Point operator+(Point a, Point b) {
  return {a.x + b.x, a.y + b.y};
}
inline Point operator*(double f, Point a) {
  return {f * a.x, f * a.y};
}
inline double Dot(Point a, Point b) {
  return a.x * b.x + a.y * b.y;
}

// A coordinate with two decimals, never "-0.00".
std::string Fixed(double value);

// Text for an XML document: markup characters escaped, control characters and
// bytes that are not UTF-8 (a file name in another encoding) shown as "?".
std::string Escaped(std::string_view text);

class SvgWriter {
 public:
  std::string& Out() { return out_; }

  // `extra` holds more attributes, each after a blank; a `title` is the text a
  // viewer shows when the pointer rests on the line.
  void Line(Point a, Point b, const char* colour, double width, const std::string& extra = "",
            std::string_view title = "");
  void Polygon(const std::vector<Point>& points, const char* fill, const char* stroke);
  void Circle(Point centre, double radius, const char* fill, const char* stroke);
  // `anchor` is start, middle or end.
  void Text(Point at, double size, const char* anchor, const char* colour, std::string_view text,
            const std::string& extra = "");
  // An arrow from `tail` to `tip` with a filled head.
  void Arrow(Point tail, Point tip, const char* colour);
  // A group with an id, and its end.
  void Open(const std::string& id, const std::string& extra = "");
  void Close();

 private:
  std::string out_;
};

}  // namespace truss
