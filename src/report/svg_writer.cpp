/*
 * Builds SVG elements as text by appending to one string, so an element written later is painted
 * over the earlier ones. Numbers from the caller pass through Fixed, and visible text and line
 * titles through Escaped, which steps through its input with Utf8Length. Colours, anchors, ids and
 * `extra` go in unchanged, so they must already be valid inside a tag. Open and Close have to be
 * paired by the caller, as no count of open groups is kept.
 */
#include "report/svg_writer.h"

#include <cmath>
#include <cstdio>

namespace truss {

namespace {

// The length of the well-formed UTF-8 sequence at `i`, or 0.
std::size_t Utf8Length(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  std::size_t length = 0;
  // Leads 80 to BF are continuation bytes, C0 and C1 could begin only overlong forms, and F5 and
  // above lie beyond Unicode, so these keep length 0.
  if (lead < 0x80) {
    length = 1;
  } else if (lead >= 0xC2 && lead < 0xE0) {
    length = 2;
  } else if (lead >= 0xE0 && lead < 0xF0) {
    length = 3;
  } else if (lead >= 0xF0 && lead < 0xF5) {
    length = 4;
  }
  // Tested before the loop reads on: an E2 as the last byte needs three bytes and gives 0.
  if (length == 0 || i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  }
  return length;
}

}  // namespace

std::string Fixed(double value) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%.2f", value);
  std::string text = buffer;
  // Compared as text because the rounding happens in the printing: -0.004 comes out as "-0.00".
  if (text == "-0.00") text = "0.00";
  return text;
}

std::string Escaped(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    const std::size_t length = Utf8Length(text, i);
    // A bad sequence costs one byte only, so the reading recovers at once: a lone E2 before "A"
    // gives "?A". Tabs and line breaks become "?" too.
    if (length == 0 || (length == 1 && static_cast<unsigned char>(c) < 0x20)) {
      out += '?';
      ++i;
      continue;
    }
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out.append(text.substr(i, length));
    }
    i += length;
  }
  return out;
}

void SvgWriter::Line(Point a, Point b, const char* colour, double width, const std::string& extra,
                     std::string_view title) {
  out_ += "<line x1=\"" + Fixed(a.x) + "\" y1=\"" + Fixed(a.y) + "\" x2=\"" + Fixed(b.x) +
          "\" y2=\"" + Fixed(b.y) + "\" stroke=\"" + colour + "\" stroke-width=\"" + Fixed(width) +
          "\"" + extra;
  if (title.empty()) {
    out_ += "/>\n";
  } else {
    out_ += "><title>" + Escaped(title) + "</title></line>\n";
  }
}

void SvgWriter::Polygon(const std::vector<Point>& points, const char* fill, const char* stroke) {
  out_ += "<polygon points=\"";
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (i > 0) out_ += ' ';
    out_ += Fixed(points[i].x) + "," + Fixed(points[i].y);
  }
  out_ += std::string("\" fill=\"") + fill + "\" stroke=\"" + stroke + "\" stroke-width=\"1\"/>\n";
}

void SvgWriter::Circle(Point centre, double radius, const char* fill, const char* stroke) {
  out_ += "<circle cx=\"" + Fixed(centre.x) + "\" cy=\"" + Fixed(centre.y) + "\" r=\"" +
          Fixed(radius) + "\" fill=\"" + fill + "\" stroke=\"" + stroke +
          "\" stroke-width=\"1\"/>\n";
}

void SvgWriter::Text(Point at, double size, const char* anchor, const char* colour,
                     std::string_view text, const std::string& extra) {
  out_ += "<text x=\"" + Fixed(at.x) + "\" y=\"" + Fixed(at.y) + "\" font-size=\"" + Fixed(size) +
          "\" text-anchor=\"" + anchor + "\" fill=\"" + colour + "\"" + extra + ">" +
          Escaped(text) + "</text>\n";
}

// Tail and tip must differ, as the direction is divided by their distance. From (0,0) to (0,48)
// the shaft ends at (0,38) and the head's corners are (-4,38) and (4,38).
void SvgWriter::Arrow(Point tail, Point tip, const char* colour) {
  const double dx = tip.x - tail.x, dy = tip.y - tail.y;
  const double length = std::hypot(dx, dy);
  const Point along{dx / length, dy / length};
  const Point across{-along.y, along.x};
  const double head = 10, half = 4;
  const Point base = tip + (-head) * along;
  Line(tail, base, colour, 2);
  Polygon({tip, base + half * across, base + (-half) * across}, colour, colour);
}

void SvgWriter::Open(const std::string& id, const std::string& extra) {
  out_ += "<g id=\"" + id + "\"" + extra + ">\n";
}

void SvgWriter::Close() {
  out_ += "</g>\n";
}

}  // namespace truss
