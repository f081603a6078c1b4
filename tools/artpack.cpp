// artpack: the art pipeline's host tool.
//
//   artpack render IN.svg OUT.img          render one drawing to an intermediate image
//   artpack pack OUTDIR EMOJI_FONT EMOJI_LIST IMG...
//                                          render the emoji list and pack everything into
//                                          OUTDIR/atlasN.png + OUTDIR/atlas.json
//   artpack sheet OUT.png COLUMNS IMG...   contact sheet of intermediate images (for review)
//   artpack intro OUT.webm INDEX.json BG.svg LOGO.svg STAR.svg SPARKLE.svg CLOUD.svg
//                                          draw the intro frames and encode them with ffmpeg
//
// An SVG's intrinsic size is its size at 100 px per world unit (1080p). A root attribute
// data-ppu="50" renders it at half that resolution; the atlas records the ppu so the sprite keeps
// its world size. Intermediate images (.img) are straight-alpha RGBA with a small header.
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <librsvg/rsvg.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Throws for main to catch and print. Being marked as not returning, it can end a branch without a
// return after it.
[[noreturn]] void fail(const std::string& msg) { throw std::runtime_error(msg); }

// Holds one picture between the steps of the tool. px must be sized to w * h * 4 bytes before at()
// is used, since at() does not check its arguments. ppu travels with the pixels from the drawing
// to the atlas.
struct Image {
  int w = 0, h = 0;
  int ppu = 100;
  std::vector<uint8_t> px;  // straight-alpha RGBA, row-major
  // The cast makes the whole product size_t, so it cannot overflow an int. In an image 10 wide,
  // pixel (3, 2) starts at byte (2 * 10 + 3) * 4 = 92.
  uint8_t* at(int x, int y) { return &px[(static_cast<size_t>(y) * w + x) * 4]; }
  const uint8_t* at(int x, int y) const { return &px[(static_cast<size_t>(y) * w + x) * 4]; }
};

// ---------------------------------------------------------------- intermediate image files
constexpr char kMagic[8] = {'B', 'Z', 'I', 'M', 'G', '1', '\n', '\0'};

// Writes under a temporary name and renames at the end, so a write that fails halfway leaves no
// partial file under the final name.
void write_img(const fs::path& path, const Image& img) {
  fs::path tmp = path;
  tmp += ".tmp";
  std::ofstream out(tmp, std::ios::binary);
  if (!out) fail("cannot write " + tmp.string());
  // Width, height and ppu follow the 8 magic bytes as 32-bit words in the host's byte order, so
  // pixels start at byte 20. read_img expects exactly this layout.
  uint32_t head[3] = {static_cast<uint32_t>(img.w), static_cast<uint32_t>(img.h), static_cast<uint32_t>(img.ppu)};
  out.write(kMagic, 8);
  out.write(reinterpret_cast<const char*>(head), sizeof head);
  out.write(reinterpret_cast<const char*>(img.px.data()), static_cast<std::streamsize>(img.px.size()));
  out.close();
  // Checked after close(), because closing flushes the buffer and an error may only show then.
  if (!out) fail("short write " + tmp.string());
  fs::rename(tmp, path);
}

Image read_img(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) fail("cannot read " + path.string());
  char magic[8];
  uint32_t head[3];
  in.read(magic, 8);
  in.read(reinterpret_cast<char*>(head), sizeof head);
  // A file too short for the header ends up here as well, since the failed read leaves the stream
  // in a bad state.
  if (!in || std::memcmp(magic, kMagic, 8) != 0) fail(path.string() + ": not an artpack image");
  Image img;
  img.w = static_cast<int>(head[0]);
  img.h = static_cast<int>(head[1]);
  img.ppu = static_cast<int>(head[2]);
  img.px.resize(static_cast<size_t>(img.w) * img.h * 4);
  in.read(reinterpret_cast<char*>(img.px.data()), static_cast<std::streamsize>(img.px.size()));
  // The header decides how many bytes are wanted, and a file that ends sooner is refused instead
  // of giving a partly filled image.
  if (!in) fail(path.string() + ": truncated");
  return img;
}

// ---------------------------------------------------------------- PNG
void write_png(const fs::path& path, const Image& img, int level) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) fail("cannot write " + path.string());
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back to this point, where the condition is then true.
  // Cleaning up and throwing here keeps the C++ exception from having to pass through libpng's C
  // frames.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    fail("libpng failed on " + path.string());
  }
  png_init_io(png, f);
  png_set_compression_level(png, level);
  png_set_IHDR(png, info, static_cast<png_uint_32>(img.w), static_cast<png_uint_32>(img.h), 8, PNG_COLOR_TYPE_RGBA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < img.h; ++y) png_write_row(png, const_cast<png_bytep>(img.at(0, y)));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Closing flushes what is still buffered, so a full disk may only be noticed here.
  if (std::fclose(f) != 0) fail("cannot close " + path.string());
}

