/*
 * Checks text from font loading through shaping and line breaking to finished pixels, with Latin,
 * Arabic and mixed text. Shaping, layout and render tests share one engine that loads the build's
 * fonts on first use, while the font tests make engines of their own. Shaped glyphs are traced
 * back to the source text by their cluster, a byte offset, so order and completeness can be
 * checked without fixed glyph numbers. Rendered images are judged by where their opaque pixels lie
 * and how much alpha they add up to.
 */
#include "platform/text.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>

#include "platform/log.h"

namespace bz {
namespace {

const std::string kFontDir = BIMZEL_BUILD_DIR "/content/fonts";

// Loading happens once, on the first call. The engine is never deleted, so no destructor runs at
// exit. The result of loading is not looked at here; BuildTreeHoldsTheFonts asserts it.
TextEngine& engine() {
  static TextEngine* e = [] {
    auto* made = new TextEngine;
    made->loadFonts(kFontDir);
    return made;
  }();
  return *e;
}

TextStyle styled(float pixelSize, bool shaping = true) {
  TextStyle s;
  s.pixelSize = pixelSize;
  s.shaping = shaping;
  return s;
}

// A wrong line count is recorded as a failure, and an empty result gives an empty line instead of
// an index past the end, so the calling test can go on.
std::vector<ShapedGlyph> singleLine(const std::string& text, const TextStyle& style) {
  auto lines = engine().shapeLines(text, style);
  EXPECT_EQ(lines.size(), 1u) << text;
  return lines.empty() ? std::vector<ShapedGlyph>{} : lines[0];
}

// Glyphs drawn for the characters of `word`, found by its first occurrence in `text`.
std::vector<ShapedGlyph> glyphsOf(const std::vector<ShapedGlyph>& line, const std::string& text,
                                  const std::string& word) {
  // Offsets are in bytes, like the clusters: "World" in "Hello World" covers 6 to 10. A word that
  // is not found yields no glyphs, which the caller asserts against.
  const size_t from = text.find(word);
  std::vector<ShapedGlyph> out;
  for (const ShapedGlyph& g : line)
    if (g.cluster >= from && g.cluster < from + word.size()) out.push_back(g);
  return out;
}

// Starts out inverted, so the first inked pixel sets all four bounds. While maxX is still -1,
// there is no ink.
struct Ink {
  int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
  bool any() const { return maxX >= 0; }
};

// Alpha is the top byte of a pixel. Only values above 64 of 255 count, so faint anti-aliased edges
// do not widen the bounds.
Ink inkOf(const TextImage& image) {
  Ink ink;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      if ((image.pixels[static_cast<size_t>(y) * image.width + x] >> 24) > 64) {
        ink.minX = std::min(ink.minX, x), ink.maxX = std::max(ink.maxX, x);
        ink.minY = std::min(ink.minY, y), ink.maxY = std::max(ink.maxY, y);
      }
  return ink;
}

TEST(TextFonts, BuildTreeHoldsTheFonts) { ASSERT_TRUE(TextEngine().loadFonts(kFontDir)) << kFontDir; }

TEST(TextShaping, ArabicLettersJoinOnlyWhenShapingIsOn) {
  const std::string text = "مرحبا بالعالم";
  // Left at its defaults on purpose: styled() would set shaping itself and hide a changed default.
  TextStyle on;  // shaping must be the default
  const auto joined = singleLine(text, on);
  const auto isolated = singleLine(text, styled(on.pixelSize, false));
  // Keyed by cluster because the two lines run in opposite directions, so the same index would not
  // mean the same letter.
  std::map<uint32_t, uint32_t> isolatedByCluster;
  for (const ShapedGlyph& g : isolated) isolatedByCluster[g.cluster] = g.glyph;

  int letters = 0, changed = 0;
  for (const ShapedGlyph& g : joined) {
    if (text[g.cluster] == ' ') continue;
    ++letters;
    EXPECT_STREQ(g.face, "arabic");
    changed += isolatedByCluster.at(g.cluster) != g.glyph;
  }
  // Five letters and seven, without the space. Letters merged into one glyph would make the count
  // smaller.
  EXPECT_EQ(letters, 12);
  // Leaves room for two letters whose joined glyph is the same as the isolated one.
  EXPECT_GE(changed, 10);
}

TEST(TextShaping, ShapingOffDrawsEachCodePointsIsolatedGlyphLeftToRight) {
  const std::string text = "مرحبا";
  const auto off = singleLine(text, styled(48, false));
  ASSERT_EQ(off.size(), 5u);
  for (size_t i = 0; i < off.size(); ++i) {
    // Each of these letters takes two bytes in UTF-8, so two bytes from the cluster are exactly
    // one letter.
    const std::string letter = text.substr(off[i].cluster, 2);
    // A letter shaped alone has no neighbours to join, so even with shaping on it gives the
    // isolated glyph to compare with.
    EXPECT_EQ(off[i].glyph, singleLine(letter, styled(48)).at(0).glyph) << i;
    if (i > 0) {
      // Without shaping, glyphs follow the order of the text from left to right, the reverse of
      // how Arabic is read, and each starts where the one before it ends.
      EXPECT_GT(off[i].cluster, off[i - 1].cluster);
      EXPECT_NEAR(off[i].x, off[i - 1].x + off[i - 1].advance, 1e-3);
    }
  }
}

struct OrderCase {
  std::string text;
  std::vector<std::string> visual;  // words from left to right
};

TEST(TextShaping, WordsAndLettersComeInVisualOrder) {
  // The first letter sets the direction of the line: "قطار 3 train" starts in Arabic, so it is
  // laid out from the right and "train" ends up leftmost. In the last case the line runs left to
  // right, yet the 3 follows an Arabic word and so stands to its left.
  const std::vector<OrderCase> cases = {
      {"مرحبا", {"مرحبا"}},
      {"مرحبا بالعالم", {"بالعالم", "مرحبا"}},
      {"Hello World", {"Hello", "World"}},
      {"قطار 3 train", {"train", "3", "قطار"}},
      {"قطار 123", {"123", "قطار"}},
      {"the train قطار 3", {"the", "train", "3", "قطار"}},
  };
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(c.text);
    const auto line = singleLine(c.text, styled(48));
    float previousRight = -1e9f;
    for (const std::string& word : c.visual) {
      SCOPED_TRACE(word);
      auto glyphs = glyphsOf(line, c.text, word);
      ASSERT_FALSE(glyphs.empty());
      // Sorted by position, so the check does not depend on the order in which the shaper lists
      // its glyphs.
      std::sort(glyphs.begin(), glyphs.end(), [](auto& a, auto& b) { return a.x < b.x; });
      // Arabic letters here start with a UTF-8 byte of 0xD8 or higher, while Latin letters and
      // digits stay below 0x80.
      const bool arabic = static_cast<unsigned char>(word[0]) >= 0xD8;
      for (size_t i = 1; i < glyphs.size(); ++i) {
        if (arabic) {
          EXPECT_LT(glyphs[i].cluster, glyphs[i - 1].cluster) << "Arabic reads right to left";
        } else {
          EXPECT_GT(glyphs[i].cluster, glyphs[i - 1].cluster) << "Latin and digits read left to right";
        }
      }
      // Digits are left out, so the test does not fix which face draws them.
      if (arabic || std::isalpha(static_cast<unsigned char>(word[0]))) {
        for (const ShapedGlyph& g : glyphs) EXPECT_STREQ(g.face, arabic ? "arabic" : "latin");
      }
      // Each word must begin where the word to its left ends, with half a pixel of overlap
      // allowed.
      EXPECT_GE(glyphs.front().x, previousRight - 0.5f);
      previousRight = glyphs.back().x + glyphs.back().advance;
    }
  }
}

struct WrapCase {
  std::string text;
  // In pixels; 0 means no limit, so only line breaks in the text split it.
  int width;
  size_t minLines;
  bool atSpaces;  // every line but the last ends before a space
};

TEST(TextLayout, WrapsWithinTheWidthAndKeepsReadingOrder) {
  // The long word is wider than its box and has to be broken inside, so those cases do not ask for
  // breaks at spaces. In the last one the double line break gives an empty third line, which makes
  // four.
  const std::vector<WrapCase> cases = {
      {"Once upon a time a little red train went up the hill and down again", 300, 4, true},
      {"كان يا ما كان قطار صغير يصعد التل وينزل منه طوال اليوم", 300, 3, true},
      {"Pneumonoultramicroscopicsilicovolcanoconiosis", 200, 4, false},
      {"short words then Pneumonoultramicroscopicsilicovolcanoconiosis", 250, 4, false},
      {"one\ntwo\n\nfour", 0, 4, false},
  };
  for (const WrapCase& c : cases) {
    SCOPED_TRACE(c.text);
    const auto lines = engine().shapeLines(c.text, styled(40), c.width);
    EXPECT_GE(lines.size(), c.minLines);
    uint32_t previousLast = 0;
    std::vector<uint32_t> clusters;
    for (size_t i = 0; i < lines.size(); ++i) {
      float right = 0;
      for (const ShapedGlyph& g : lines[i]) {
        right = std::max(right, g.x + g.advance);
        clusters.push_back(g.cluster);
      }
      if (c.width > 0) {
        EXPECT_LE(right, c.width + 0.01f) << "line " << i;
      }
      // An empty line has no first or last glyph to dereference. previousLast keeps its value for
      // the next line with text.
      if (lines[i].empty()) continue;
      // Looks for the lowest and highest cluster, not the leftmost and rightmost glyph, because an
      // Arabic line begins at its right end.
      auto [first, last] = std::minmax_element(lines[i].begin(), lines[i].end(),
                                               [](auto& a, auto& b) { return a.cluster < b.cluster; });
      if (i > 0) {
        EXPECT_GT(first->cluster, previousLast) << "line " << i << " starts before the previous ends";
      }
      previousLast = last->cluster;
      if (c.atSpaces && i + 1 < lines.size()) {
        // Steps from the last drawn character over its UTF-8 continuation bytes to the next one:
        // after a two-byte letter at byte 10, that is byte 12. It must be the space at the break,
        // which therefore has no glyph on the line.
        size_t next = previousLast + 1;
        while (next < c.text.size() && (c.text[next] & 0xC0) == 0x80) ++next;
        EXPECT_EQ(c.text[next], ' ') << "line " << i << " breaks inside a word";
      }
    }
    // Nothing lost: every character but the spaces at breaks is drawn.
    for (size_t b = 0; b < c.text.size(); ++b) {
      // A cluster names the first byte of a character, so continuation bytes are skipped along
      // with spaces and line breaks.
      const auto ch = static_cast<unsigned char>(c.text[b]);
      if ((ch & 0xC0) == 0x80 || ch == ' ' || ch == '\n') continue;
      EXPECT_NE(std::find(clusters.begin(), clusters.end(), b), clusters.end()) << "byte " << b;
    }
  }
  // Measuring must wrap as shaping does: at least four lines have to be more than three times as
  // high as one.
  EXPECT_GT(engine().measure(cases[0].text, styled(40), 300).y,
            3 * engine().measure(cases[0].text, styled(40)).y);
}

TEST(TextRender, InkFollowsTheNineAlignments) {
  const int boxW = 420, boxH = 240;
  for (const std::string text : {"Hello", "مرحبا"}) {
    SCOPED_TRACE(text);
    TextStyle style = styled(40);
    const Vec2 size = engine().measure(text, style);
    // Indexes 0 to 2 are the top row, so each column's reference is stored before the lower rows
    // compare with it.
    int topInk[3] = {};
    for (int index = 0; index < 9; ++index) {
      SCOPED_TRACE(index);
      style.align = textAlignFromIndex(index);
      const TextImage image = engine().render(text, style, boxW, boxH);
      ASSERT_EQ(image.width, boxW);
      ASSERT_EQ(image.height, boxH);
      const Ink ink = inkOf(image);
      ASSERT_TRUE(ink.any());
      // The index runs row by row: 5 is column 2, row 1, at the right and halfway down.
      const int column = index % 3, row = index / 3;
      if (column == 0) {
        EXPECT_LE(ink.minX, 6);
      } else if (column == 1) {
        // The last inked pixel reaches to maxX + 1, hence the 1 in the middle of the ink.
        EXPECT_NEAR((ink.minX + ink.maxX + 1) / 2.0, boxW / 2.0, 2.0);
      } else {
        EXPECT_GE(ink.maxX, boxW - 1 - 6);
      }
      // Rows move the whole block: top flush, then by half and all of the free height.
      if (row == 0) {
        topInk[column] = ink.minY;
        EXPECT_LT(ink.minY, size.y);
      } else {
        // With a block 60 high in the 240 box, row 1 would move the ink down by 90 and row 2 by
        // 180. Comparing with the top row cancels the gap between the block's edge and its ink.
        EXPECT_NEAR(ink.minY - topInk[column], (boxH - size.y) * row / 2, 1.0);
      }
    }
  }
}

// Summed in 64 bits, since 32 would overflow at about 16.8 million solid pixels.
uint64_t totalAlpha(const TextImage& image) {
  uint64_t sum = 0;
  for (uint32_t p : image.pixels) sum += p >> 24;
  return sum;
}

TEST(TextRender, CoverageIsSmoothInTheStyleColourAndFitsTheInk) {
  TextStyle style = styled(48);
  style.color = {1, 0.5f, 0, 1};
  for (const std::string text : {"jump, jungle!", "مرحبا بالعالم", "قطار 3 train"}) {
    SCOPED_TRACE(text);
    const TextImage image = engine().render(text, style);
    const Vec2 size = engine().measure(text, style);
    EXPECT_GE(image.width, static_cast<int>(size.x));
    EXPECT_GE(image.height, static_cast<int>(size.y));
    ASSERT_EQ(image.pixels.size(), static_cast<size_t>(image.width) * image.height);
    int otherColour = 0, partial = 0, solid = 0;
    for (uint32_t p : image.pixels) {
      // Red 1, green 0.5 and blue 0 give FF, 80 and 00, with half rounded up to 128. Fully
      // transparent pixels are checked too: the colour is the same everywhere and only alpha
      // varies.
      otherColour += (p & 0xFFFFFF) != 0xFF8000u;
      const uint32_t a = p >> 24;
      partial += a > 0 && a < 255;
      solid += a == 255;
    }
    EXPECT_EQ(otherColour, 0);
    EXPECT_GT(solid, 100);
    EXPECT_GT(partial, 100) << "edges must be anti-aliased";
    // The same text centred in a roomy box: nothing of it may be missing from the fitted image.
    const TextImage roomy = engine().render(text, style, image.width + 100, image.height + 100);
    // Ink cut off at the border of the fitted image, such as an overhanging stroke, would lower
    // its sum. The two may differ by 0.2 percent.
    EXPECT_NEAR(static_cast<double>(totalAlpha(image)), static_cast<double>(totalAlpha(roomy)),
                totalAlpha(roomy) * 0.002);
  }
  // Empty text gives an image without pixels.
  EXPECT_EQ(engine().render("", style).pixels.size(), 0u);
}

struct MissingCase {
  std::vector<std::string> present;
  bool loads;
  std::string textWithInk;  // drawn with whatever face is left; empty: nothing can be drawn
};

// Loading succeeds with one font file present and fails with none. Each absent file must be named
// in the log, and a present one must not be.
TEST(TextFonts, MissingFontFilesAreLoggedAndTextStillRenders) {
  const std::vector<std::string> all = {"NotoSans-Regular.ttf", "NotoSans-Bold.ttf",
                                        "NotoSansArabic-Regular.ttf", "NotoSansArabic-Bold.ttf"};
  const std::vector<MissingCase> cases = {
      {{}, false, ""},
      {{"NotoSans-Regular.ttf"}, true, "train"},
      {{"NotoSansArabic-Regular.ttf"}, true, "قطار"},
  };
  const auto dir = std::filesystem::temp_directory_path() / ("bimzel_text_fonts_" + std::to_string(getpid()));
  for (const MissingCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.present));
    // Clears the folder so that fonts copied for the previous case do not count as present.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    for (const auto& f : c.present) std::filesystem::copy_file(kFontDir + "/" + f, dir / f);

