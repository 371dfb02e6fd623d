/*
 * Draws a solved truss with cairo and returns the finished SVG, PDF or PNG as bytes. The layout
 * comes first and is computed with text widths measured by cairo in the drawing's own font, so the
 * room reserved for a label matches what is painted. Draw then paints that layout; for PDF it is
 * scaled onto an A4 page, and table pages may follow. The drawing helpers share the state of one
 * cairo context (font, colour, line width, dashes), so each sets what it depends on or puts back
 * what it changed.
 */
#include "report/truss_picture.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "report/table_text.h"

namespace truss {

namespace {

constexpr const char* kSans = "DejaVu Sans";
// The table pages need a face with letters of equal width, because their columns are lined up with
// blanks.
constexpr const char* kMono = "DejaVu Sans Mono";
// An A4 page lying down, in points, and its margin.
constexpr double kA4Long = 841.89, kA4Short = 595.28, kPageMargin = 32;
// The largest side of an image cairo makes, in pixels.
constexpr double kLargestImage = 32767;

struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using Context = std::unique_ptr<cairo_t, ContextDeleter>;

// Cairo objects remember their first error and ignore later drawing calls, so it is enough to
// check at a few points instead of after each call.
void Check(cairo_status_t status) {
  if (status == CAIRO_STATUS_NO_MEMORY) throw std::bad_alloc();
  if (status != CAIRO_STATUS_SUCCESS) throw std::runtime_error(cairo_status_to_string(status));
}

// Cairo calls this with each block of output. The closure is the string that collects the bytes,
// and it must outlive the surface writing to it.
cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

void Font(cairo_t* cr, double size, bool bold = false, const char* face = kSans) {
  cairo_select_font_face(cr, face, CAIRO_FONT_SLANT_NORMAL,
                         bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
}

// Returns the advance, the distance to where the next text would start, so blanks at the ends
// count. It leaves its font selected on the context.
double TextWidthOn(cairo_t* cr, const std::string& text, double size, bool bold) {
  Font(cr, size, bold);
  cairo_text_extents_t extents;
  cairo_text_extents(cr, text.c_str(), &extents);
  return extents.x_advance;
}

void SetInk(cairo_t* cr, Ink ink) {
  const truss::Colour c = InkColour(ink);
  cairo_set_source_rgb(cr, c.r, c.g, c.b);
}

// Only adds to the current path; nothing shows until the caller strokes it, so several lines can
// share one stroke.
void Line(cairo_t* cr, Point a, Point b) {
  cairo_move_to(cr, a.x, a.y);
  cairo_line_to(cr, b.x, b.y);
}

void Text(cairo_t* cr, Point at, double size, const std::string& text, Ink ink, bool bold = false) {
  Font(cr, size, bold);
  SetInk(cr, ink);
  cairo_move_to(cr, at.x, at.y);
  cairo_show_text(cr, text.c_str());
}

void ArrowShape(cairo_t* cr, Point tail, Point tip, Ink ink) {
  const double length = std::hypot(tip.x - tail.x, tip.y - tail.y);
  // Without a length there is no direction, and the division below would fail. The negated test
  // also catches NaN.
  if (!(length > 0)) return;
  const Point along = (1 / length) * (tip - tail);
  const Point across{-along.y, along.x};
  const double head = 9, half = 4;
  SetInk(cr, ink);
  cairo_set_line_width(cr, 1.8);
  // The shaft stops 7.2 short of the tip, while the head's base lies 9 behind it. They overlap by
  // 1.8, which leaves no gap and keeps the blunt line end from showing beyond the point.
  Line(cr, tail, tip + (-head * 0.8) * along);
  cairo_stroke(cr);
  const Point base = tip + (-head) * along;
  cairo_move_to(cr, tip.x, tip.y);
  cairo_line_to(cr, base.x + half * across.x, base.y + half * across.y);
  cairo_line_to(cr, base.x - half * across.x, base.y - half * across.y);
  cairo_close_path(cr);
  cairo_fill(cr);
}

// The symbol is built from the node along `out`, taken as a unit vector, so one code serves each
// side. With size 10 the triangle's base lies 10 from the node. A pin's ground line is there too;
// a roller's wheels have radius 1.7 and move it to 13.4.
void SupportShape(cairo_t* cr, const PictureSupport& s, double size) {
  const Point across{-s.out.y, s.out.x};
  const Point base = s.node + size * s.out;
  cairo_set_line_width(cr, 1.2);
  cairo_move_to(cr, s.node.x, s.node.y);
  const Point left = base + (0.7 * size) * across, right = base + (-0.7 * size) * across;
  cairo_line_to(cr, left.x, left.y);
  cairo_line_to(cr, right.x, right.y);
  cairo_close_path(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
  // Preserving keeps the path so that the same outline can be stroked next; a plain fill would
  // clear it.
  cairo_fill_preserve(cr);
  SetInk(cr, Ink::Support);
  cairo_stroke(cr);
  Point ground = base;
  if (!s.pin) {
    // A roller: two wheels under the triangle.
    const double radius = 0.17 * size;
    for (const double side : {0.35, -0.35}) {
      const Point centre = base + radius * s.out + (side * size) * across;
      cairo_new_sub_path(cr);
      cairo_arc(cr, centre.x, centre.y, radius, 0, 2 * std::numbers::pi);
      cairo_set_source_rgb(cr, 1, 1, 1);
      cairo_fill_preserve(cr);
      SetInk(cr, Ink::Support);
      cairo_stroke(cr);
    }
    ground = base + (2 * radius) * s.out;
  }
  cairo_set_line_width(cr, 1.5);
  Line(cr, ground + size * across, ground + (-size) * across);
  cairo_stroke(cr);
  // Hatching beyond the ground.
  cairo_set_line_width(cr, 0.8);
  // With size 12 the strokes start at t = -12, -8, -4, 0, 4 and 8. Each runs from t + 4 on the
  // ground line to t, 4 further out, which gives the slant.
  for (double t = -size; t < size; t += size / 3) {
    Line(cr, ground + (t + size / 3) * across, ground + t * across + (size / 3) * s.out);
  }
  cairo_stroke(cr);
}

// Moves the origin to the centre of the label's box and turns the x axis along the box, so the
// text is placed as if level. The axis is used as given: one pointing left would turn the text
// upside down. Save and restore keep the turn from reaching later drawing.
void DrawLabel(cairo_t* cr, const PictureLabel& label) {
  cairo_save(cr);
  cairo_translate(cr, label.box.centre.x, label.box.centre.y);
  cairo_rotate(cr, std::atan2(label.box.axis.y, label.box.axis.x));
  Font(cr, label.fontSize, label.bold);
  SetInk(cr, label.ink);
  cairo_text_extents_t extents;
  cairo_text_extents(cr, label.text.c_str(), &extents);
  // Cairo places text by its baseline start. Half the advance to the left centres it along the
  // box, and 0.36 of the size downwards (3.6 for size 10) roughly centres the letters across it.
  cairo_move_to(cr, -extents.x_advance / 2, 0.36 * label.fontSize);
  cairo_show_text(cr, label.text.c_str());
  cairo_restore(cr);
}

// Entries stand in one row, each starting where the last one's measured text ends plus 24: a text
// 100 wide at x = 40 puts the next sample at 200. There is no wrapping.
void DrawLegend(cairo_t* cr, const PictureLayout& p) {
  double x = 40;
  const double y = p.legendTop + kLegendFontSize;
  for (const LegendEntry& entry : p.legend) {
    const Point a{x, y - 4}, b{x + 28, y - 4};
    switch (entry.sample) {
      case LegendEntry::Sample::Line:
        SetInk(cr, entry.ink);
        cairo_set_line_width(cr, 3);
        Line(cr, a, b);
        cairo_stroke(cr);
        break;
      case LegendEntry::Sample::Dashes: {
        const double dashes[] = {6, 4};
        SetInk(cr, entry.ink);
        cairo_set_line_width(cr, 1.2);
        cairo_set_dash(cr, dashes, 2, 0);
        Line(cr, a, b);
        cairo_stroke(cr);
        // Dashes stay set on the context, so without this reset the lines drawn later would be
        // dashed too.
        cairo_set_dash(cr, nullptr, 0, 0);
        break;
      }
      case LegendEntry::Sample::Arrow:
        ArrowShape(cr, a, b, entry.ink);
        break;
    }
    Text(cr, {x + 36, y}, kLegendFontSize, entry.text, Ink::Text);
    x += 36 + TextWidthOn(cr, entry.text, kLegendFontSize, false) + 24;
  }
  Text(cr, {40, y + 1.6 * kLegendFontSize}, kLegendFontSize - 1, p.figures, Ink::Faint);
}

void DrawTable(cairo_t* cr, const PictureLayout& p) {
  // Past this point there is at least one entry, so `rows` is at least 1 and the divisions by it
  // are defined. The layout must give at least one column as well.
  if (p.leftOut.empty()) return;
  const double size = p.tableFontSize;
  Text(cr, {40, p.tableTop + size}, size + 1,
       "Not written in the drawing for want of room:", Ink::Text, true);
  const std::size_t columns = static_cast<std::size_t>(p.tableColumns);
  // Rounded up, and filled column by column: 7 entries in 3 columns make 3 rows, so entry 3 heads
  // the second column and entry 6 the third.
  const std::size_t rows = (p.leftOut.size() + columns - 1) / columns;
  for (std::size_t k = 0; k < p.leftOut.size(); ++k) {
    const double x = 40 + static_cast<double>(k / rows) * p.tableColumnWidth;
    const double y = p.tableTop + 2.4 * size + static_cast<double>(k % rows) * 1.35 * size;
    Text(cr, {x, y}, size, p.leftOut[k], Ink::Text);
  }
}

// Later shapes cover earlier ones, so the order matters: the white ground first, then lines,
// supports over their ends, node circles over both, and arrows and labels on top.
void Draw(cairo_t* cr, const PictureLayout& p) {
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_rectangle(cr, 0, 0, p.width, p.height);
  cairo_fill(cr);
  Text(cr, {40, 32}, 17, p.title, Ink::Text, true);
  Text(cr, {40, 54}, 12, p.subtitle, Ink::Faint);

  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  for (const PictureLine& line : p.lines) {
    SetInk(cr, line.ink);
    cairo_set_line_width(cr, line.width);
    // Round caps lengthen each dash by the line's width: at width 1 the dashes show as 6 with gaps
    // of 2.5.
    if (line.dashed) {
      const double dashes[] = {5, 3.5};
      cairo_set_dash(cr, dashes, 2, 0);
    }
    Line(cr, line.a, line.b);
    cairo_stroke(cr);
    if (line.dashed) cairo_set_dash(cr, nullptr, 0, 0);
  }
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  for (const PictureSupport& support : p.supports) SupportShape(cr, support, p.supportSize);
  for (const Point& node : p.nodes) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, node.x, node.y, p.nodeRadius, 0, 2 * std::numbers::pi);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill_preserve(cr);
    SetInk(cr, Ink::Text);
    // The outline thins with small nodes so that it does not fill them: radius 2 gives 0.8, and
    // from 2.5 upwards it stays 1.
    cairo_set_line_width(cr, std::min(1.0, 0.4 * p.nodeRadius));
    cairo_stroke(cr);
  }
  for (const PictureArrow& arrow : p.arrows) ArrowShape(cr, arrow.tail, arrow.tip, arrow.ink);
  for (const PictureLabel& label : p.labels) DrawLabel(cr, label);
  DrawLegend(cr, p);
  DrawTable(cr, p);
}

// The picture scaled onto an A4 page lying down, within its margins.
void DrawOnA4(cairo_t* cr, const PictureLayout& p) {
  // The tighter side decides. A layout of 1000 x 800 gives min(0.778, 0.664) = 0.664: it fills the
  // height between the margins and is centred across the page.
  const double scale =
      std::min((kA4Long - 2 * kPageMargin) / p.width, (kA4Short - 2 * kPageMargin) / p.height);
  cairo_save(cr);
  cairo_translate(cr, (kA4Long - scale * p.width) / 2, (kA4Short - scale * p.height) / 2);
  cairo_scale(cr, scale, scale);
  Draw(cr, p);
  cairo_restore(cr);
}

// The table format's lines on A4 pages, each page headed by the title and its
// number.
void DrawTablePages(cairo_t* cr, const std::string& title, const std::string& table) {
  std::vector<std::string> lines;
  std::istringstream in(table);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // Starting at 1 keeps the division below defined for an empty table.
  std::size_t widest = 1;
  for (const std::string& line : lines) widest = std::max(widest, line.size());
  // A monospaced letter is 0.6 of its size wide: the widest line fits the page.
  const double size =
      std::min(8.5, (kA4Long - 2 * kPageMargin) / (0.602 * static_cast<double>(widest)));
  const double step = 1.25 * size;
  // The 30 is room for the page's heading. A widest line of 180 characters gives size 7.18 and 55
  // lines a page. At the upper limit of 8.5 there are 47, so this cannot become zero and the
  // division below holds.
  const auto perPage = static_cast<std::size_t>((kA4Short - 2 * kPageMargin - 30) / step);
  const std::size_t pages = (lines.size() + perPage - 1) / perPage;
  for (std::size_t page = 0; page < pages; ++page) {
    Text(cr, {kPageMargin, kPageMargin + 10}, 10, title, Ink::Text, true);
    // The picture is page 1, so the tables start at 2: 100 lines at 47 a page make three pages,
    // numbered 2 to 4 of 4.
    const std::string number =
        "page " + std::to_string(page + 2) + " of " + std::to_string(pages + 1);
    Text(cr, {kA4Long - kPageMargin - TextWidthOn(cr, number, 9, false), kPageMargin + 10}, 9,
         number, Ink::Faint);
    // Set again on each page, since the title and page number above have selected the other face
    // and other sizes.
    Font(cr, size, false, kMono);
    SetInk(cr, Ink::Text);
    for (std::size_t k = 0; k < perPage && page * perPage + k < lines.size(); ++k) {
      cairo_move_to(cr, kPageMargin, kPageMargin + 30 + static_cast<double>(k + 1) * step);
      cairo_show_text(cr, lines[page * perPage + k].c_str());
    }
    cairo_show_page(cr);
  }
}

}  // namespace

PictureLayout MeasuredLayout(const SolveReport& report, const PictureOptions& options) {
  // Nothing is drawn on this one-pixel image; it exists because cairo measures text only through a
  // context.
  const Surface scratch(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1));
  const Context cr(cairo_create(scratch.get()));
  return LayOutPicture(report, options, [&](const std::string& text, double size, bool bold) {
    return TextWidthOn(cr.get(), text, size, bold);
  });
}