// ---------------------------------------------------------------- cairo <-> straight RGBA
Image from_cairo(cairo_surface_t* s) {
  // cairo may hold back drawing, so it has to be flushed before the pixels are read directly.
  cairo_surface_flush(s);
  Image img;
  img.w = cairo_image_surface_get_width(s);
  img.h = cairo_image_surface_get_height(s);
  img.px.resize(static_cast<size_t>(img.w) * img.h * 4);
  // Rows can be padded, so the step between them is the stride and not w * 4.
  const int stride = cairo_image_surface_get_stride(s);
  const uint8_t* data = cairo_image_surface_get_data(s);
  for (int y = 0; y < img.h; ++y) {
    const uint32_t* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
    for (int x = 0; x < img.w; ++x) {
      // ARGB32 is a native 32-bit word with alpha in the top byte and colours already multiplied
      // by alpha.
      const uint32_t p = row[x];
      const unsigned a = p >> 24, r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
      uint8_t* o = img.at(x, y);
      // A fully transparent pixel carries no colour, and dividing by its alpha would be a division
      // by zero.
      if (a == 0) {
        o[0] = o[1] = o[2] = o[3] = 0;
      } else {
        // Undoes the multiplication by alpha, rounding to nearest: r = 64 with a = 128 gives (64 *
        // 255 + 64) / 128 = 128. The limit catches a result above 255.
        o[0] = static_cast<uint8_t>(std::min(255u, (r * 255 + a / 2) / a));
        o[1] = static_cast<uint8_t>(std::min(255u, (g * 255 + a / 2) / a));
        o[2] = static_cast<uint8_t>(std::min(255u, (b * 255 + a / 2) / a));
        o[3] = static_cast<uint8_t>(a);
      }
    }
  }
  return img;
}

std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) fail("cannot read " + p.string());
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Searches the raw text instead of parsing XML, so the first match in the file counts, wherever it
// stands, and the value must be in double quotes.
int svg_ppu(const std::string& text) {
  const auto pos = text.find("data-ppu=\"");
  if (pos == std::string::npos) return 100;
  const int v = std::atoi(text.c_str() + pos + 10);
  // atoi gives 0 for text that is not a number, so the lower limit rejects that too.
  if (v < 10 || v > 400) fail("bad data-ppu value");
  return v;
}

// Owns a loaded drawing and its natural size. Copying is ruled out because the destructor gives up
// the handle's reference, and two copies would each do so.
struct Svg {
  RsvgHandle* handle = nullptr;
  double w = 0, h = 0;
  explicit Svg(const fs::path& path) {
    GError* err = nullptr;
    GFile* file = g_file_new_for_path(path.c_str());
    handle = rsvg_handle_new_from_gfile_sync(file, RSVG_HANDLE_FLAGS_NONE, nullptr, &err);
    // The load above is synchronous, so the file object is no longer needed, whether it worked or
    // not.
    g_object_unref(file);
    if (!handle) {
      std::string msg = path.string() + ": " + (err ? err->message : "cannot load");
      if (err) g_error_free(err);
      fail(msg);
    }
    // The size in pixels cannot be had when width or height is relative, such as a percentage. The
    // viewBox size then stands in for it, one unit counting as one pixel.
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h)) {
      gboolean has_w, has_h, has_vb;
      RsvgLength lw, lh;
      RsvgRectangle vb;
      rsvg_handle_get_intrinsic_dimensions(handle, &has_w, &lw, &has_h, &lh, &has_vb, &vb);
      if (!has_vb) fail(path.string() + ": no size and no viewBox");
      w = vb.width;
      h = vb.height;
    }
    if (w <= 0 || h <= 0) fail(path.string() + ": empty drawing");
  }
  ~Svg() {
    if (handle) g_object_unref(handle);
  }
  Svg(const Svg&) = delete;
  Svg& operator=(const Svg&) = delete;

  // Renders into cr at (x, y) with size (pw, ph) in the current user space.
  void draw(cairo_t* cr, double x, double y, double pw, double ph) const {
    RsvgRectangle vp{x, y, pw, ph};
    GError* err = nullptr;
    if (!rsvg_handle_render_document(handle, cr, &vp, &err)) {
      std::string msg = err ? err->message : "render failed";
      if (err) g_error_free(err);
      fail(msg);
    }
  }

  // Draws onto a new surface, which starts fully transparent. The caller owns the result and must
  // destroy it.
  cairo_surface_t* surface(int pw, int ph) const {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pw, ph);
    cairo_t* cr = cairo_create(s);
    draw(cr, 0, 0, pw, ph);
    cairo_destroy(cr);
    return s;
  }
};

// Turns one SVG into an .img at the resolution its data-ppu asks for. The file is read twice, once
// as text for that value and once by librsvg for the drawing.
int cmd_render(const fs::path& in, const fs::path& out) {
  const int ppu = svg_ppu(read_text(in));
  Svg svg(in);
  const double scale = ppu / 100.0;
  // Rounds up so that no part of a pixel is cut off: 101 units at ppu 50 give 50.5 and so 51
  // pixels. The small subtraction stops a floating-point error just above a whole number from
  // adding a pixel.
  const int pw = static_cast<int>(std::ceil(svg.w * scale - 1e-6));
  const int ph = static_cast<int>(std::ceil(svg.h * scale - 1e-6));
  // 2044 is the page size of 2048 less 2 pixels of padding on both sides. It has to change
  // together with kPage and kPad.
  if (pw > 2044 || ph > 2044) fail(in.string() + ": too big for an atlas page; use data-ppu");
  cairo_surface_t* s = svg.surface(pw, ph);
  Image img = from_cairo(s);
  cairo_surface_destroy(s);
  img.ppu = ppu;
  write_img(out, img);
  return 0;
}

// ---------------------------------------------------------------- resampling
// Separable tent filter in premultiplied float space; the support widens when shrinking so that
// every source pixel contributes (area-like averaging), and it interpolates when enlarging.
struct FImage {
  int w, h;
  std::vector<float> px;  // premultiplied RGBA
};

