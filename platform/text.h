// Text labels rasterised on the CPU: UTF-8 in, a coverage image in the label's colour out.
//
// English and Arabic, also mixed on one line: bidirectional ordering, Arabic joining, a per-run choice
// between the Latin and the Arabic face, wrapping, explicit "\n" breaks and alignment inside a box.
// The renderer turns the image into a texture and caches it; nothing here is cached but fonts and sizes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/math.h"

namespace bz {

// Where the text sits in its box. Callers number these 0..8, row by row from the upper left.
enum class TextAlign {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};

// 0..8 as numbered above; anything else is MiddleCenter.
constexpr TextAlign textAlignFromIndex(int index) {
  return index >= 0 && index <= 8 ? static_cast<TextAlign>(index) : TextAlign::MiddleCenter;
}

struct TextStyle {
  // "latin", "arabic", "latin-bold" or "arabic-bold" ("-bold" falls back to regular if not loaded).
  // Arabic letters come from the Arabic face and other letters from the Latin one; digits, spaces and
  // punctuation go with the letters around them, and text without letters uses the named family.
  // A character missing from its face is taken from any face that has it.
  std::string font = "latin";
  float pixelSize = 48;  // em size in pixels
  Color color;
  TextAlign align = TextAlign::MiddleCenter;
  float lineSpacing = 1.2f;  // baseline to baseline, in multiples of pixelSize
  // Off: code points are drawn left to right, one cmap glyph each, without joining or bidi reordering
  // (what a label looks like without the Arabic shaping component).
  bool shaping = true;
};

// ARGB8888 with straight alpha, row-major, width * height pixels. Every pixel carries the style's RGB,
// so linear filtering of the texture gives no dark fringes.
struct TextImage {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
};

// One glyph as laid out on its line, for tests and diagnostics.
struct ShapedGlyph {
  uint32_t glyph = 0;    // glyph id in `face`
  uint32_t cluster = 0;  // byte offset in the UTF-8 input of the first character the glyph shows
  float x = 0;           // origin from the line's left end, in pixels
  float advance = 0;
  const char* face = "";  // "latin", "latin-bold", "arabic" or "arabic-bold"
};

// Not thread-safe: one engine per thread that draws text.
class TextEngine {
 public:
  TextEngine();
  ~TextEngine();
  TextEngine(TextEngine&&) noexcept;
  TextEngine& operator=(TextEngine&&) noexcept;

  // Loads NotoSans-Regular.ttf ("latin"), NotoSans-Bold.ttf, NotoSansArabic-Regular.ttf ("arabic") and
  // NotoSansArabic-Bold.ttf from `directory`, replacing faces loaded before. Logs every file that is
  // missing or unreadable; text is then drawn with the faces that did load. True if at least one loaded.
  bool loadFonts(const std::string& directory);

  // Draws the text into a box of boxW x boxH pixels, aligned by style.align, and wraps lines at boxW.
  // A size of 0 fits that side to the text, with a margin for ink that overhangs the line box,
  // shared equally by both ends so the text stays centred. Empty text with no box gives a 0 x 0 image.
  TextImage render(const std::string& utf8, const TextStyle& style, int boxW = 0, int boxH = 0);

  // The glyphs of each line, in visual order, wrapped at maxWidth (0: only at "\n").
  std::vector<std::vector<ShapedGlyph>> shapeLines(const std::string& utf8, const TextStyle& style,
                                                   int maxWidth = 0);

  // Width of the widest line and height of the block of lines, without the overhang margin of render().
  Vec2 measure(const std::string& utf8, const TextStyle& style, int maxWidth = 0);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace bz