std::string PictureFile(const SolveReport& report, const Diagnosis& diagnosis,
                        const PictureOptions& options, PictureFormat format, bool tables) {
  const PictureLayout layout = MeasuredLayout(report, options);
  // Declared before the surface so that it is destroyed after it: when an exception leaves this
  // function, a surface closing itself can still write here.
  std::string bytes;
  Surface surface;
  switch (format) {
    case PictureFormat::Svg:
      surface.reset(
          cairo_svg_surface_create_for_stream(Append, &bytes, layout.width, layout.height));
      break;
    case PictureFormat::Pdf:
      surface.reset(cairo_pdf_surface_create_for_stream(Append, &bytes, kA4Long, kA4Short));
      break;
    case PictureFormat::Png:
      // Tested before the sizes are cast to int and handed to cairo, so the user gets a message
      // that names the size and the formats to use instead.
      if (layout.width > kLargestImage || layout.height > kLargestImage) {
        throw std::runtime_error("at " + std::to_string(static_cast<long long>(layout.width)) +
                                 " x " + std::to_string(static_cast<long long>(layout.height)) +
                                 " points it is too large for a PNG image; draw it as SVG or PDF");
      }
      surface.reset(cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(layout.width),
                                               static_cast<int>(layout.height)));
      break;
  }
  // Cairo reports a failed creation through the surface's status, not a null pointer.
  Check(cairo_surface_status(surface.get()));
  {
    // The inner block ends the context before the surface is finished below.
    const Context cr(cairo_create(surface.get()));
    if (format == PictureFormat::Pdf) {
      DrawOnA4(cr.get(), layout);
      cairo_show_page(cr.get());
      // Only a PDF has further pages, so `tables` has no effect on the other formats.
      if (tables) {
        DrawTablePages(cr.get(), options.title, TableText(report, diagnosis, options.units));
      }
    } else {
      Draw(cr.get(), layout);
    }
    Check(cairo_status(cr.get()));
  }
  // An image surface holds only pixels; its bytes are made here, while SVG and PDF stream theirs
  // through Append.
  if (format == PictureFormat::Png) {
    Check(cairo_surface_write_to_png_stream(surface.get(), Append, &bytes));
  }
  // Finishing writes out what an SVG or PDF surface still holds, so the bytes are complete only
  // after it. The status is checked afterwards to catch errors from that last output.
  cairo_surface_finish(surface.get());
  Check(cairo_surface_status(surface.get()));
  return bytes;
}

std::string PictureTitle(const Outcome& outcome, const NamedResult& shown,
                         const std::string& title) {
  // Only an outcome with cases needs to say which result is shown, as in "Roof: case wind";
  // otherwise the title stays as it is.
  if (outcome.shape != OutcomeShape::Cases) return title;
  return title + ": " + (shown.combination ? "combination " : "case ") + shown.name;
}

}  // namespace truss
