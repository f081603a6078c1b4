/*
 * Turns UTF-8 text into positioned glyphs and, on request, into a 32-bit image. layout() splits
 * the text into paragraphs and takes each through shapeParagraph, breakLines and placeLine;
 * render() then rasterises the result, while shapeLines() and measure() stop at the layout.
 * Clusters stay in logical order until placeLine, because lines break in reading order and display
 * order depends on where they break. The faces, their size caches and one HarfBuzz buffer are
 * shared and altered even by measuring, so calls on one engine must not overlap.
 */
#include "platform/text.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SIZES_H
#include <fribidi.h>
#include <hb.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "platform/log.h"

namespace bz {
namespace {

enum Family { kLatin = 0, kArabic = 1 };

// Slot = family * 2 + bold.
struct FaceFile {
  const char* name;
  const char* file;
};
// The order must match the slot formula: bold Arabic is 1 * 2 + 1 = 3. The first string of each
// entry is also the face name that shapeLines() returns.
constexpr std::array<FaceFile, 4> kFaceFiles = {{{"latin", "NotoSans-Regular.ttf"},
                                                 {"latin-bold", "NotoSans-Bold.ttf"},
                                                 {"arabic", "NotoSansArabic-Regular.ttf"},
                                                 {"arabic-bold", "NotoSansArabic-Bold.ttf"}}};

// Past this many sizes of one face, the size cache starts again (labels animated through many sizes).
constexpr size_t kMaxSizesPerFace = 24;

// Plain pointers without a destructor: sized() and unloadFonts() release them by hand, and a copy
// refers to the same objects.
struct SizedFont {
  FT_Size ft = nullptr;
  hb_font_t* hb = nullptr;
  float ascent = 0, descent = 0;  // pixels, both positive
};

struct Face {
  // Must not be resized or freed while ft or hb exists, since neither has a copy of its own.
  std::vector<unsigned char> data;  // FreeType and HarfBuzz both read from this buffer
  FT_Face ft = nullptr;
  hb_face_t* hb = nullptr;
  std::map<int, SizedFont> sizes;  // by em size in 26.6 pixels

  bool loaded() const { return ft != nullptr; }
  // Index 0 is the font's missing-glyph entry, so it counts as not having the character.
  bool hasGlyph(uint32_t c) const { return ft && FT_Get_Char_Index(ft, c) != 0; }
};

struct Glyph {
  int face;
  uint32_t id;
  float dx, dy, advance;  // offset from the pen (dy upwards) and advance, in pixels
};

// The smallest unit that is never split by wrapping or reordering: a HarfBuzz cluster, or one code
// point when shaping is off. Glyphs of a cluster are kept in the order they are drawn, left to right.
struct Cluster {
  // end is exclusive. Both are relative to the paragraph; adding Paragraph::offset gives the index
  // in the whole text.
  int start, end;  // code points of the paragraph
  int level;
  float advance;
  int firstGlyph, glyphCount;
  bool space;
};

struct Paragraph {
  int offset = 0;                 // of its first code point in the whole text
  std::vector<Cluster> clusters;  // logical order
  std::vector<Glyph> glyphs;
};

struct PlacedGlyph {
  int face;
  uint32_t id;
  float x, y;  // from the line's left end and baseline, y upwards
  float advance;
  uint32_t cluster;  // byte offset in the input
};

struct Line {
  std::vector<PlacedGlyph> glyphs;
  float width = 0;
};

struct Layout {
  std::vector<Line> lines;
  float width = 0, ascent = 0, descent = 0, pitch = 0;
  // The pitch is the distance between baselines, so it counts once less than the lines: with
  // ascent 20, descent 5, pitch 24 and three lines the height is 20 + 5 + 48 = 73.
  float height() const { return lines.empty() ? 0 : ascent + descent + pitch * (lines.size() - 1); }
};

struct ResolvedStyle {
  Family family = kLatin;
  bool bold = false;
  int size26 = 0;  // em size in 26.6 pixels
  bool shaping = true;
};

bool isBreakSpace(uint32_t c) {
  // U+2007 is left out of the range because it is a no-break space; U+00A0 is absent for the same
  // reason. U+200B has no width but allows a break.
  return c == ' ' || c == 0x1680 || (c >= 0x2000 && c <= 0x200B && c != 0x2007) || c == 0x205F || c == 0x3000;
}

bool isParagraphBreak(uint32_t c) { return c == '\n' || c == '\r' || c == 0x2028 || c == 0x2029; }

// Invalid bytes become U+FFFD, one per byte.
void decodeUtf8(const std::string& s, std::vector<uint32_t>& cps, std::vector<uint32_t>& byteOffsets) {
  // Smallest code point that needs each length. Longer encodings of smaller values are refused: C0
  // 80 decodes to 0, below 0x80, and yields two U+FFFD.
  static constexpr uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  const size_t n = s.size();
  size_t i = 0;
  while (i < n) {
    const auto c = static_cast<unsigned char>(s[i]);
    uint32_t cp;
    int len;
    if (c < 0x80) {
      cp = c, len = 1;
    } else if ((c >> 5) == 0x6) {
      cp = c & 0x1F, len = 2;
    } else if ((c >> 4) == 0xE) {
      cp = c & 0x0F, len = 3;
    } else if ((c >> 3) == 0x1E) {
      cp = c & 0x07, len = 4;
    } else {
      cp = 0xFFFD, len = 0;
    }
    // The length is checked before the following bytes are read, so a sequence cut off at the end
    // of the string is invalid rather than read past it.
    bool ok = len > 0 && i + len <= n;
    for (int k = 1; ok && k < len; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + k]);
      ok = (cc & 0xC0) == 0x80;
      // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes (3 << 6) | 0x29 =
      // 0xE9.
      cp = (cp << 6) | (cc & 0x3F);
    }
    ok = ok && cp >= kMin[len] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    // Kept parallel to cps, so placeLine can map a code point index back to its input byte.
    byteOffsets.push_back(static_cast<uint32_t>(i));
    cps.push_back(ok ? (cp == '\t' ? ' ' : cp) : 0xFFFD);
    i += ok ? len : 1;
  }
}