// Resizes along one axis only. The other size must equal the source's, as rows or columns are
// matched one to one. The weights are worked out once for each output position and reused across
// the other axis.
FImage resample_1d(const FImage& src, int nw, int nh, bool horizontal) {
  FImage dst{nw, nh, std::vector<float>(static_cast<size_t>(nw) * nh * 4, 0.f)};
  const int n_src = horizontal ? src.w : src.h;
  const int n_dst = horizontal ? nw : nh;
  const double scale = static_cast<double>(n_dst) / n_src;
  // Going from 100 to 25 pixels gives a scale of 0.25 and a reach of 4 source pixels to either
  // side. When enlarging, the reach stays at 1, which is plain linear interpolation.
  const double support = scale < 1.0 ? 1.0 / scale : 1.0;
  for (int i = 0; i < n_dst; ++i) {
    // Maps between pixel centres, hence the two halves. Shrinking 4 pixels to 2, output 0 is
    // centred at 0.5 / 0.5 - 0.5 = 0.5, midway between source pixels 0 and 1, and output 1 at 2.5.
    const double center = (i + 0.5) / scale - 0.5;
    const int lo = static_cast<int>(std::floor(center - support));
    const int hi = static_cast<int>(std::ceil(center + support));
    std::vector<std::pair<int, double>> taps;
    double sum = 0;
    for (int j = lo; j <= hi; ++j) {
      const double wgt = 1.0 - std::abs(j - center) / support;
      if (wgt <= 0) continue;
      // Positions beyond the border repeat the edge pixel. The same index can then appear several
      // times among the taps, which is harmless because their weights add up.
      const int jj = std::clamp(j, 0, n_src - 1);
      taps.emplace_back(jj, wgt);
      sum += wgt;
    }
    const int other = horizontal ? nh : nw;
    for (int k = 0; k < other; ++k) {
      float acc[4] = {0, 0, 0, 0};
      for (auto [j, wgt] : taps) {
        const size_t s = horizontal ? (static_cast<size_t>(k) * src.w + j) * 4 : (static_cast<size_t>(j) * src.w + k) * 4;
        // Dividing by the sum makes the weights add up to 1, so an even area keeps its colour and
        // alpha.
        for (int c = 0; c < 4; ++c) acc[c] += static_cast<float>(wgt / sum) * src.px[s + c];
      }
      const size_t d = horizontal ? (static_cast<size_t>(k) * nw + i) * 4 : (static_cast<size_t>(i) * nw + k) * 4;
      for (int c = 0; c < 4; ++c) dst.px[d + c] = acc[c];
    }
  }
  return dst;
}

// Does the width first, at the source's height, and then the height. An axis that already has the
// right size is skipped and its pixels stay unfiltered.
FImage resample(const FImage& src, int nw, int nh) {
  FImage tmp = (nw == src.w) ? src : resample_1d(src, nw, src.h, true);
  return (nh == tmp.h) ? tmp : resample_1d(tmp, nw, nh, false);
}

Image to_straight(const FImage& f) {
  Image img;
  img.w = f.w;
  img.h = f.h;
  img.px.resize(static_cast<size_t>(f.w) * f.h * 4);
  for (size_t i = 0; i < static_cast<size_t>(f.w) * f.h; ++i) {
    const float a = std::clamp(f.px[i * 4 + 3], 0.f, 1.f);
    // Alpha this low would round to 0 anyway, and dividing by it would blow up tiny colour values.
    if (a < 0.5f / 255.f) {
      for (int c = 0; c < 4; ++c) img.px[i * 4 + c] = 0;
      continue;
    }
    // Colour is divided by alpha to make it straight again, while alpha itself is only rounded.
    for (int c = 0; c < 3; ++c)
      img.px[i * 4 + c] = static_cast<uint8_t>(std::lround(std::clamp(f.px[i * 4 + c] / a, 0.f, 1.f) * 255.f));
    img.px[i * 4 + 3] = static_cast<uint8_t>(std::lround(a * 255.f));
  }
  return img;
}

// ---------------------------------------------------------------- emoji
struct EmojiEntry {
  std::string name;
  uint32_t codepoint;
  int height = 0;  // 0: native strike size
  // Recorded with the image but not used for scaling: the height alone decides the pixel size, and
  // this value how large that appears in the world.
  int ppu = 80;
};

// Reads one emoji a line: a name, a hexadecimal code point with or without U+, then options. "sun
// U+2600 h=64 ppu=50" becomes emoji_sun, 64 pixels high at 50 pixels per unit. Lines left empty
// once comments are cut yield no name and are skipped.
std::vector<EmojiEntry> read_emoji_list(const fs::path& path) {
  std::ifstream in(path);
  if (!in) fail("cannot read " + path.string());
  std::vector<EmojiEntry> list;
  std::string line;
  int lineno = 0;
  while (std::getline(in, line)) {
    ++lineno;
    if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream ss(line);
    EmojiEntry e;
    std::string cp;
    if (!(ss >> e.name)) continue;
    if (!(ss >> cp)) fail(path.string() + ":" + std::to_string(lineno) + ": missing code point");
    if (cp.rfind("U+", 0) == 0) cp = cp.substr(2);
    // A code point that is not hexadecimal makes stoul throw, which ends the command like any
    // other failure.
    e.codepoint = static_cast<uint32_t>(std::stoul(cp, nullptr, 16));
    std::string opt;
    while (ss >> opt) {
      if (opt.rfind("h=", 0) == 0)
        e.height = std::stoi(opt.substr(2));
      else if (opt.rfind("ppu=", 0) == 0)
        e.ppu = std::stoi(opt.substr(4));
      else
        fail(path.string() + ":" + std::to_string(lineno) + ": unknown option " + opt);
    }
    // The prefix keeps emoji apart from drawings, which are named after their files. cmd_pack
    // still checks for a clash.
    e.name = "emoji_" + e.name;
    list.push_back(e);
  }
  return list;
}