    std::vector<std::string> logged;
    EventSink previous = setEventSink([&](const std::string& event, nlohmann::json fields) {
      if (event == "log") logged.push_back(fields["text"].get<std::string>());
    });
    TextEngine e;
    EXPECT_EQ(e.loadFonts(dir.string()), c.loads);
    // Put back at once, because the sink refers to `logged`, which ends with this pass of the
    // loop.
    setEventSink(previous);
    for (const auto& f : all) {
      const bool present = std::find(c.present.begin(), c.present.end(), f) != c.present.end();
      const bool named = std::any_of(logged.begin(), logged.end(), [&](const std::string& line) {
        return line.find(f) != std::string::npos;
      });
      EXPECT_EQ(named, !present) << f;
    }

    // Either font may be the one asked for, so in one of the two rounds the text has to come from
    // the face that is left.
    for (const char* font : {"latin", "arabic"}) {
      TextStyle style = styled(40);
      style.font = font;
      const TextImage mixed = e.render("قطار 3 train", style, 0, 0);
      EXPECT_EQ(inkOf(mixed).any(), c.loads);
      if (c.textWithInk.empty()) continue;
      EXPECT_TRUE(inkOf(e.render(c.textWithInk, style, 300, 100)).any());
      const auto lines = e.shapeLines(c.textWithInk, style);
      // Glyph 0 is the font's mark for a missing character, so ink alone would not prove that the
      // letters were found.
      for (const ShapedGlyph& g : lines.at(0)) EXPECT_NE(g.glyph, 0u) << "not a real glyph";
    }
  }
  std::filesystem::remove_all(dir);
  // An engine that never loaded fonts still returns one line, without glyphs, and an image of the
  // width asked for.
  TextEngine none;
  EXPECT_TRUE(none.shapeLines("Hello", TextStyle{}).at(0).empty());
  EXPECT_EQ(none.render("Hello", TextStyle{}, 50, 20).width, 50);
}

}  // namespace
}  // namespace bz