// Coverage of one glyph, row by row from the top without padding, 0 to 255 per pixel. The position
// may lie partly outside the box; render() pads or clips.
struct GlyphBitmap {
  int x, y, w, h;  // top-left in the layout box
  std::vector<uint8_t> coverage;
};

}  // namespace

struct TextEngine::Impl {
  FT_Library library = nullptr;
  hb_buffer_t* buffer = nullptr;
  std::array<Face, 4> faces;
  std::set<std::string> warnedFamilies;

  Impl() {
    if (FT_Init_FreeType(&library) != 0) {
      library = nullptr;
      // With no library loadFonts() loads nothing, so faceFor() returns -1 and layouts hold no
      // glyphs.
      log("text: FreeType failed to initialise; no text will be drawn");
    }
    buffer = hb_buffer_create();
  }

  ~Impl() {
    // Faces go before the library, because FT_Done_FreeType would destroy them and leave the
    // stored pointers dangling.
    unloadFonts();
    hb_buffer_destroy(buffer);
    if (library) FT_Done_FreeType(library);
  }

  void unloadFonts() {
    for (Face& f : faces) {
      for (auto& [key, sized] : f.sizes) hb_font_destroy(sized.hb);  // FT_Done_Face frees the FT_Sizes
      f.sizes.clear();
      if (f.hb) hb_face_destroy(f.hb);
      if (f.ft) FT_Done_Face(f.ft);
      // Frees the font data last, after the HarfBuzz and FreeType objects that read from it.
      f = Face{};
    }
  }