// Turns every listed emoji into an image, in the order of the list. The font must hold colour
// bitmaps, and one missing glyph ends the whole run instead of leaving a gap in the atlas.
std::vector<std::pair<std::string, Image>> render_emoji(const fs::path& font, const std::vector<EmojiEntry>& list) {
  FT_Library lib;
  if (FT_Init_FreeType(&lib)) fail("FreeType init failed");
  FT_Face face;
  if (FT_New_Face(lib, font.c_str(), 0, &face)) fail("cannot open font " + font.string());
  // Bitmap fonts come in fixed sizes, called strikes. The first one is used, and other heights are
  // made from it by resampling.
  if (face->num_fixed_sizes < 1 || FT_Select_Size(face, 0)) fail("font has no bitmap strike");
  std::vector<std::pair<std::string, Image>> out;
  for (const auto& e : list) {
    // Index 0 stands for a missing glyph, which would otherwise load as a placeholder shape.
    const FT_UInt gi = FT_Get_Char_Index(face, e.codepoint);
    if (gi == 0) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "U+%04X", e.codepoint);
      fail(e.name + ": the font has no glyph for " + buf);
    }
    if (FT_Load_Glyph(face, gi, FT_LOAD_COLOR | FT_LOAD_RENDER)) fail(e.name + ": cannot load glyph");
    // This refers to the face's own glyph slot, which the next load overwrites, so the pixels are
    // copied out below.
    const FT_Bitmap& bm = face->glyph->bitmap;
    if (bm.pixel_mode != FT_PIXEL_MODE_BGRA) fail(e.name + ": glyph is not a colour bitmap");
    FImage f{static_cast<int>(bm.width), static_cast<int>(bm.rows), {}};
    f.px.resize(static_cast<size_t>(f.w) * f.h * 4);
    for (int y = 0; y < f.h; ++y) {
      // The step between rows is the pitch, which need not equal the width times 4.
      const uint8_t* row = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
      for (int x = 0; x < f.w; ++x) {
        float* o = &f.px[(static_cast<size_t>(y) * f.w + x) * 4];
        o[0] = row[x * 4 + 2] / 255.f;  // premultiplied BGRA -> premultiplied RGBA
        o[1] = row[x * 4 + 1] / 255.f;
        o[2] = row[x * 4 + 0] / 255.f;
        o[3] = row[x * 4 + 3] / 255.f;
      }
    }
    if (e.height > 0 && e.height != f.h) {
      // The width follows the height to keep the proportions: 136 x 128 with h=64 becomes 68 x 64.
      // At least one pixel is kept for very narrow glyphs.
      const int nw = std::max(1, static_cast<int>(std::lround(static_cast<double>(f.w) * e.height / f.h)));
      f = resample(f, nw, e.height);
    }
    Image img = to_straight(f);
    img.ppu = e.ppu;
    out.emplace_back(e.name, std::move(img));
  }
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
  return out;
}

// ---------------------------------------------------------------- packing (MaxRects, best short side fit)
constexpr int kPage = 2048;
// Border on each side of a sprite, filled by blit_extruded with copies of its edge pixels, so that
// filtered sampling at the edge does not pick up a neighbour.
constexpr int kPad = 2;

// Covers x up to but not including x + w, and likewise for y, so rectangles that share an edge do
// not overlap.
struct Rect {
  int x, y, w, h;
};

// Equal rectangles contain each other, which split() has to allow for when it drops duplicates.
bool contains(const Rect& a, const Rect& b) {
  return b.x >= a.x && b.y >= a.y && b.x + b.w <= a.x + a.w && b.y + b.h <= a.y + a.h;
}

// Keeps track of the room left on one page. free_ lists the free rectangles, which may overlap one
// another, but none overlaps a cell already handed out and none lies inside another. It starts as
// the whole page, and every insert() rebuilds it through split().
class MaxRects {
 public:
  MaxRects() : free_{{0, 0, kPage, kPage}} {}

  // Puts the cell in the upper left corner of the free rectangle that fits it most tightly.
  // Returns false, with out untouched, when none is large enough.
  bool insert(int w, int h, Rect& out) {
    int best = -1;
    long best_short = 0, best_long = 0;
    for (size_t i = 0; i < free_.size(); ++i) {
      const Rect& f = free_[i];
      if (f.w < w || f.h < h) continue;
      // The smaller leftover is compared first, then the larger. For a 100 x 50 cell, a free 110 x
      // 200 leaves 10 and 150, and a free 130 x 60 leaves 30 and 10. Both have a short leftover of
      // 10, so the second wins with 30 against 150.
      const long ls = std::min(f.w - w, f.h - h), ll = std::max(f.w - w, f.h - h);
      if (best < 0 || ls < best_short || (ls == best_short && ll < best_long)) {
        best = static_cast<int>(i);
        best_short = ls;
        best_long = ll;
      }
    }
    if (best < 0) return false;
    out = {free_[best].x, free_[best].y, w, h};
    // out is a copy and not a reference into free_, so the list can be rebuilt freely.
    split(out);
    return true;
  }