  // Replaces whatever was loaded before, and succeeds if at least one of the files could be used.
  bool loadFonts(const std::string& directory) {
    unloadFonts();
    if (!library) return false;
    int count = 0;
    for (size_t slot = 0; slot < faces.size(); ++slot) {
      const std::string path = directory + "/" + kFaceFiles[slot].file;
      Face& face = faces[slot];
      std::ifstream in(path, std::ios::binary);
      if (!in) {
        log("text: font file " + path + " is missing; " + kFaceFiles[slot].name +
            " text falls back to another face");
        continue;
      }
      face.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      if (FT_New_Memory_Face(library, face.data.data(), static_cast<FT_Long>(face.data.size()), 0,
                             &face.ft) != 0) {
        face.ft = nullptr;
        face.data.clear();
        log("text: font file " + path + " is not a font FreeType can read; " + kFaceFiles[slot].name +
            " text falls back to another face");
        continue;
      }
      hb_blob_t* blob =
          hb_blob_create(reinterpret_cast<const char*>(face.data.data()),
                         static_cast<unsigned>(face.data.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
      face.hb = hb_face_create(blob, 0);
      // The face holds its own reference to the blob, so this gives up just the local one. The
      // blob points into face.data and does not own it.
      hb_blob_destroy(blob);
      ++count;
    }
    return count > 0;
  }

  // Null when the size cannot be set up; the face's FT_Size is left active for drawing.
  SizedFont* sized(int slot, int size26) {
    Face& face = faces[slot];
    auto it = face.sizes.find(size26);
    if (it != face.sizes.end()) {
      // Needed on a cache hit too, since another size of this face may have been activated in the
      // meantime.
      FT_Activate_Size(it->second.ft);
      return &it->second;
    }
    if (face.sizes.size() >= kMaxSizesPerFace) {
      for (auto& [key, s] : face.sizes) {
        hb_font_destroy(s.hb);
        FT_Done_Size(s.ft);
      }
      face.sizes.clear();
    }
    SizedFont s;
    if (FT_New_Size(face.ft, &s.ft) != 0) return nullptr;
    FT_Activate_Size(s.ft);
    // This sets the active size, which is why the new one is activated first. At 72 dpi a point
    // equals a pixel, so size26 is the em size in 1/64 pixel.
    if (FT_Set_Char_Size(face.ft, 0, size26, 72, 72) != 0) {
      FT_Done_Size(s.ft);
      return nullptr;
    }
    // HarfBuzz's own OpenType functions: unhinted advances at exactly this em size, in 26.6.
    s.hb = hb_font_create(face.hb);
    // With the scale equal to the em size in 1/64 pixel, dividing results by 64 gives pixels: at
    // 24 px the scale is 1536, and an advance of 768 means 12 px.
    hb_font_set_scale(s.hb, size26, size26);
    hb_font_extents_t ext{};
    hb_font_get_h_extents(s.hb, &ext);
    s.ascent = ext.ascender / 64.0f;
    // The descender is negative below the baseline; the sign is flipped so heights can be added
    // up.
    s.descent = -ext.descender / 64.0f;
    return &face.sizes.emplace(size26, s).first->second;
  }

  ResolvedStyle resolve(const TextStyle& style) {
    ResolvedStyle r;
    std::string name = style.font;
    const std::string boldSuffix = "-bold";
    // The name must be longer than the suffix, so "-bold" alone counts as an unknown font and not
    // as an empty family.
    if (name.size() > boldSuffix.size() && name.ends_with(boldSuffix)) {
      r.bold = true;
      name.resize(name.size() - boldSuffix.size());
    }
    if (name == "arabic") {
      // insert() reports true just the first time, so each unknown name is logged once.
      r.family = kArabic;
    } else if (name != "latin" && warnedFamilies.insert(style.font).second) {
      log("text: unknown font \"" + style.font + "\", using latin");
    }
    // 16.5 px becomes 1056. Negative sizes become 0, for which layout() returns no lines.
    r.size26 = static_cast<int>(std::lround(std::clamp(style.pixelSize, 0.0f, 4096.0f) * 64));
    r.shaping = style.shaping;
    return r;
  }

  int faceFor(Family family, bool bold) const {
    const int regular = family * 2;
    // A missing bold face falls back to the regular one of its family, but a missing regular face
    // does not fall back to bold here; pickFace tries that in its last pass.
    if (bold && faces[regular + 1].loaded()) return regular + 1;
    return faces[regular].loaded() ? regular : -1;
  }

  // The face of the character's script, then the other script's face, then any face with the glyph.
  int pickFace(uint32_t c, Family family, bool bold) const {
    const int preferred = faceFor(family, bold);
    const int other = faceFor(family == kLatin ? kArabic : kLatin, bold);
    for (int f : {preferred, other})
      if (f >= 0 && faces[f].hasGlyph(c)) return f;
    for (int f = 0; f < static_cast<int>(faces.size()); ++f)
      if (faces[f].hasGlyph(c)) return f;
    // No face has the character, so a usable face is returned to draw its missing-glyph shape. The
    // result is -1 if neither family offers one.
    return preferred >= 0 ? preferred : other;
  }

  // Characters without a script of their own (spaces, digits, punctuation) take the script of the
  // letters before them, or after them at the start; marks and joiners stay with their base.
  std::vector<hb_script_t> resolveScripts(const uint32_t* text, int len) const {
    hb_unicode_funcs_t* ufuncs = hb_unicode_funcs_get_default();
    std::vector<hb_script_t> scripts(len);
    hb_script_t last = HB_SCRIPT_COMMON;
    int firstStrong = -1;
    for (int i = 0; i < len; ++i) {
      const hb_script_t s = hb_unicode_script(ufuncs, text[i]);
      if (s != HB_SCRIPT_COMMON && s != HB_SCRIPT_INHERITED && s != HB_SCRIPT_UNKNOWN) {
        last = s;
        if (firstStrong < 0) firstStrong = i;
      }
      scripts[i] = last;
    }
    // In "12 ab" the first three characters were still common when passed, and take Latin from
    // index 3. Without a single letter all stay common, and chooseFaces goes by the style's
    // family.
    if (firstStrong > 0) std::fill(scripts.begin(), scripts.begin() + firstStrong, scripts[firstStrong]);
    return scripts;
  }

  std::vector<int> chooseFaces(const uint32_t* text, int len, const std::vector<hb_script_t>& scripts,
                               const ResolvedStyle& st) const {
    hb_unicode_funcs_t* ufuncs = hb_unicode_funcs_get_default();
    std::vector<int> result(len);
    for (int i = 0; i < len; ++i) {
      if (i > 0 && hb_unicode_script(ufuncs, text[i]) == HB_SCRIPT_INHERITED) {
        // A mark in a different face from its base would fall into another run and could not be
        // positioned on it.
        result[i] = result[i - 1];
        continue;
      }
      // Other scripts, such as Greek or Cyrillic, try the Latin face first; pickFace looks further
      // if the glyph is missing.
      const Family family = scripts[i] == HB_SCRIPT_ARABIC   ? kArabic
                            : scripts[i] == HB_SCRIPT_COMMON ? st.family
                                                             : kLatin;
      result[i] = pickFace(text[i], family, st.bold);
    }
    return result;
  }

  // Call it after the cluster's glyphs have been appended: the count is whatever was added since
  // firstGlyph. A cluster is a space if all its code points are break spaces.
  void addCluster(Paragraph& p, const uint32_t* text, int start, int end, int level, float advance,
                  int firstGlyph) {
    bool space = true;
    for (int i = start; i < end; ++i) space = space && isBreakSpace(text[i]);
    p.clusters.push_back(
        {start, end, level, advance, firstGlyph, static_cast<int>(p.glyphs.size()) - firstGlyph, space});
  }

  void shapeUnshaped(const uint32_t* text, int len, const std::vector<int>& faceOf, int size26,
                     Paragraph& p) {
    // Each code point becomes its own cluster at level 0, so the text runs left to right without
    // joining. One that has no usable font still gets an empty cluster, so the clusters cover the
    // whole paragraph.
    for (int i = 0; i < len; ++i) {
      const int first = static_cast<int>(p.glyphs.size());
      float advance = 0;
      if (faceOf[i] >= 0) {
        if (SizedFont* font = sized(faceOf[i], size26)) {
          const uint32_t id = FT_Get_Char_Index(faces[faceOf[i]].ft, text[i]);
          advance = hb_font_get_glyph_h_advance(font->hb, id) / 64.0f;
          p.glyphs.push_back({faceOf[i], id, 0, 0, advance});
        }
      }
      addCluster(p, text, i, i + 1, 0, advance, first);
    }
  }

  // One run: same bidi level, face and script. The whole paragraph is HarfBuzz's context, so letters
  // join across run boundaries.
  void shapeRun(const uint32_t* text, int len, int start, int end, int level, int face, hb_script_t script,
                int size26, Paragraph& p) {
    SizedFont* font = face >= 0 ? sized(face, size26) : nullptr;
    if (!font) {
      for (int i = start; i < end; ++i)
        addCluster(p, text, i, i + 1, level, 0, static_cast<int>(p.glyphs.size()));
      return;
    }
    hb_buffer_clear_contents(buffer);
    // Cluster values come back as indexes into text, not into the run, which is why they can serve
    // directly as Cluster::start.
    hb_buffer_add_utf32(buffer, text, len, start, end - start);
    hb_buffer_set_direction(buffer, (level & 1) ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    if (script != HB_SCRIPT_COMMON) hb_buffer_set_script(buffer, script);
    // Fills in just the properties that are still unset, such as the language, and the script when
    // it was left common.
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(font->hb, buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);

    // Glyphs come in visual order; group them by cluster, then put the groups in logical order.
    struct Group {
      int cluster;
      unsigned first, count;
    };
    std::vector<Group> groups;
    for (unsigned g = 0; g < count; ++g) {
      const int c = static_cast<int>(info[g].cluster);
      if (groups.empty() || groups.back().cluster != c)
        groups.push_back({c, g, 1});
      else
        ++groups.back().count;
    }
    // A right-to-left run comes back with its last cluster first. Reversing whole groups restores
    // logical order without touching the glyph order inside a group.
    if (level & 1) std::reverse(groups.begin(), groups.end());
    for (size_t k = 0; k < groups.size(); ++k) {
      const int first = static_cast<int>(p.glyphs.size());
      float advance = 0;
      for (unsigned g = groups[k].first; g < groups[k].first + groups[k].count; ++g) {
        const float adv = pos[g].x_advance / 64.0f;
        // After shaping, the codepoint field holds a glyph index of the font and no longer a
        // character.
        p.glyphs.push_back({face, info[g].codepoint, pos[g].x_offset / 64.0f, pos[g].y_offset / 64.0f, adv});
        advance += adv;
      }
      // A cluster reaches to the start of the next one: clusters 0 and 2 in a run ending at 3
      // cover 0 to 2 and 2 to 3, the first holding two characters, as in a ligature.
      const int clusterEnd = k + 1 < groups.size() ? groups[k + 1].cluster : end;
      addCluster(p, text, groups[k].cluster, clusterEnd, level, advance, first);
    }
  }

  Paragraph shapeParagraph(const uint32_t* text, int len, const ResolvedStyle& st) {
    Paragraph p;
    if (len == 0) return p;
    const std::vector<hb_script_t> scripts = resolveScripts(text, len);
    const std::vector<int> faceOf = chooseFaces(text, len, scripts, st);
    if (!st.shaping) {
      shapeUnshaped(text, len, faceOf, st.size26, p);
      return p;
    }

    std::vector<FriBidiCharType> types(len);
    std::vector<FriBidiBracketType> brackets(len);
    std::vector<FriBidiLevel> levels(len, 0);
    fribidi_get_bidi_types(text, len, types.data());
    fribidi_get_bracket_types(text, len, types.data(), brackets.data());
    // Lets the first strong character decide the paragraph's direction, with left to right if
    // there is none.
    FriBidiParType base = FRIBIDI_PAR_ON;
    if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), len, &base, levels.data()) == 0)
      std::fill(levels.begin(), levels.end(), 0);

    int runStart = 0;
    // Goes one step past the last character so that the final run is closed too; the i < len test
    // keeps that step from reading beyond the arrays.
    for (int i = 1; i <= len; ++i) {
      if (i < len && levels[i] == levels[runStart] && faceOf[i] == faceOf[runStart] &&
          scripts[i] == scripts[runStart])
        continue;
      shapeRun(text, len, runStart, i, levels[runStart], faceOf[runStart], scripts[runStart], st.size26, p);
      runStart = i;
    }
    return p;
  }

  // Greedy: break after the last space that fits; a word longer than the line breaks between clusters.
  // Spaces at a break hang past the line's end and are dropped.
  static std::vector<std::pair<int, int>> breakLines(const Paragraph& p, float maxWidth) {
    std::vector<std::pair<int, int>> lines;
    const int n = static_cast<int>(p.clusters.size());
    int i = 0;
    // Runs at least once, so an empty paragraph still gives one blank line.
    do {
      const int start = i;
      float width = 0;
      int lastBreak = -1;
      bool seenInk = false;
      int j = i;
      for (; j < n; ++j) {
        const Cluster& c = p.clusters[j];
        if (c.space) {
          // Spaces before the first visible cluster are no break point, or an indent before a long
          // word would become a line of its own.
          if (seenInk) lastBreak = j + 1;
          width += c.advance;
          continue;
        }
        // Requiring earlier ink lets the first visible cluster in even if it is too wide, so each
        // line makes progress. A maxWidth of 0 turns wrapping off, and the small tolerance absorbs
        // rounding in the summed floats.
        if (maxWidth > 0 && seenInk && width + c.advance > maxWidth + 1e-3f) break;
        width += c.advance;
        seenInk = true;
      }
      // For "ab cd" with letters 10 wide, a space of 5 and a limit of 30, c would reach 35, so j
      // is 3 and lastBreak is 3. The line shows clusters 0 and 1, and the next starts at c.
      const int end = j < n && lastBreak >= 0 ? lastBreak : j;
      int visibleEnd = end;
      while (visibleEnd > start && p.clusters[visibleEnd - 1].space) --visibleEnd;
      lines.emplace_back(start, visibleEnd);
      i = end;
    } while (i < n);
    return lines;
  }