 private:
  // Replaces each free rectangle that the used cell touches by the strips left around it, at most
  // four, each running the full length of the old one. A 104 x 54 cell at the corner of an empty
  // page leaves a strip 1944 x 2048 to its right and one 2048 x 1994 below, which overlap.
  void split(const Rect& u) {
    std::vector<Rect> next;
    for (const Rect& f : free_) {
      // Sharing only an edge is not an overlap, so such a rectangle is kept whole.
      if (u.x >= f.x + f.w || u.x + u.w <= f.x || u.y >= f.y + f.h || u.y + u.h <= f.y) {
        next.push_back(f);
        continue;
      }
      if (u.x > f.x) next.push_back({f.x, f.y, u.x - f.x, f.h});
      if (u.x + u.w < f.x + f.w) next.push_back({u.x + u.w, f.y, f.x + f.w - (u.x + u.w), f.h});
      if (u.y > f.y) next.push_back({f.x, f.y, f.w, u.y - f.y});
      if (u.y + u.h < f.y + f.h) next.push_back({f.x, u.y + u.h, f.w, f.y + f.h - (u.y + u.h)});
    }
    free_.clear();
    for (size_t i = 0; i < next.size(); ++i) {
      // Drops rectangles that lie inside another, which would only slow the search. Of several
      // equal ones the first is kept: without the index test they would all remove each other and
      // the room would be lost.
      bool redundant = false;
      for (size_t j = 0; j < next.size() && !redundant; ++j)
        if (i != j && contains(next[j], next[i]) && (!contains(next[i], next[j]) || j < i)) redundant = true;
      if (!redundant) free_.push_back(next[i]);
    }
  }
  std::vector<Rect> free_;
};

struct Placed {
  std::string name;
  // Points into the sprite list of cmd_pack, which must not grow or be reordered while placements
  // exist.
  const Image* img;
  int page;
  Rect r;  // the sprite itself, padding excluded
};

// Copies a sprite together with its border. Coordinates outside the sprite are clamped, so columns
// -2 and -1 repeat column 0. The position must leave kPad pixels free on each side, which holds
// for placements made from padded cells.
void blit_extruded(Image& page, const Image& img, int x0, int y0) {
  for (int y = -kPad; y < img.h + kPad; ++y) {
    const int sy = std::clamp(y, 0, img.h - 1);
    for (int x = -kPad; x < img.w + kPad; ++x) {
      const int sx = std::clamp(x, 0, img.w - 1);
      std::memcpy(page.at(x0 + x, y0 + y), img.at(sx, sy), 4);
    }
  }
}

// Besides keeping names simple, this lets them go into the JSON without escaping. The cast is
// needed because isalnum must not be given a negative char.
bool valid_name(const std::string& n) {
  if (n.empty()) return false;
  for (char c : n)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  return true;
}

// Builds the atlas: loads the drawings and renders the emoji, checks them, places them from the
// largest down, crops and fills the pages, then writes PNG files and index. The checks come before
// anything in the output directory is touched.
int cmd_pack(const fs::path& outdir, const fs::path& font, const fs::path& emoji_list, const std::vector<fs::path>& imgs) {
  std::vector<std::pair<std::string, Image>> sprites;
  for (const auto& p : imgs) sprites.emplace_back(p.stem().string(), read_img(p));
  for (auto& e : render_emoji(font, read_emoji_list(emoji_list))) sprites.push_back(std::move(e));

  std::map<std::string, int> seen;
  for (const auto& [name, img] : sprites) {
    if (!valid_name(name)) fail("sprite name '" + name + "' must be letters, digits and _");
    // The count is 0 the first time a name turns up, so the test only fires on a repeat.
    if (seen[name]++) fail("two sprites are named '" + name + "'");
    // A sprite that passes fits an empty page with its padding, so opening a new page further down
    // is sure to make room for it.
    if (img.w + 2 * kPad > kPage || img.h + 2 * kPad > kPage) fail(name + " is too big for a page");
  }

  std::vector<size_t> order(sprites.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Large sprites go first, since small ones can fill the gaps they leave. Names are unique by
  // now, so the last comparison settles every tie and the layout does not depend on the order of
  // the arguments.
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    const Image &ia = sprites[a].second, &ib = sprites[b].second;
    const int ma = std::max(ia.w, ia.h), mb = std::max(ib.w, ib.h);
    if (ma != mb) return ma > mb;
    if (ia.w * ia.h != ib.w * ib.h) return ia.w * ia.h > ib.w * ib.h;
    return sprites[a].first < sprites[b].first;
  });

  std::vector<MaxRects> bins;
  std::vector<Placed> placed;
  for (size_t i : order) {
    const Image& img = sprites[i].second;
    Rect cell{};
    size_t page = 0;
    // Earlier pages are tried first, and a new one is opened only when the sprite fits none of
    // them.
    for (; page < bins.size(); ++page)
      if (bins[page].insert(img.w + 2 * kPad, img.h + 2 * kPad, cell)) break;
    if (page == bins.size()) {
      bins.emplace_back();
      if (!bins.back().insert(img.w + 2 * kPad, img.h + 2 * kPad, cell)) fail("packing failed");
    }
    // The cell includes the padding, so the sprite itself starts kPad further in.
    placed.push_back({sprites[i].first, &img, static_cast<int>(page), {cell.x + kPad, cell.y + kPad, img.w, img.h}});
  }

  // Crop every page to what it uses (multiples of 4).
  std::vector<Image> pages(bins.size());
  for (auto& pg : pages) pg.w = pg.h = 4;
  for (const auto& p : placed) {
    Image& pg = pages[p.page];
    // Adding 3 before dividing rounds up to a multiple of 4. A sprite ending at 105 needs 107 with
    // its padding, and (105 + 2 + 3) / 4 * 4 gives 108.
    pg.w = std::max(pg.w, (p.r.x + p.r.w + kPad + 3) / 4 * 4);
    pg.h = std::max(pg.h, (p.r.y + p.r.h + kPad + 3) / 4 * 4);
  }
  // Allocated only once the final sizes are known. Zero bytes leave the gaps transparent.
  for (auto& pg : pages) pg.px.assign(static_cast<size_t>(pg.w) * pg.h * 4, 0);
  for (const auto& p : placed) blit_extruded(pages[p.page], *p.img, p.r.x, p.r.y);

  fs::create_directories(outdir);
  // Old pages are removed first, because a run that needs fewer pages would leave the surplus ones
  // lying beside the new atlas.
  for (const auto& entry : fs::directory_iterator(outdir)) {
    const std::string fn = entry.path().filename().string();
    if (fn.rfind("atlas", 0) == 0 && entry.path().extension() == ".png") fs::remove(entry.path());
  }
  // Each page is compressed on a thread of its own. A thread reads only its page and writes only
  // its slot in errors, so no lock is needed. Exceptions are kept as text, as one leaving a thread
  // would end the program; the first is raised again after all threads have been joined.
  std::vector<std::thread> workers;
  std::vector<std::string> errors(pages.size());
  for (size_t i = 0; i < pages.size(); ++i)
    workers.emplace_back([&, i] {
      try {
        write_png(outdir / ("atlas" + std::to_string(i) + ".png"), pages[i], 6);
      } catch (const std::exception& e) {
        errors[i] = e.what();
      }
    });
  for (auto& t : workers) t.join();
  for (const auto& e : errors)
    if (!e.empty()) fail(e);

  // Listing sprites by name keeps the order in the index steady even when the packing changes.
  std::sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) { return a.name < b.name; });
  std::ostringstream js;
  js << "{\n  \"format\": 1,\n  \"pages\": [";
  for (size_t i = 0; i < pages.size(); ++i) js << (i ? ", " : "") << "\"atlas" << i << ".png\"";
  js << "],\n  \"sprites\": {\n";
  for (size_t i = 0; i < placed.size(); ++i) {
    const auto& p = placed[i];
    js << "    \"" << p.name << "\": {\"page\": " << p.page << ", \"x\": " << p.r.x << ", \"y\": " << p.r.y
       << ", \"w\": " << p.r.w << ", \"h\": " << p.r.h << ", \"ppu\": " << p.img->ppu << "}"
       << (i + 1 < placed.size() ? ",\n" : "\n");
  }
  js << "  }\n}\n";
  const fs::path json = outdir / "atlas.json";
  std::ofstream(json.string() + ".tmp") << js.str();
  // The index is put in place last, after every page has been written, and by renaming.
  fs::rename(json.string() + ".tmp", json);
  long area = 0;
  for (const auto& pg : pages) area += static_cast<long>(pg.w) * pg.h;
  std::printf("artpack: %zu sprites on %zu pages (%.1f Mpx)\n", placed.size(), pages.size(), area / 1e6);
  return 0;
}