  // Rule L2 on clusters; HarfBuzz already gave each cluster's glyphs in drawing order. Trailing
  // whitespace, which L1 would move, was dropped by breakLines.
  static Line placeLine(const Paragraph& p, int first, int last, const std::vector<uint32_t>& byteOffsets) {
    Line line;
    std::vector<int> order;
    std::vector<int> levels;
    // The large start value keeps the reversal loop from running when the line has no odd level,
    // as in plain left-to-right text.
    int maxLevel = 0, minOddLevel = 1000;
    for (int k = first; k < last; ++k) {
      order.push_back(k);
      const int level = p.clusters[k].level;
      levels.push_back(level);
      maxLevel = std::max(maxLevel, level);
      if (level & 1) minOddLevel = std::min(minOddLevel, level);
    }
    // From the highest level down to the lowest odd one, each stretch at or above the level is
    // reversed, and the levels move along with it. Levels 0 1 1 0 put the clusters in the order 0
    // 2 1 3.
    for (int level = maxLevel; level >= minOddLevel; --level) {
      for (size_t a = 0; a < order.size();) {
        if (levels[a] < level) {
          ++a;
          continue;
        }
        size_t b = a;
        while (b < order.size() && levels[b] >= level) ++b;
        std::reverse(order.begin() + a, order.begin() + b);
        std::reverse(levels.begin() + a, levels.begin() + b);
        a = b;
      }
    }
    float pen = 0;
    for (int k : order) {
      const Cluster& c = p.clusters[k];
      const uint32_t cluster = byteOffsets[p.offset + c.start];
      for (int g = c.firstGlyph; g < c.firstGlyph + c.glyphCount; ++g) {
        const Glyph& glyph = p.glyphs[g];
        // The offset shifts this glyph's drawing position alone; the pen moves on by the advance,
        // so a mark does not push its neighbours.
        line.glyphs.push_back({glyph.face, glyph.id, pen + glyph.dx, glyph.dy, glyph.advance, cluster});
        pen += glyph.advance;
      }
    }
    line.width = pen;
    return line;
  }

  Layout layout(const std::string& utf8, const TextStyle& style, int maxWidth) {
    Layout out;
    const ResolvedStyle st = resolve(style);
    if (utf8.empty() || st.size26 <= 0) return out;
    std::vector<uint32_t> text, byteOffsets;
    decodeUtf8(utf8, text, byteOffsets);

    std::set<int> facesUsed;
    const int n = static_cast<int>(text.size());
    // start may equal n, so text ending in a line break gets a last blank line: "a" followed by a
    // newline gives two lines.
    for (int start = 0; start <= n;) {
      int end = start;
      while (end < n && !isParagraphBreak(text[end])) ++end;
      Paragraph p = shapeParagraph(text.data() + start, end - start, st);
      p.offset = start;
      for (const Glyph& g : p.glyphs) facesUsed.insert(g.face);
      for (auto [first, last] : breakLines(p, static_cast<float>(maxWidth))) {
        out.lines.push_back(placeLine(p, first, last, byteOffsets));
        out.width = std::max(out.width, out.lines.back().width);
      }
      if (end >= n) break;
      // A carriage return followed by a newline counts as one break.
      start = end + (text[end] == '\r' && end + 1 < n && text[end + 1] == '\n' ? 2 : 1);
    }

    // Text made of blank lines has no glyphs to take metrics from; the style's own face supplies
    // them so the lines still have height.
    if (facesUsed.empty()) {
      const int primary = faceFor(st.family, st.bold);
      if (primary >= 0) facesUsed.insert(primary);
    }
    for (int f : facesUsed) {
      if (SizedFont* font = sized(f, st.size26)) {
        // The largest values over all faces used apply to the whole text, so lines with mixed
        // scripts keep an even pitch.
        out.ascent = std::max(out.ascent, font->ascent);
        out.descent = std::max(out.descent, font->descent);
      }
    }
    // A multiple of the em size: spacing 1.2 at 20 px gives 24 px. Negative spacing counts as 0.
    out.pitch = std::max(0.0f, style.lineSpacing) * st.size26 / 64.0f;
    return out;
  }