// ---------------------------------------------------------------- contact sheet
int cmd_sheet(const fs::path& out, int cols, const std::vector<fs::path>& imgs) {
  const int cell = 280, label = 28;
  // Rounds up, so a partly filled last row gets its space: 7 images in 3 columns make (7 + 2) / 3
  // = 3 rows.
  const int rows = static_cast<int>((imgs.size() + cols - 1) / cols);
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cols * cell, rows * (cell + label));
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 0.93, 0.93, 0.9);
  cairo_paint(cr);
  for (size_t i = 0; i < imgs.size(); ++i) {
    Image img = read_img(imgs[i]);
    // premultiply for cairo
    cairo_surface_t* is = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, img.w, img.h);
    uint8_t* d = cairo_image_surface_get_data(is);
    const int stride = cairo_image_surface_get_stride(is);
    for (int y = 0; y < img.h; ++y)
      for (int x = 0; x < img.w; ++x) {
        const uint8_t* p = img.at(x, y);
        const uint32_t a = p[3];
        reinterpret_cast<uint32_t*>(d + static_cast<size_t>(y) * stride)[x] =
            (a << 24) | ((p[0] * a / 255) << 16) | ((p[1] * a / 255) << 8) | (p[2] * a / 255);
      }
    // The pixels were written directly, so cairo has to be told before it uses the surface.
    cairo_surface_mark_dirty(is);
    // Places images row by row. With 3 columns, image 7 goes to column 1 of row 2, at x = 280 and
    // y = 2 * 308 = 616.
    const int cx = static_cast<int>(i % cols) * cell, cy = static_cast<int>(i / cols) * (cell + label);
    // Large images shrink to fit with a margin of 8 on each side, so 528 pixels are drawn at half
    // size. The limit of 1 keeps small ones at their real size.
    const double sc = std::min(1.0, (cell - 16.0) / std::max(img.w, img.h));
    cairo_save(cr);
    cairo_translate(cr, cx + (cell - img.w * sc) / 2, cy + (cell - img.h * sc) / 2);
    cairo_scale(cr, sc, sc);
    cairo_set_source_surface(cr, is, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(is);
    cairo_set_source_rgb(cr, 0.2, 0.2, 0.25);
    cairo_select_font_face(cr, "Noto Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 15);
    // The size shown is that of the image itself, not of the reduced picture above it.
    const std::string text = imgs[i].stem().string() + " " + std::to_string(img.w) + "x" + std::to_string(img.h);
    cairo_move_to(cr, cx + 8, cy + cell + 18);
    cairo_show_text(cr, text.c_str());
  }
  cairo_destroy(cr);
  cairo_surface_write_to_png(s, out.c_str());
  cairo_surface_destroy(s);
  return 0;
}