  // Unhinted outlines moved by the pen's fraction of a pixel, so spacing matches HarfBuzz's advances.
  bool rasterise(int face, uint32_t id, int size26, float x, float y, GlyphBitmap& out) {
    // Makes the size active for FT_Load_Glyph, and creates it again if the cache was emptied since
    // the layout.
    if (!sized(face, size26)) return false;
    FT_Face ft = faces[face].ft;
    if (FT_Load_Glyph(ft, id, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return false;
    FT_GlyphSlot slot = ft->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return false;
    // The whole pixels go into the bitmap position and the rest into the outline. y grows
    // downwards here but upwards in FreeType, hence the minus: y = 20.25 gives iy = 20 and shifts
    // the outline by -16/64.
    const float ix = std::floor(x), iy = std::floor(y);
    FT_Outline_Translate(&slot->outline, static_cast<FT_Pos>(std::lround((x - ix) * 64)),
                         -static_cast<FT_Pos>(std::lround((y - iy) * 64)));
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return false;
    const FT_Bitmap& bm = slot->bitmap;
    // Glyphs without ink, such as a space, end here, and render() skips them.
    if (bm.pixel_mode != FT_PIXEL_MODE_GRAY || bm.width == 0 || bm.rows == 0) return false;
    out.x = static_cast<int>(ix) + slot->bitmap_left;
    out.y = static_cast<int>(iy) - slot->bitmap_top;
    out.w = static_cast<int>(bm.width);
    out.h = static_cast<int>(bm.rows);
    out.coverage.resize(static_cast<size_t>(out.w) * out.h);
    for (int row = 0; row < out.h; ++row) {
      // A negative pitch means the rows are stored from the bottom up. Copying row by row also
      // drops padding at the row ends.
      const unsigned char* src =
          bm.pitch >= 0 ? bm.buffer + row * bm.pitch : bm.buffer + (out.h - 1 - row) * -bm.pitch;
      std::copy(src, src + out.w, out.coverage.begin() + static_cast<size_t>(row) * out.w);
    }
    return true;
  }

  TextImage render(const std::string& utf8, const TextStyle& style, int boxW, int boxH) {
    const Layout lay = layout(utf8, style, std::max(boxW, 0));
    const int size26 = resolve(style).size26;
    // A box side of 0 or less means that the image takes its size from the text in that direction.
    const int contentW = boxW > 0 ? boxW : static_cast<int>(std::ceil(lay.width));
    const int contentH = boxH > 0 ? boxH : static_cast<int>(std::ceil(lay.height()));
    // The alignment value counts a 3 by 3 grid row by row: 5 gives column 2 and row 1, right and
    // middle. The column or row times half the free space is the offset used below.
    const int column = static_cast<int>(style.align) % 3, row = static_cast<int>(style.align) / 3;
    const float top = (contentH - lay.height()) * 0.5f * row;

    std::vector<GlyphBitmap> bitmaps;
    int inkMinX = 0, inkMinY = 0, inkMaxX = contentW, inkMaxY = contentH;
    for (size_t i = 0; i < lay.lines.size(); ++i) {
      const Line& line = lay.lines[i];
      const float left = (contentW - line.width) * 0.5f * column;
      // Whole-pixel baselines give the lines the same vertical sharpness; horizontally the
      // fraction is kept for rasterise().
      const float baseline = std::round(top + lay.ascent + lay.pitch * i);
      for (const PlacedGlyph& g : line.glyphs) {
        GlyphBitmap bm;
        if (!rasterise(g.face, g.id, size26, left + g.x, baseline - g.y, bm)) continue;
        inkMinX = std::min(inkMinX, bm.x);
        inkMinY = std::min(inkMinY, bm.y);
        inkMaxX = std::max(inkMaxX, bm.x + bm.w);
        inkMaxY = std::max(inkMaxY, bm.y + bm.h);
        bitmaps.push_back(std::move(bm));
      }
    }
    // Ink can reach past the summed advances. The larger overhang is added on both sides so the
    // text stays centred: ink from -2 to 101 in a width of 100 pads by 2 and gives 104. A fixed
    // box is not padded, and overhanging ink is clipped.
    const int padX = boxW > 0 ? 0 : std::max(-inkMinX, inkMaxX - contentW);
    const int padY = boxH > 0 ? 0 : std::max(-inkMinY, inkMaxY - contentH);
    TextImage image;
    if (contentW <= 0 || contentH <= 0) return image;
    image.width = contentW + 2 * padX;
    image.height = contentH + 2 * padY;

    std::vector<uint8_t> coverage(static_cast<size_t>(image.width) * image.height, 0);
    for (const GlyphBitmap& bm : bitmaps) {
      const int x0 = bm.x + padX, y0 = bm.y + padY;
      // Starting at -y0 skips the rows above the image, and the second test stops at its lower
      // edge; the x loop does the same for columns.
      for (int y = std::max(0, -y0); y < bm.h && y0 + y < image.height; ++y) {
        uint8_t* dst = coverage.data() + static_cast<size_t>(y0 + y) * image.width;
        const uint8_t* src = bm.coverage.data() + static_cast<size_t>(y) * bm.w;
        for (int x = std::max(0, -x0); x < bm.w && x0 + x < image.width; ++x) {
          // Union of coverages: joined Arabic letters abut, and max() would leave a faint seam.
          const int a = dst[x0 + x], b = src[x];
          // Two half-covered pixels of 128 give 256 - 64 = 192, where max() would stay at 128.
          dst[x0 + x] = static_cast<uint8_t>(a + b - (a * b + 127) / 255);
        }
      }
    }
    // The colour is not multiplied by alpha, and fully transparent pixels carry it too; coverage
    // affects just the top byte.
    const uint32_t rgb = (uint32_t{colorByte(style.color.r)} << 16) |
                         (uint32_t{colorByte(style.color.g)} << 8) | colorByte(style.color.b);
    const int alpha = colorByte(style.color.a);
    image.pixels.resize(coverage.size());
    for (size_t i = 0; i < coverage.size(); ++i)
      image.pixels[i] = (static_cast<uint32_t>((coverage[i] * alpha + 127) / 255) << 24) | rgb;
    return image;
  }
};

TextEngine::TextEngine() : impl_(std::make_unique<Impl>()) {}
TextEngine::~TextEngine() = default;
// Moving leaves the source without an Impl, so it may then only be destroyed or assigned to.
TextEngine::TextEngine(TextEngine&&) noexcept = default;
TextEngine& TextEngine::operator=(TextEngine&&) noexcept = default;

bool TextEngine::loadFonts(const std::string& directory) { return impl_->loadFonts(directory); }

TextImage TextEngine::render(const std::string& utf8, const TextStyle& style, int boxW, int boxH) {
  return impl_->render(utf8, style, boxW, boxH);
}

std::vector<std::vector<ShapedGlyph>> TextEngine::shapeLines(const std::string& utf8, const TextStyle& style,
                                                             int maxWidth) {
  std::vector<std::vector<ShapedGlyph>> result;
  // Blank lines yield empty entries, so indexes match the laid-out lines. Glyphs come in display
  // order from the left, and a negative width turns wrapping off like 0.
  for (const Line& line : impl_->layout(utf8, style, std::max(maxWidth, 0)).lines) {
    auto& out = result.emplace_back();
    for (const PlacedGlyph& g : line.glyphs)
      out.push_back({g.id, g.cluster, g.x, g.advance, kFaceFiles[g.face].name});
  }
  return result;
}

Vec2 TextEngine::measure(const std::string& utf8, const TextStyle& style, int maxWidth) {
  const Layout lay = impl_->layout(utf8, style, std::max(maxWidth, 0));
  // The width is that of the widest line by its advances, without spaces dropped at line ends. It
  // is not rounded and leaves out the padding render() may add for overhanging ink.
  return {lay.width, lay.height()};
}

}  // namespace bz