// ---------------------------------------------------------------- intro video
double ease_out_back(double t) {
  // Runs from 0 at t = 0 to 1 at t = 1 but overshoots on the way: at t = 0.5 it is already about
  // 1.09. Used as a scale, this makes a star pop.
  const double c1 = 1.70158, c3 = c1 + 1;
  return 1 + c3 * std::pow(t - 1, 3) + c1 * std::pow(t - 1, 2);
}

double ease_out_bounce(double t) {
  // Four parabolas that meet at 1. The first reaches it at t = 1 / 2.75, about 0.36; the next
  // three dip to 0.75, 0.9375 and 0.984375, each a smaller bounce. The last returns to 1 at t = 1.
  const double n1 = 7.5625, d1 = 2.75;
  if (t < 1 / d1) return n1 * t * t;
  if (t < 2 / d1) {
    t -= 1.5 / d1;
    return n1 * t * t + 0.75;
  }
  if (t < 2.5 / d1) {
    t -= 2.25 / d1;
    return n1 * t * t + 0.9375;
  }
  t -= 2.625 / d1;
  return n1 * t * t + 0.984375;
}

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

void paint_centered(cairo_t* cr, cairo_surface_t* s, double cx, double cy, double sx, double sy, double angle,
                    double alpha) {
  const double w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  cairo_save(cr);
  // cairo applies the latest transform to the picture first, so it is scaled, then turned, then
  // moved. Drawing it at minus half its size makes its centre the fixed point of all three.
  cairo_translate(cr, cx, cy);
  cairo_rotate(cr, angle);
  cairo_scale(cr, sx, sy);
  cairo_set_source_surface(cr, s, -w / 2, -h / 2);
  // The filter belongs to the current source pattern, so it can only be set after the source.
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_paint_with_alpha(cr, alpha);
  cairo_restore(cr);
}

int cmd_intro(const fs::path& out, const fs::path& index, const fs::path& bg_svg, const fs::path& logo_svg,
              const fs::path& star_svg, const fs::path& sparkle_svg, const fs::path& cloud_svg) {
  constexpr int W = 1280, H = 720, fps = 30, frames = 120;  // 4 s
  Svg bg(bg_svg), logo(logo_svg), star(star_svg), sparkle(sparkle_svg), cloud(cloud_svg);
  // Backgrounds are 1920x1080 pictures, some with margins around them for narrow screens: the
  // clip shows the picture itself.
  const double bg_scale = W / 1920.0;
  cairo_surface_t* bg_s = bg.surface(static_cast<int>(bg.w * bg_scale), static_cast<int>(bg.h * bg_scale));
  // Shifts the picture so that its margins fall outside the frame. A background 2400 wide becomes
  // 1600 pixels and starts at -(2400 - 1920) / 2 * 2/3 = -160, which cuts 160 off each side.
  const double bg_x = -(bg.w - 1920) / 2 * bg_scale, bg_y = -(bg.h - 1080) / 2 * bg_scale;
  const double logo_w = 760, logo_h = logo_w * logo.h / logo.w;
  // The drawings are turned into pixels once and reused in every frame, as rendering SVG for each
  // of them would be slow.
  cairo_surface_t* logo_s = logo.surface(static_cast<int>(logo_w), static_cast<int>(logo_h));
  cairo_surface_t* star_s = star.surface(120, static_cast<int>(120 * star.h / star.w));
  cairo_surface_t* sparkle_s = sparkle.surface(80, static_cast<int>(80 * sparkle.h / sparkle.w));
  cairo_surface_t* cloud_s = cloud.surface(300, static_cast<int>(300 * cloud.h / cloud.w));

  // Raw video has no header, so the size, rate and pixel format given here must match what the
  // loop writes: H rows of W pixels, 4 bytes each. The format bgra is how ARGB32 words lie in
  // memory on a little-endian machine.
  const std::string cmd = "ffmpeg -hide_banner -loglevel error -y -f rawvideo -pix_fmt bgra -s " + std::to_string(W) +
                          "x" + std::to_string(H) + " -r " + std::to_string(fps) +
                          " -i - -an -c:v libvpx-vp9 -pix_fmt yuv420p -crf 32 -b:v 0 -row-mt 1 -deadline good "
                          "-cpu-used 4 -threads 2 -g 120 -metadata title=Bimzel -fflags +bitexact '" +
                          out.string() + "'";
  FILE* pipe = popen(cmd.c_str(), "w");
  if (!pipe) fail("cannot start ffmpeg");

  struct StarSpot {
    // Positions are frame pixels, t0 is the second at which the star appears and size scales its
    // 120 pixel picture. Six times spin is the angle in radians that it starts with and loses
    // while settling.
    double x, y, t0, size, spin;
  };
  const StarSpot stars[] = {{430, 110, 1.3, 0.8, 0.3},  {1080, 130, 1.45, 0.9, -0.25}, {150, 520, 1.6, 0.6, 0.2},
                            {1130, 500, 1.75, 0.7, -0.3}, {420, 600, 1.9, 0.5, 0.4},  {880, 610, 2.05, 0.55, -0.35}};
  cairo_surface_t* frame = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
  for (int f = 0; f < frames; ++f) {
    const double t = static_cast<double>(f) / fps;
    // The same surface serves all frames, so the background has to be painted first, over the
    // previous frame.
    cairo_t* cr = cairo_create(frame);
    cairo_set_source_surface(cr, bg_s, bg_x, bg_y);
    cairo_paint(cr);
    // drifting clouds
    paint_centered(cr, cloud_s, 260 + 30 * t, 250, 0.8, 0.8, 0, 0.95);
    paint_centered(cr, cloud_s, 1000 - 22 * t, 330, 0.6, 0.6, 0, 0.9);
    // stars pop in around the logo and keep twinkling
    for (const auto& s : stars) {
      // Goes from 0 to 1 in 0.45 s and then stays there, so the star that starts at 1.3 s has
      // settled by 1.75 s.
      const double u = clamp01((t - s.t0) / 0.45);
      if (u <= 0) continue;
      const double sc = s.size * ease_out_back(u) * (1 + 0.06 * std::sin((t - s.t0) * 6));
      // Adding the star's x to the angle of the sine gives each star its own phase, so they do not
      // sway in step.
      paint_centered(cr, star_s, s.x, s.y, sc, sc, s.spin * (1 - u) * 6 + 0.1 * std::sin(t * 2 + s.x), 1);
    }
    // logo: drops from above and bounces, squashing as it lands; then it stays still (a still logo
    // keeps the clip small)
    const double drop = clamp01(t / 1.2);
    // These are heights of the logo's centre. Starting a whole logo height above the frame puts
    // even its lower edge out of sight.
    const double y_end = H * 0.44, y_start = -logo_h;
    const double y = y_start + (y_end - y_start) * ease_out_bounce(drop);
    double sx = 1, sy = 1;
    if (drop < 1) {
      // squash when near the ground, stretch while falling fast
      const double near = 1 - clamp01(std::abs(y - y_end) / 60.0);
      // near is 0 when the logo is 60 pixels or more from its resting place and 1 right at it,
      // where the logo is drawn 88% high and 110% wide.
      sy = 1 - 0.12 * near;
      sx = 1 + 0.10 * near;
    }
    // A squashed logo is moved down by half the height it lost, so its lower edge stays put. At
    // 200 high and 0.88 the shift is 12, and 12 + 88 is again 100 below y.
    paint_centered(cr, logo_s, W / 2.0, y + logo_h * (1 - sy) / 2, sx, sy, 0, 1);
    // sparkles at the end
    for (int k = 0; k < 5; ++k) {
      // The sparkles start 0.22 s apart and last 0.6 s each. The fifth begins at 3.18 s and is
      // gone by 3.78 s, before the clip ends.
      const double t0 = 2.3 + 0.22 * k;
      const double u = (t - t0) / 0.6;
      if (u <= 0 || u >= 1) continue;
      // Half a sine wave grows the sparkle from nothing and shrinks it back, so it neither appears
      // nor vanishes abruptly.
      const double sc = std::sin(u * M_PI) * 0.9;
      // Spreads the sparkles around an ellipse reaching 330 pixels sideways and 120 up and down,
      // centred slightly above the logo's middle.
      const double ang = k * 1.3;
      paint_centered(cr, sparkle_s, W / 2.0 + std::cos(ang) * 330, y_end + std::sin(ang) * 120 - 10, sc, sc, u * 2, 1);
    }
    cairo_destroy(cr);
    // Drawing has to be finished before the pixels are read directly.
    cairo_surface_flush(frame);
    const uint8_t* data = cairo_image_surface_get_data(frame);
    const int stride = cairo_image_surface_get_stride(frame);
    // Written row by row because the surface may pad its rows, and any extra bytes would shift
    // everything that follows in the raw stream.
    for (int row = 0; row < H; ++row)
      if (std::fwrite(data + static_cast<size_t>(row) * stride, 4, W, pipe) != static_cast<size_t>(W))
        fail("ffmpeg stopped reading frames");
  }
  // Closing the pipe tells ffmpeg that the input has ended, waits for it and returns its exit
  // status. The index is therefore written only after the encoding succeeded.
  if (pclose(pipe) != 0) fail("ffmpeg failed");
  for (auto* s : {frame, bg_s, logo_s, star_s, sparkle_s, cloud_s}) cairo_surface_destroy(s);
  std::ofstream(index) << "{\n  \"intro\": {\"seconds\": " << static_cast<double>(frames) / fps
                       << ", \"frames\": " << frames << ", \"fps\": " << fps << "}\n}\n";
  return 0;
}

// Returns 2 for a wrong call, which lets a build script tell it from the 1 of a command that
// failed.
int usage() {
  std::fprintf(stderr,
               "usage: artpack render IN.svg OUT.img\n"
               "       artpack pack OUTDIR EMOJI_FONT EMOJI_LIST IMG...\n"
               "       artpack sheet OUT.png COLUMNS IMG...\n"
               "       artpack intro OUT.webm INDEX.json BG.svg LOGO.svg STAR.svg SPARKLE.svg CLOUD.svg\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> a(argv + 1, argv + argc);
  try {
    // render and intro need an exact number of arguments, while pack and sheet take a list that
    // may be empty; pack then holds only emoji. An unknown command or wrong count drops through to
    // usage().
    if (a.size() == 3 && a[0] == "render") return cmd_render(a[1], a[2]);
    if (a.size() >= 4 && a[0] == "pack")
      return cmd_pack(a[1], a[2], a[3], std::vector<fs::path>(a.begin() + 4, a.end()));
    if (a.size() >= 3 && a[0] == "sheet")
      return cmd_sheet(a[1], std::stoi(a[2]), std::vector<fs::path>(a.begin() + 3, a.end()));
    if (a.size() == 8 && a[0] == "intro") return cmd_intro(a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "artpack: %s\n", e.what());
    return 1;
  }
  return usage();
}
