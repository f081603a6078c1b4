/*
 * Draws sprites, sprite masks, labels, UI images and video frames through an SDL renderer, using
 * sprite pages described by JSON atlas indexes. Indexes are parsed once per path and shared; pages
 * are decoded on worker threads into a full-size level and up to two half-size ones, and uploaded
 * as textures by the drawing thread. A frame collects quads from the registered components,
 * decodes and uploads the pages still needed, projects the quads for each camera, sorts and
 * submits them, and then draws the canvases on top. With no target attached, a headless engine
 * draws into an offscreen surface that a screenshot saves directly. The atlas cache, the prefetch
 * table and the list of already warned names are process-wide, each under its own mutex; the
 * renderer's own state has no lock.
 */
#include "platform/render.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <dlfcn.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>

#include "platform/camera.h"
#include "platform/log.h"
#include "platform/sprite.h"
#include "platform/ui.h"
#include "platform/video_player.h"

namespace bz {
namespace fs = std::filesystem;
using json = nlohmann::json;

// --- atlas index ---------------------------------------------------------------------

const AtlasSprite* AtlasIndex::find(const std::string& name) const {
  // The result points into this index, so it may be used only while the index itself is kept
  // alive.
  auto it = sprites.find(name);
  return it == sprites.end() ? nullptr : &it->second;
}

namespace {
// Guards the cache and the reported set below. atlasIndex() holds it through parsing as well, so
// two threads asking for one path cannot parse it twice.
std::mutex g_atlasMutex;
// Keyed by the path text as given, so two spellings of one file make two entries. A file that
// failed to parse is stored as null.
std::map<std::string, std::shared_ptr<const AtlasIndex>> g_atlasCache;
// Paths already logged as missing. Missing files are not cached, so without this set a repeated
// lookup would log again.
std::set<std::string> g_atlasReported;

// Returns null and fills `error` when the file as a whole is unusable. A single bad sprite entry
// is logged and left out instead, and the rest of the atlas still loads.
std::shared_ptr<const AtlasIndex> parseAtlas(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open the file";
    return nullptr;
  }
  json j;
  try {
    j = json::parse(in);
  } catch (const std::exception& e) {
    error = std::string("not valid JSON (") + e.what() + ")";
    return nullptr;
  }
  // The order of these tests matters: contains() comes before operator[], which would insert a
  // null entry for an absent key, and the type is known before get<int>() is called.
  if (!j.is_object() || !j.contains("format") || !j["format"].is_number_integer() ||
      j["format"].get<int>() != 1) {
    error = "expected {\"format\": 1, \"pages\": [...], \"sprites\": {...}}";
    return nullptr;
  }
  auto atlas = std::make_shared<AtlasIndex>();
  atlas->path = path;
  if (!j.contains("pages") || !j["pages"].is_array()) {
    error = "\"pages\" must be a list of file names";
    return nullptr;
  }
  for (auto& p : j["pages"]) {
    if (!p.is_string()) {
      error = "\"pages\" must be a list of file names";
      return nullptr;
    }
    atlas->pages.push_back(p.get<std::string>());
  }
  if (!j.contains("sprites") || !j["sprites"].is_object()) {
    error = "\"sprites\" must be an object of name: {page, x, y, w, h, ppu}";
    return nullptr;
  }
  for (auto& [name, entry] : j["sprites"].items()) {
    const nlohmann::json& s = entry;  // clang 14 cannot capture a structured binding
    AtlasSprite a;
    bool ok = s.is_object();
    // Reads one required whole number. After the first failure `ok` stays false and later calls do
    // nothing, so one bad field rejects the entry. The entry is const, where operator[] must not
    // be given an absent key, hence the contains() test first.
    auto num = [&](const char* k, int& out) {
      if (!ok || !s.contains(k) || !s[k].is_number_integer()) {
        ok = false;
        return;
      }
      out = s[k].get<int>();
    };
    num("page", a.page);
    num("x", a.x);
    num("y", a.y);
    num("w", a.w);
    num("h", a.h);
    // The one optional field: when it is absent the default of AtlasSprite stays, but when it is
    // present it must be a number above 0 or the whole sprite is rejected.
    if (ok && s.contains("ppu")) {
      if (s["ppu"].is_number() && s["ppu"].get<double>() > 0)
        a.ppu = s["ppu"].get<float>();
      else
        ok = false;
    }
    // `page` indexes the list read above, so with two pages only 0 and 1 pass. `ok` is tested
    // first, as the numbers mean nothing if a field was missing.
    if (!ok || a.page < 0 || a.page >= int(atlas->pages.size()) || a.w <= 0 || a.h <= 0 || a.x < 0 ||
        a.y < 0) {
      log("sprite atlas " + path + ": sprite \"" + name +
          "\" skipped (it needs an existing page and whole numbers x, y >= 0, w, h > 0)");
      continue;
    }
    atlas->sprites.emplace(name, a);
  }
  return atlas;
}
}  // namespace

// Callers asking for the same path text get the same pointer, and Impl::addAtlas() relies on that
// to recognise an atlas it already has.
std::shared_ptr<const AtlasIndex> atlasIndex(const std::string& jsonPath, bool reportMissing) {
  std::lock_guard lock(g_atlasMutex);
  auto it = g_atlasCache.find(jsonPath);
  // A stored null is returned too, so a broken file is parsed and logged once and not on each
  // request.
  if (it != g_atlasCache.end()) return it->second;
  // With an error code, exists() does not throw; a path that cannot be checked counts as missing.
  std::error_code ec;
  if (!fs::exists(jsonPath, ec)) {
    // Not cached: the content build may make it later in a test run.
    if (reportMissing && g_atlasReported.insert(jsonPath).second)
      log("no sprite atlas at " + jsonPath + "; sprites from it are not drawn");
    return nullptr;
  }
  std::string error;
  auto atlas = parseAtlas(jsonPath, error);
  if (!atlas) log("sprite atlas " + jsonPath + ": " + error + "; its sprites are not drawn");
  g_atlasCache[jsonPath] = atlas;
  return atlas;
}

// Lists the content folder's atlas first and the one beside the scene file second. The order
// decides name clashes, because the renderer keeps the first sprite added under a name.
std::vector<std::shared_ptr<const AtlasIndex>> atlasesForSceneFile(const std::string& sceneFile,
                                                                   const std::string& contentDir) {
  std::vector<std::shared_ptr<const AtlasIndex>> out;
  fs::path folder = fs::path(sceneFile).parent_path();
  std::string dir = contentDir;
  // The folder comes from the argument, else from the running engine, else from the scene's place
  // on disk: for "game/scenes/a.json" the folder name is "scenes", so "game" is used and
  // "game/atlas/atlas.json" is looked up.
  if (dir.empty()) {
    if (Engine* e = Engine::current()) {
      dir = e->contentDir();
    } else if (folder.filename() == "scenes" || folder.filename() == "templates") {
      dir = folder.parent_path().string();
    }
  }
  if (!dir.empty())
    if (auto a = atlasIndex(dir + "/atlas/atlas.json")) out.push_back(a);
  std::error_code ec;
  fs::path local = folder / "atlas" / "atlas.json";
  // A scene without an atlas of its own is an ordinary case, so the file is looked for here before
  // atlasIndex() is asked for it.
  if (!sceneFile.empty() && fs::exists(local, ec))
    if (auto a = atlasIndex(local.string())) {
      // Both paths can lead to the same index; it is then listed once.
      if (out.empty() || out.front() != a) out.push_back(a);
    }
  return out;
}

// --- pixels --------------------------------------------------------------------------

constexpr int kLevels = 3;

namespace {

// Gives fully transparent texels next to coloured ones the mean colour of those neighbours (alpha stays
// 0), so that linear filtering at sprite edges blends towards the sprite's own colour, not black. One
// ring is all a 2x2 filter reaches; each smaller level gets its own ring.
void bleedColour(uint32_t* px, int w, int h) {
  std::vector<std::pair<uint32_t, uint32_t>> fresh;  // index, colour
  for (int y = 0; y < h; ++y) {
    // Rows are stepped by the width alone, so the caller must pass pixels without padding between
    // rows.
    const uint32_t* row = px + size_t(y) * w;
    const uint32_t* up = y > 0 ? row - w : nullptr;
    const uint32_t* down = y + 1 < h ? row + w : nullptr;
    for (int x = 0; x < w; ++x) {
      // Texels with any alpha at all keep their colour; only those with alpha 0 are filled.
      if (row[x] >> 24) continue;
      unsigned r = 0, g = 0, b = 0, n = 0;
      auto take = [&](uint32_t p) {
        if (!(p >> 24)) return;
        r += (p >> 16) & 255, g += (p >> 8) & 255, b += p & 255, ++n;
      };
      if (x > 0) take(row[x - 1]);
      if (x + 1 < w) take(row[x + 1]);
      if (up) take(up[x]);
      if (down) take(down[x]);
      // The mean is taken per byte, so it works for either colour order as long as alpha is the
      // top byte. Opaque neighbours 0xffff0000 and 0xff0000ff give 255 / 2 = 127 in two channels,
      // so 0x007f007f is stored. With no coloured neighbour the texel stays as it is.
      if (n) fresh.push_back({uint32_t(size_t(y) * w + x), ((r / n) << 16) | ((g / n) << 8) | (b / n)});
    }
  }
  for (auto& [i, c] : fresh) px[i] = c;
}

// 2^24 / n for the alpha sums of four texels, so that weighted means need no division per texel.
// Never destroyed: page decoders on worker threads may still read it while the process exits.
const std::vector<uint64_t>& reciprocals() {
  static const auto* table = [] {
    // Four alphas add up to at most 1020, so 1021 entries cover each possible sum. Entry 0 is a
    // filler: halfSize() handles a sum of 0 without the table. Entry 510 is 16777216 / 510 =
    // 32896.
    auto* t = new std::vector<uint64_t>(4 * 255 + 1, 0);
    for (size_t n = 1; n < t->size(); ++n) (*t)[n] = (uint64_t(1) << 24) / n;
    return t;
  }();
  return *table;
}

// Half-size level: alpha is the mean; colour the alpha-weighted mean (the plain mean where all four
// are transparent, which keeps bled colours). An odd last row or column is dropped.
SDL_Surface* halfSize(SDL_Surface* src) {
  // A 5x3 surface becomes 2x1. The caller owns the new surface, which keeps the source's pixel
  // format.
  const int w = std::max(1, src->w / 2), h = std::max(1, src->h / 2);
  SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, src->format->format);
  if (!dst) return nullptr;
  const int sp = src->pitch / 4, dp = dst->pitch / 4;
  for (int y = 0; y < h; ++y) {
    // The clamps take effect for a source one texel wide or high, where the second row or column
    // repeats the first instead of reading past the end.
    const uint32_t* r0 = static_cast<const uint32_t*>(src->pixels) + size_t(std::min(2 * y, src->h - 1)) * sp;
    const uint32_t* r1 =
        static_cast<const uint32_t*>(src->pixels) + size_t(std::min(2 * y + 1, src->h - 1)) * sp;
    uint32_t* d = static_cast<uint32_t*>(dst->pixels) + size_t(y) * dp;
    for (int x = 0; x < w; ++x) {
      const int x0 = std::min(2 * x, src->w - 1), x1 = std::min(2 * x + 1, src->w - 1);
      const uint32_t q0 = r0[x0], q1 = r0[x1], q2 = r1[x0], q3 = r1[x1];
      const unsigned a0 = q0 >> 24, a1 = q1 >> 24, a2 = q2 >> 24, a3 = q3 >> 24;
      const unsigned sa = a0 + a1 + a2 + a3;
      auto avg = [&](int sh) {
        // Adding 2 before dividing by 4 rounds to nearest: 10, 11, 11, 11 sum to 43, and 45 / 4
        // gives 11.
        return ((((q0 >> sh) & 255) + ((q1 >> sh) & 255) + ((q2 >> sh) & 255) + ((q3 >> sh) & 255) + 2) / 4)
               << sh;
      };
      // With all four texels transparent or all opaque the weights are equal, so the plain mean
      // gives the right colour and the 64-bit work is skipped.
      if (sa == 0 || sa == 4 * 255) {
        d[x] = (((sa + 2) / 4) << 24) | avg(16) | avg(8) | avg(0);
        continue;
      }
      // Fixed-point division: multiply by 2^24 / sum, add one half, shift back. One opaque texel
      // of value 200 beside three transparent ones gives 51000 * 65793, which comes back as 200,
      // with alpha (255 + 2) / 4 = 64. An unweighted mean would have darkened the colour to 50.
      const uint64_t inv = reciprocals()[sa];
      auto wavg = [&](int sh) {
        const uint64_t v = ((q0 >> sh) & 255) * a0 + ((q1 >> sh) & 255) * a1 + ((q2 >> sh) & 255) * a2 +
                           ((q3 >> sh) & 255) * a3;
        return uint32_t(std::min<uint64_t>(255, (v * inv + (1u << 23)) >> 24)) << sh;
      };
      d[x] = (((sa + 2) / 4) << 24) | wavg(16) | wavg(8) | wavg(0);
    }
  }
  return dst;
}

}  // namespace

// --- page files ----------------------------------------------------------------------
// Decoding the pages is most of the window's start. zlib's inflate is the slow part of reading a PNG;
// libdeflate (Debian's libdeflate0) inflates a whole page about five times faster here, so when the
// machine has it, the 8-bit RGBA pages the art pipeline writes are read by the code below. The
// library is opened with dlopen, which keeps it optional: anything else (another PNG kind, a damaged
// file, no libdeflate) goes through SDL_image.

namespace {

// Either all three pointers are set or all are null, so testing one of them tells whether the
// library can be used.
struct Inflater {
  using Alloc = void* (*)();
  using Zlib = int (*)(void*, const void*, size_t, void*, size_t, size_t*);
  using Free = void (*)(void*);
  Alloc alloc = nullptr;
  Zlib zlib = nullptr;
  Free release = nullptr;
};

const Inflater& inflater() {
  // Initialised once, by whichever thread comes first; others wait for it. The library handle is
  // not closed, because the function pointers are used for as long as pages may be decoded.
  static const Inflater lib = [] {
    Inflater i;
    void* h = dlopen("libdeflate.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!h) return i;
    i.alloc = reinterpret_cast<Inflater::Alloc>(dlsym(h, "libdeflate_alloc_decompressor"));
    i.zlib = reinterpret_cast<Inflater::Zlib>(dlsym(h, "libdeflate_zlib_decompress"));
    i.release = reinterpret_cast<Inflater::Free>(dlsym(h, "libdeflate_free_decompressor"));
    // A library that lacks one of the functions is treated as no library, which keeps the
    // all-or-none rule.
    if (!i.alloc || !i.zlib || !i.release) i = {};
    return i;
  }();
  return lib;
}

// PNG stores its numbers high byte first: the bytes 0, 0, 1, 0 read as 256.
inline uint32_t bigEndian32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// Undoes one row's PNG filter (4 bytes per pixel); `prev` is the row above, null for the first.
bool unfilterRow(uint8_t kind, const uint8_t* src, const uint8_t* prev, uint8_t* row, size_t n) {
  // Returns false for an unknown filter number, which makes the caller give up on the file. Sums
  // wrap modulo 256 through the casts to uint8_t, as the format requires: 250 + 10 stores 4.
  switch (kind) {
    case 0:
      std::memcpy(row, src, n);
      return true;
    case 1:
      // The first pixel has no left neighbour, which counts as zero, so its four bytes are copied.
      // After that, four bytes back is the same channel of the pixel to the left.
      for (size_t i = 0; i < 4; ++i) row[i] = src[i];
      for (size_t i = 4; i < n; ++i) row[i] = uint8_t(src[i] + row[i - 4]);
      return true;
    case 2:
      // The row above the first counts as all zero, and adding zero is a plain copy.
      if (!prev) return unfilterRow(0, src, prev, row, n);
      for (size_t i = 0; i < n; ++i) row[i] = uint8_t(src[i] + prev[i]);
      return true;
    case 3:
      for (size_t i = 0; i < n; ++i) {
        // The sum is kept in a wider type, as it can need nine bits: 255 and 254 give 509, and
        // half of that is 254. Adding them as bytes would lose the carry.
        const unsigned left = i >= 4 ? row[i - 4] : 0, up = prev ? prev[i] : 0;
        row[i] = uint8_t(src[i] + ((left + up) >> 1));
      }
      return true;
    case 4: {
      // With zeros above and above left, the predictor's estimate equals the left byte, so the row
      // decodes exactly as filter 1 does.
      if (!prev) return unfilterRow(1, src, prev, row, n);
#if defined(__SSE2__)
      // Four channels at once in 16-bit lanes; ties go to left, then up, then up-left, as PNG says.
      const __m128i zero = _mm_setzero_si128(), low = _mm_set1_epi16(0xff);
      // `a` is the decoded pixel to the left, `b` the one above and `c` below the one above left.
      // They start at zero, which stands for the pixels before the row's first.
      __m128i a = zero, b = zero;
      auto load4 = [](const uint8_t* p) {
        int v;
        std::memcpy(&v, p, 4);
        return _mm_cvtsi32_si128(v);
      };
      for (size_t i = 0; i + 4 <= n; i += 4) {
        // The last step's upper pixel is this step's upper-left one, so it must be saved before
        // `b` is loaded again.
        const __m128i c = b;
        b = _mm_unpacklo_epi8(load4(prev + i), zero);
        __m128i d = _mm_unpacklo_epi8(load4(src + i), zero);
        // These are the signed differences b - c and a - c. Their sum is a + b - 2c, so `pc` has
        // to be formed before absolute values are taken. For a = 10, b = 20, c = 12 they are 8, -2
        // and 6; the smallest size is 2, so b is chosen.
        __m128i pa = _mm_sub_epi16(b, c), pb = _mm_sub_epi16(a, c);
        __m128i pc = _mm_add_epi16(pa, pb);
        // SSE2 has no absolute value for 16-bit lanes; the larger of x and -x gives the same.
        pa = _mm_max_epi16(pa, _mm_sub_epi16(zero, pa));
        pb = _mm_max_epi16(pb, _mm_sub_epi16(zero, pb));
        pc = _mm_max_epi16(pc, _mm_sub_epi16(zero, pc));
        const __m128i least = _mm_min_epi16(pc, _mm_min_epi16(pa, pb));
        const __m128i isA = _mm_cmpeq_epi16(least, pa), isB = _mm_cmpeq_epi16(least, pb);
        // Chosen in two steps, with the left pixel decided last on the next statement, so that it
        // wins a tie over both others.
        const __m128i bOrC = _mm_or_si128(_mm_and_si128(isB, b), _mm_andnot_si128(isB, c));
        // The mask wraps each sum to a byte before packing. Packing alone saturates: 250 + 10
        // would end as 255 where the format needs 4.
        d = _mm_and_si128(_mm_add_epi16(d, _mm_or_si128(_mm_and_si128(isA, a), _mm_andnot_si128(isA, bOrC))),
                          low);
        const int v = _mm_cvtsi128_si32(_mm_packus_epi16(d, d));
        std::memcpy(row + i, &v, 4);
        // Each pixel depends on the decoded one before it, so the loop can handle the four
        // channels together but not several pixels.
        a = d;
      }
#else
      for (size_t i = 0; i < n; ++i) {
        const int a = i >= 4 ? row[i - 4] : 0, b = prev[i], c = i >= 4 ? prev[i - 4] : 0;
        const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
        row[i] = uint8_t(src[i] + ((pa <= pb && pa <= pc) ? a : pb <= pc ? b : c));
      }
#endif
      return true;
    }
    default:
      return false;
  }
}

// An 8-bit RGBA, non-interlaced PNG through libdeflate, as ABGR8888 (bytes R, G, B, A); nullptr for
// anything else.
SDL_Surface* readPngWithLibdeflate(const std::string& path) {
  const Inflater& z = inflater();
  // Bytes in the order R, G, B, A make an ABGR8888 pixel only on a little-endian machine; others
  // use the SDL_image path.
  if (!z.alloc || SDL_BYTEORDER != SDL_LIL_ENDIAN) return nullptr;
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return nullptr;
  // The file was opened at its end, so the position is its size. A failed query gives -1, which
  // the next test turns away together with empty files and those above 1 GiB.
  const std::streamoff size = in.tellg();
  if (size <= 0 || size > (std::streamoff(1) << 30)) return nullptr;
  std::vector<uint8_t> file(size_t(size), 0);
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(file.data()), std::streamsize(file.size()))) return nullptr;
  static const uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
  if (file.size() < 8 || std::memcmp(file.data(), kSignature, 8) != 0) return nullptr;
  uint32_t w = 0, h = 0;
  std::vector<uint8_t> packed;
  // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte checksum, so 12 bytes besides
  // the data. The loop condition makes sure those 12 are present, which keeps the subtraction in
  // the length test from wrapping below zero.
  for (size_t pos = 8; pos + 12 <= file.size();) {
    const uint32_t len = bigEndian32(&file[pos]);
    if (len > file.size() - pos - 12) return nullptr;
    const uint8_t* type = &file[pos + 4];
    const uint8_t* data = &file[pos + 8];
    if (std::memcmp(type, "IHDR", 4) == 0) {
      // Accepts 8 bits per channel, colour type 6 (RGBA), the standard compression and filter
      // methods and no interlacing. Other kinds are left to SDL_image, since the row code below
      // assumes four bytes per pixel in plain top-to-bottom order.
      if (len < 13 || data[8] != 8 || data[9] != 6 || data[10] || data[11] || data[12]) return nullptr;
      w = bigEndian32(data), h = bigEndian32(data + 4);
    } else if (std::memcmp(type, "IDAT", 4) == 0) {
      // The image data is one zlib stream that may be cut into several chunks at arbitrary points,
      // so the pieces are joined before inflating.
      packed.insert(packed.end(), data, data + len);
    } else if (std::memcmp(type, "IEND", 4) == 0) {
      break;
    }
    pos += 12 + size_t(len);
  }
  // A file without a header chunk still has both sizes at 0 and stops here. The upper bound also
  // limits the memory the next lines ask for.
  if (w == 0 || h == 0 || w > 8192 || h > 8192) return nullptr;
  const size_t stride = size_t(w) * 4;
  // Each stored row begins with its filter number, hence the extra byte: a row 256 pixels wide
  // takes 1025 bytes.
  std::vector<uint8_t> rows(size_t(h) * (stride + 1));
  // Each call makes a decompressor of its own, because pages are decoded on several threads at
  // once and one object must not be shared between them.
  void* d = z.alloc();
  if (!d) return nullptr;
  size_t got = 0;
  const int rc = z.zlib(d, packed.data(), packed.size(), rows.data(), rows.size(), &got);
  z.release(d);
  // Since a size pointer is passed, the library also accepts a stream that fills less than the
  // buffer. Comparing the count rejects such a short image.
  if (rc != 0 || got != rows.size()) return nullptr;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, int(w), int(h), 32, SDL_PIXELFORMAT_ABGR8888);
  if (!s) return nullptr;
  uint8_t* out = static_cast<uint8_t*>(s->pixels);
  for (uint32_t y = 0; y < h; ++y) {
    const uint8_t* src = &rows[size_t(y) * (stride + 1)];
    uint8_t* row = out + size_t(y) * s->pitch;
    // The row above is read from the finished surface, so rows must be decoded from top to bottom.
    if (!unfilterRow(src[0], src + 1, y ? row - s->pitch : nullptr, row, stride)) {
      SDL_FreeSurface(s);
      return nullptr;
    }
  }
  return s;
}

}  // namespace

// The caller owns the surface and must free it. On null, IMG_GetError() has the reason, because
// SDL_image was the last to try.
SDL_Surface* readAtlasPage(const std::string& path) {
  if (SDL_Surface* s = readPngWithLibdeflate(path)) return s;
  return IMG_Load(path.c_str());
}

// Decoded page levels, made on a worker thread. Outside the anonymous namespace: the renderer's own
// types hold it.
struct PageLevels {
  // Level 0 is the full size and each next one half of the one before. Entries stay null where the
  // page was too small to halve or could not be read. Copies of this struct share the surfaces and
  // nothing here frees them, so exactly one taker must.
  SDL_Surface* level[kLevels] = {};
  std::string error;
};

namespace {

PageLevels decodePageLevels(const std::string& path);

// Runs on worker threads: whatever goes wrong comes back as the page's error.
PageLevels decodePage(const std::string& path) {
  try {
    return decodePageLevels(path);
  } catch (const std::exception& e) {
    PageLevels out;
    out.error = e.what();
    return out;
  }
}

// Reads the page, brings it to a format with alpha in the top byte, makes the rows gapless, fills
// the colour of edge texels and then builds the smaller levels. A page counts as failed only when
// level 0 is null; missing smaller levels are no error.
PageLevels decodePageLevels(const std::string& path) {
  PageLevels out;
  SDL_Surface* raw = readAtlasPage(path);
  if (!raw) {
    out.error = IMG_GetError();
    return out;
  }
  // Pages keep the order they come in (PNGs load as ABGR) as long as alpha is the top byte, which is
  // all the code below relies on; a conversion would cost a quarter of the decoding.
  const Uint32 f = raw->format->format;
  SDL_Surface* s = raw;
  if (f != SDL_PIXELFORMAT_ARGB8888 && f != SDL_PIXELFORMAT_ABGR8888) {
    s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
    // The original is released whether or not the conversion worked; afterwards `s` is the new
    // surface or null.
    SDL_FreeSurface(raw);
  }
  if (!s) {
    out.error = SDL_GetError();
    return out;
  }
  // bleedColour() walks the rows by width, so a surface with padded rows cannot go to it as it is.
  if (s->pitch != s->w * 4) {
    SDL_Surface* packed = SDL_CreateRGBSurfaceWithFormat(0, s->w, s->h, 32, s->format->format);
    SDL_BlitSurface(s, nullptr, packed, nullptr);
    SDL_FreeSurface(s);
    s = packed;
  }
  // The full level is filled before it is halved, so that four transparent texels near an edge
  // average colours that are already filled in.
  bleedColour(static_cast<uint32_t*>(s->pixels), s->w, s->h);
  out.level[0] = s;
  for (int l = 1; l < kLevels; ++l) {
    SDL_Surface* prev = out.level[l - 1];
    // A 3x3 page gives a 1x1 level and stops there. The levels not made stay null, and levelFor()
    // steps over them.
    if (prev->w < 2 || prev->h < 2) break;
    SDL_Surface* next = halfSize(prev);
    if (!next) break;
    bleedColour(static_cast<uint32_t*>(next->pixels), next->w, next->h);
    out.level[l] = next;
  }
  return out;
}

std::mutex g_prefetchMutex;
// Keyed by page path. prefetchAtlasPages() and Impl::decodePages() must build that path in the
// same way, the index's folder joined with the page name, or a prefetched page is not found and
// gets decoded a second time.
std::map<std::string, std::shared_future<PageLevels>> g_prefetched;

// A page decoded ahead by prefetchAtlasPages(), or one decoded now.
PageLevels takePage(const std::string& path) {
  // The job leaves the table under the lock, but its result is awaited after the lock is released,
  // so a slow page does not hold up the threads taking others. Leaving the table also makes the
  // taker the one owner of the surfaces.
  std::shared_future<PageLevels> job;
  {
    std::lock_guard lock(g_prefetchMutex);
    auto it = g_prefetched.find(path);
    if (it != g_prefetched.end()) {
      job = it->second;
      g_prefetched.erase(it);
    }
  }
  return job.valid() ? job.get() : decodePage(path);
}

// Bilinear alpha of a sprite's rectangle at texel coordinates (u, v) relative to its top-left, 0..1.
// Outside the rectangle (and its extruded border) the alpha is 0.
inline float sampleAlpha(const uint32_t* px, int pitch, int pageW, int pageH, const AtlasSprite& s, float u,
                         float v) {
  // Whole coordinates fall on texel centres: u = 2.25 mixes column 2 at weight 0.75 with column 3
  // at 0.25. `pitch` counts texels, not bytes.
  if (u < -1 || v < -1 || u > s.w || v > s.h) return 0;
  const float fx = u + float(s.x), fy = v + float(s.y);
  const int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
  const float tx = fx - float(x0), ty = fy - float(y0);
  auto at = [&](int x, int y) -> float {
    // One texel around the sprite may be read. For x = 10 and w = 4 that allows columns 9 to 14,
    // as long as they lie on the page; further out is another sprite's area and counts as empty.
    if (x < s.x - 1 || y < s.y - 1 || x > s.x + s.w || y > s.y + s.h || x < 0 || y < 0 || x >= pageW ||
        y >= pageH)
      return 0;
    return float(px[size_t(y) * pitch + x] >> 24) * (1.f / 255.f);
  };
  const float top = at(x0, y0) * (1 - tx) + at(x0 + 1, y0) * tx;
  const float bottom = at(x0, y0 + 1) * (1 - tx) + at(x0 + 1, y0 + 1) * tx;
  return top * (1 - ty) + bottom * ty;
}

// Folds one more value into a running hash. The order of the calls is part of the result, so the
// same inputs must be mixed in the same order each time.
inline uint64_t mixHash(uint64_t h, uint64_t v) {
  h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
  return h;
}
// Compares floats by their bits, so the smallest change counts. 0 and -0 differ here, which at
// worst causes one needless rebuild.
inline uint64_t floatBits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

}  // namespace

// --- the renderer -------------------------------------------------------------------

struct Renderer::Impl {
  Engine& engine;
  Renderer& self;
  explicit Impl(Engine& e, Renderer& r) : engine(e), self(r) {}

  // Atlases and their page textures.
  struct Page {
    // The decoded surfaces stay after the upload: masks are computed from their texels, and a
    // change of target needs them to make its textures again.
    SDL_Surface* level[kLevels] = {};
    SDL_Texture* tex[kLevels] = {};
    bool decoded = false;  // tried: level[0] is null when the file could not be read
  };
  // `pages` runs parallel to the index's list of page names, so a sprite's page number indexes
  // both.
  struct LoadedAtlas {
    std::shared_ptr<const AtlasIndex> index;
    std::vector<Page> pages;
  };
  std::vector<LoadedAtlas> atlases;
  // The atlas is kept as a number because the vector of atlases may move when it grows. The sprite
  // pointer leads into the shared index, which stays in place.
  struct SpriteRef {
    const AtlasSprite* sprite;
    int atlas;
  };
  // Sprites of all the atlases under one set of names. Where two atlases use the same name, the
  // one added first keeps it.
  std::unordered_map<std::string, SpriteRef> names;
  std::set<std::string> reportedMissing;

  // Target.
  SDL_Renderer* target = nullptr;
  // True for a target made by ensureOffscreen(), which this object must destroy. An attached one
  // belongs to the caller and is only forgotten.
  bool ownsTarget = false;
  // Makes drawItems() copy quad by quad instead of sending triangles.
  bool software = false;
  // One white texel; tinted and stretched, it draws images that have no sprite.
  SDL_Texture* white = nullptr;

  // Components that take part, in creation order.
  enum class Kind { Drawable, Camera, Mask, Canvas };
  // The typed pointers are set for drawables only and are to be used only after `ref` has been
  // found alive.
  struct Member {
    Ref<Behaviour> ref;
    Kind kind;
    Drawable* drawable = nullptr;
    SpriteRenderer* spriteRenderer = nullptr;
  };
  std::vector<Member> members;
  // Removals since the last clean-up. Their entries stay in `members` with a dead ref, so code
  // that walks the list must test each ref.
  size_t staleMembers = 0;
  bool drawing = false;  // components made while drawing join the list without moving it

  // Textures made from component pixels (labels, video frames, masked sprites), by owner and slot.
  struct DynTex {
    SDL_Texture* tex = nullptr;
    int w = 0, h = 0;
    Uint32 format = 0;
    // Names the content: the same serial means the same pixels. Labels and videos supply their
    // own, masked sprites use a hash of their inputs.
    uint64_t serial = 0;
    bool filled = false;
    int64_t lastUsed = 0;
  };
  // The outer key is the component's id, the inner one a slot: 0 for a label or a video frame,
  // kMaskSlot and up for masked quads. Map entries do not move on insertion, so a DynTex pointer
  // stays good while other textures are added.
  std::unordered_map<uint64_t, std::map<uint32_t, DynTex>> dyn;
  int64_t drawnFrames = 0;

  std::unique_ptr<TextEngine> text;

  // One textured quad on the screen: a rotated rectangle.
  struct Item {
    // The texture is borrowed. It has to live until the item has been drawn, which is why unused
    // textures are dropped only at the end of a frame.
    SDL_Texture* tex;
    int texW, texH;
    SDL_Rect src;
    float cx, cy, w, h;  // centre and size in pixels
    float angle;         // degrees, clockwise on the screen
    bool flipX, flipY;
    SDL_Color color;
    int layer, order;
  };

  struct WorldQuad {
    SpriteQuad q;
    Behaviour* owner;
    uint32_t index;               // within the owner's quads
    const SpriteRef* sprite;      // resolved once per frame, not once per camera
    SpriteRenderer* videoTarget;  // a sprite renderer that shows a VideoPlayer's frames
  };

  // `page` points into the atlases vector, so the shapes are gathered again each frame and not
  // kept.
  struct MaskShape {
    const AtlasSprite* sprite;
    const Page* page;
    Vec3 centre;
    float rotation;
    Vec2 size;  // signed world size
    float cutoff;
  };

  ~Impl() {
    // Textures go first, since destroying an SDL renderer also destroys its textures and would
    // leave these pointers dangling.
    freeTextures();
    for (auto& a : atlases)
      for (auto& p : a.pages)
        for (auto*& s : p.level)
          if (s) SDL_FreeSurface(s), s = nullptr;
    dropTarget();
  }

  void dropTarget() {
    // The software renderer draws into `surface_`, so it is destroyed before the surface is freed.
    if (ownsTarget && target) SDL_DestroyRenderer(target);
    target = nullptr;
    ownsTarget = false;
    if (self.surface_) SDL_FreeSurface(self.surface_);
    self.surface_ = nullptr;
  }

  void freeTextures() {
    // Must run while the renderer that made the textures still exists. Decoded page surfaces are
    // left alone, so the page textures can be made again without reading files.
    for (auto& a : atlases)
      for (auto& p : a.pages)
        for (auto*& t : p.tex)
          if (t) SDL_DestroyTexture(t), t = nullptr;
    for (auto& [k, m] : dyn)
      for (auto& [s, d] : m)
        if (d.tex) SDL_DestroyTexture(d.tex);
    dyn.clear();
    if (white) SDL_DestroyTexture(white);
    white = nullptr;
  }

  // --- members ---------------------------------------------------------------------

  // The part a component takes in drawing, if any.
  static std::optional<Kind> kindOf(Behaviour* b) {
    // The first match decides, so a component that is a Drawable is not also listed as a camera,
    // mask or canvas.
    if (dynamic_cast<Drawable*>(b)) return Kind::Drawable;
    if (b->isA(Camera::staticClass())) return Kind::Camera;
    if (b->isA(SpriteMask::staticClass())) return Kind::Mask;
    if (b->isA(Canvas::staticClass())) return Kind::Canvas;
    return std::nullopt;
  }

  void add(Behaviour* b) {
    const std::optional<Kind> kind = kindOf(b);
    if (!kind) return;
    Member m;
    m.kind = *kind;
    if (m.kind == Kind::Drawable) {
      m.drawable = dynamic_cast<Drawable*>(b);
      if (b->isA(SpriteRenderer::staticClass())) m.spriteRenderer = static_cast<SpriteRenderer*>(b);
    }
    m.ref = Ref<Behaviour>(b);
    if (!drawing) compact();  // headless runs may load many scenes without drawing once
    members.push_back(m);
  }

  void remove(Behaviour* b) {
    // Its textures are released at once, but its list entry is only counted. Erasing it here could
    // shift the list while draw() is walking it.
    auto it = dyn.find(b->id().key());
    if (it != dyn.end()) {
      for (auto& [s, d] : it->second)
        if (d.tex) SDL_DestroyTexture(d.tex);
      dyn.erase(it);
    }
    if (kindOf(b)) ++staleMembers;
  }

  void compact() {
    // Waits until the stale entries are about half of the list: with 100 members nothing happens
    // below 58 removals. That spreads the cost of a pass over many removals, and the 16 keeps
    // short lists from being cleaned all the time.
    if (staleMembers * 2 < members.size() + 16) return;
    std::erase_if(members, [](const Member& m) { return !m.ref; });
    staleMembers = 0;
  }

  void scanExisting() {
    // Adds the components that were there before the renderer, parents before children. Components
    // without an id are passed over.
    std::function<void(GameObject*)> walk = [&](GameObject* o) {
      for (auto& b : o->behaviours())
        if (b->id()) add(b.get());
      for (auto& c : o->children()) walk(c.get());
    };
    for (GameObject* r : engine.roots()) walk(r);
  }

  // --- atlases -----------------------------------------------------------------------

  void addAtlas(std::shared_ptr<const AtlasIndex> index) {
    if (!index) return;
    // The same index can arrive from the content folder and again with each loaded scene, so a
    // second call must change nothing.
    for (auto& a : atlases)
      if (a.index == index) return;
    LoadedAtlas la;
    la.index = index;
    la.pages.resize(index->pages.size());
    atlases.push_back(std::move(la));
    const int ai = int(atlases.size()) - 1;
    // emplace() does not replace an existing name, which gives earlier atlases precedence.
    for (auto& [name, s] : atlases.back().index->sprites) names.emplace(name, SpriteRef{&s, ai});
    if (eagerPages()) {
      decodePages(allPages());
      makePageTextures();
    }
  }

  // Decodes the listed pages that are not decoded yet, in parallel.
  void decodePages(const std::vector<std::pair<int, int>>& wanted) {
    // Takes (atlas, page) pairs. The worker threads only produce surfaces; storing them and making
    // textures happens on the calling thread, so the atlas list needs no lock.
    struct Job {
      int atlas, page;
      std::string path;
      std::future<PageLevels> levels;
    };
    std::vector<Job> jobs;
    for (auto [ai, pi] : wanted) {
      Page& p = atlases[ai].pages[pi];
      if (p.decoded) continue;
      // Set before the result is known, so that a pair listed twice starts one job and an
      // unreadable page is not tried and logged again on each frame.
      p.decoded = true;
      std::string path =
          (fs::path(atlases[ai].index->path).parent_path() / atlases[ai].index->pages[pi]).string();
      // One thread per page. If the page was prefetched, this thread just waits for that job's
      // result.
      jobs.push_back({ai, pi, path, std::async(std::launch::async, [path] { return takePage(path); })});
    }
    for (Job& j : jobs) {
      PageLevels lv = j.levels.get();
      if (!lv.level[0]) {
        log("sprite atlas " + atlases[j.atlas].index->path + ": page " + j.path + " not read (" + lv.error +
            "); its sprites are not drawn");
        continue;
      }
      // The surfaces now belong to the page and are freed in the destructor.
      for (int l = 0; l < kLevels; ++l) atlases[j.atlas].pages[j.page].level[l] = lv.level[l];
      // Uploads overlap the decoding of the pages still on their way.
      if (target) makePageTextures();
    }
  }

  std::vector<std::pair<int, int>> allPages() const {
    std::vector<std::pair<int, int>> out;
    for (size_t a = 0; a < atlases.size(); ++a)
      for (size_t p = 0; p < atlases[a].pages.size(); ++p) out.push_back({int(a), int(p)});
    return out;
  }

  // An attached window has every page ready before its first frame; headless runs decode only the
  // pages a screenshot shows, when it is taken.
  bool eagerPages() const { return target && !ownsTarget; }

  // The pages the sprites, masks and images about to be drawn are on.
  std::vector<std::pair<int, int>> pagesInUse(const std::vector<WorldQuad>& quads,
                                              const std::vector<Canvas*>& canvases) const {
    // A set, since many quads share a page.
    std::set<std::pair<int, int>> used;
    auto note = [&](const std::string& name) {
      if (const SpriteRef* r = sprite(name)) used.insert({r->atlas, r->sprite->page});
    };
    // Quads carry their resolved sprite already; masks and UI images are looked up by name here.
    // Masks have to be included although they are not drawn themselves, as their texels are needed
    // to cut other sprites.
    for (auto& q : quads)
      if (q.sprite) used.insert({q.sprite->atlas, q.sprite->sprite->page});
    for (auto& m : members)
      if (m.kind == Kind::Mask)
        if (auto* mask = static_cast<SpriteMask*>(m.ref.get()); mask && mask->isActiveAndEnabled())
          note(mask->sprite.name);
    // Goes down from the canvas object and leaves out inactive branches, as drawCanvas() does, so
    // their pages are not decoded for nothing.
    std::function<void(GameObject&)> walk = [&](GameObject& o) {
      if (auto* img = o.get<UiImage>(); img && img->enabled() && !img->sprite.empty()) note(img->sprite.name);
      for (auto& c : o.children())
        if (c->activeInHierarchy()) walk(*c);
    };
    for (Canvas* c : canvases) walk(c->obj());
    return {used.begin(), used.end()};
  }

  // Textures for the decoded pages that have none yet.
  void makePageTextures() {
    for (auto& a : atlases)
      for (auto& p : a.pages)
        for (int l = 0; l < kLevels; ++l) {
          // Skips levels that were never made and textures that exist already, so this can be
          // called after each decoded page and again each frame. A texture that failed stays null
          // and is tried again on the next call.
          if (!p.level[l] || p.tex[l]) continue;
          p.tex[l] = SDL_CreateTextureFromSurface(target, p.level[l]);
          if (!p.tex[l]) {
            log(std::string("renderer: cannot make a page texture: ") + SDL_GetError());
            continue;
          }
          SDL_SetTextureBlendMode(p.tex[l], SDL_BLENDMODE_BLEND);
          SDL_SetTextureScaleMode(p.tex[l], SDL_ScaleModeLinear);
        }
    if (!white) {
      white = SDL_CreateTexture(target, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 1, 1);
      if (white) {
        uint32_t px = 0xffffffff;
        SDL_UpdateTexture(white, nullptr, &px, 4);
        SDL_SetTextureBlendMode(white, SDL_BLENDMODE_BLEND);
      }
    }
  }

  const SpriteRef* sprite(const std::string& name) const {
    auto it = names.find(name);
    return it == names.end() ? nullptr : &it->second;
  }

  // --- targets -------------------------------------------------------------------------

  void setTarget(SDL_Renderer* r, bool owned) {
    if (r == target) return;
    // Textures belong to one SDL renderer, so all of them go before the old one is destroyed and
    // are made anew for the next.
    freeTextures();
    if (ownsTarget && target) SDL_DestroyRenderer(target);
    target = r;
    ownsTarget = owned;
    SDL_RendererInfo info{};
    software = r && SDL_GetRendererInfo(r, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
    // Only an attached target decodes everything here; for an offscreen one, draw() asks for the
    // pages in use.
    if (eagerPages()) decodePages(allPages());
    if (r) makePageTextures();
  }

  bool ensureOffscreen() {
    const int w = engine.screenWidth(), h = engine.screenHeight();
    // The offscreen target is kept as long as the screen size is unchanged, and with it the
    // textures already uploaded.
    if (self.surface_ && self.surface_->w == w && self.surface_->h == h && target) return true;
    // The new surface and renderer are both made before the old ones are touched, so a failure
    // returns with the old pair still in place.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) {
      log(std::string("renderer: no offscreen surface of ") + std::to_string(w) + "x" + std::to_string(h) +
          ": " + SDL_GetError());
      return false;
    }
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(s);
    if (!r) {
      log(std::string("renderer: no software renderer: ") + SDL_GetError());
      SDL_FreeSurface(s);
      return false;
    }
    // Destroys the old renderer before the surface it draws into is freed.
    setTarget(nullptr, false);
    if (self.surface_) SDL_FreeSurface(self.surface_);
    self.surface_ = s;
    setTarget(r, true);
    return true;
  }

  // --- component textures ---------------------------------------------------------------

  // The texture of (owner, slot), made or refilled from ARGB pixels when `serial` changed.
  DynTex* dynamicTexture(const Behaviour* owner, uint32_t slot, int w, int h, uint64_t serial,
                         const uint32_t* pixels, bool streaming, Uint32 format = SDL_PIXELFORMAT_ARGB8888) {
    if (w <= 0 || h <= 0) return nullptr;
    DynTex& d = dyn[owner->id().key()][slot];
    d.lastUsed = drawnFrames;
    // Same content and size: nothing to upload.
    if (d.filled && d.serial == serial && d.w == w && d.h == h && d.tex) return &d;
    // A change of content alone keeps the texture and refills it, so a playing video does not
    // create a texture per frame.
    if (!d.tex || d.w != w || d.h != h || d.format != format) {
      if (d.tex) SDL_DestroyTexture(d.tex);
      d.tex = SDL_CreateTexture(target, format,
                                streaming ? SDL_TEXTUREACCESS_STREAMING : SDL_TEXTUREACCESS_STATIC, w, h);
      d.w = w, d.h = h, d.format = format;
      if (!d.tex) return nullptr;
      SDL_SetTextureBlendMode(d.tex, SDL_BLENDMODE_BLEND);
      SDL_SetTextureScaleMode(d.tex, SDL_ScaleModeLinear);
    }
    // The last argument is the row length in bytes, so the pixels must come without padding
    // between rows.
    if (pixels) SDL_UpdateTexture(d.tex, nullptr, pixels, w * 4);
    d.serial = serial;
    d.filled = true;
    return &d;
  }

  // Lets callers ask before they compute or upload pixels. It compares the serial and not the
  // size, so whatever makes the serial must cover the size; maskedTexture() mixes it into its
  // hash. Being found also marks the texture as used in this frame.
  DynTex* cachedTexture(const Behaviour* owner, uint32_t slot, uint64_t serial) {
    auto it = dyn.find(owner->id().key());
    if (it == dyn.end()) return nullptr;
    auto jt = it->second.find(slot);
    if (jt == it->second.end() || !jt->second.filled || jt->second.serial != serial) return nullptr;
    jt->second.lastUsed = drawnFrames;
    return &jt->second;
  }

  // Masked-sprite textures of quads no longer drawn go after a while.
  void evictUnused() {
    // Looks once in 120 frames and drops masked textures unused for more than 120, so one goes
    // between 121 and 240 frames after its last use. Textures of labels and videos stay until
    // their component is removed.
    if (drawnFrames % 120 != 0) return;
    for (auto it = dyn.begin(); it != dyn.end();) {
      for (auto jt = it->second.begin(); jt != it->second.end();) {
        if (jt->first >= kMaskSlot && drawnFrames - jt->second.lastUsed > 120) {
          if (jt->second.tex) SDL_DestroyTexture(jt->second.tex);
          jt = it->second.erase(jt);
        } else {
          ++jt;
        }
      }
      it = it->second.empty() ? dyn.erase(it) : std::next(it);
    }
  }

  static constexpr uint32_t kMaskSlot = 1u << 16;

  // --- drawing -------------------------------------------------------------------------

  static SDL_Color toColor(Color c) {
    return {colorByte(c.r), colorByte(c.g), colorByte(c.b), colorByte(c.a)};
  }

  static int levelFor(const AtlasSprite& s, float pixelsWide, float pixelsHigh, const Page& page) {
    // Takes the less reduced of the two directions, so a sprite squeezed along one axis keeps its
    // detail along the other. The small floor prevents a division by zero.
    const float texelsPerPixel =
        std::min(float(s.w) / std::max(pixelsWide, 1e-3f), float(s.h) / std::max(pixelsHigh, 1e-3f));
    // A 64x64 sprite drawn 20 pixels wide and high has 3.2 texels per pixel and uses level 1; at
    // 16 pixels the ratio is 4 and level 2 is used. The next line steps back to a larger level
    // where this one has no texture or the sprite would be under two texels.
    int l = texelsPerPixel >= 4 ? 2 : texelsPerPixel >= 2 ? 1 : 0;
    while (l > 0 && (!page.tex[l] || (s.w >> l) < 2 || (s.h >> l) < 2)) --l;
    return l;
  }

  static SDL_Rect levelRect(const AtlasSprite& s, int l) {
    // Smaller levels round outwards, so that no texel holding a part of the sprite is cut off. For
    // x = 5, w = 6 at level 1 the rectangle runs from 2 to (11 + 1) / 2 = 6, so it is 4 wide.
    if (l == 0) return {s.x, s.y, s.w, s.h};
    const int x0 = s.x >> l, y0 = s.y >> l;
    const int x1 = (s.x + s.w + (1 << l) - 1) >> l, y1 = (s.y + s.h + (1 << l) - 1) >> l;
    return {x0, y0, std::max(1, x1 - x0), std::max(1, y1 - y0)};
  }

  std::vector<MaskShape> collectMasks() {
    // Must run after the pages in use were decoded: a mask whose page has no surface is left out,
    // and sprites would then be drawn as if it did not exist.
    std::vector<MaskShape> out;
    for (auto& m : members) {
      if (m.kind != Kind::Mask) continue;
      auto* mask = static_cast<SpriteMask*>(m.ref.get());
      if (!mask || !mask->isActiveAndEnabled() || mask->sprite.empty()) continue;
      const SpriteRef* sr = sprite(mask->sprite.name);
      if (!sr) continue;
      const Page& page = atlases[sr->atlas].pages[sr->sprite->page];
      if (!page.level[0]) continue;
      GameObject& o = mask->obj();
      // The size keeps the sign of the scale, so a mirrored object gets a mirrored mask.
      Vec3 sc = o.lossyScale();
      Vec2 ws = sr->sprite->worldSize();
      out.push_back({sr->sprite,
                     &page,
                     o.position(),
                     o.rotation(),
                     {ws.x * sc.x, ws.y * sc.y},
                     std::clamp(mask->alphaCutoff, 0.f, 0.999f)});
    }
    return out;
  }

  // The masked texture of a world quad (see render.h), from the cache when nothing moved.
  // Drawn larger than its texels, it is made at the drawn size, so that the cut edge stays as sharp as
  // the screen.
  DynTex* maskedTexture(const WorldQuad& wq, const SpriteRef& sr, int level, Vec2 signedSize, float pixelsW,
                        float pixelsH, const std::vector<MaskShape>& masks) {
    const AtlasSprite& s = *sr.sprite;
    const Page& page = atlases[sr.atlas].pages[s.page];
    SDL_Surface* src = page.level[level];
    if (!src) return nullptr;
    const SpriteQuad& q = wq.q;
    // The hash stands for the finished pixels, so whatever influences them has to be mixed in, or
    // a stale texture would be shown. The quad's colour is absent on purpose to be noted here: it
    // is applied when drawing and does not change the texels.
    uint64_t h = mixHash(uint64_t(reinterpret_cast<uintptr_t>(&s)), uint64_t(level));
    h = mixHash(h, uint64_t(q.mask));
    for (float f : {q.position.x, q.position.y, q.rotationDeg, signedSize.x, signedSize.y})
      h = mixHash(h, floatBits(f));
    for (auto& m : masks) {
      h = mixHash(h, uint64_t(reinterpret_cast<uintptr_t>(m.sprite)));
      for (float f : {m.centre.x, m.centre.y, m.rotation, m.size.x, m.size.y, m.cutoff})
        h = mixHash(h, floatBits(f));
    }
    const uint32_t slot = kMaskSlot + wq.index;

    const SDL_Rect r = levelRect(s, level);
    // At least the level's own size, else the drawn size, where the 2048 limit applies: 64 texels
    // drawn 200.3 pixels wide give 201, and drawn 40 wide they stay 64.
    const int W = std::max(r.w, std::min(2048, int(std::ceil(pixelsW))));
    const int H = std::max(r.h, std::min(2048, int(std::ceil(pixelsH))));
    h = mixHash(mixHash(h, uint64_t(W)), uint64_t(H));
    if (DynTex* hit = cachedTexture(wq.owner, slot, h)) return hit;
    std::vector<uint32_t> out(size_t(W) * H);
    const uint32_t* sp = static_cast<const uint32_t*>(src->pixels);
    const int spitch = src->pitch / 4;

    // World position of texel (u, v): origin + u * du + v * dv (texel centres).
    const float rad = q.rotationDeg * kDegToRad, cs = std::cos(rad), sn = std::sin(rad);
    // World y points up and texel rows go down, hence the negative step. A negative size reverses
    // the steps, which is how a flip reaches the positions tested against the masks.
    const float ex = signedSize.x / float(W), ey = -signedSize.y / float(H);  // per texel, y down
    const Vec2 du{cs * ex, sn * ex}, dv{-sn * ey, cs * ey};
    // The centre of the first texel, half a step in from the corner: with a size of 2 and 4 texels
    // the step is 0.5, so x starts at -1 + 0.25 = -0.75.
    const float lx0 = -signedSize.x / 2 + ex / 2, ly0 = signedSize.y / 2 + ey / 2;
    const Vec2 origin{q.position.x + cs * lx0 - sn * ly0, q.position.y + sn * lx0 + cs * ly0};

    // Each mask's texel coordinates as an affine function of (u, v).
    struct MaskMap {
      // `u0` and `v0` are the mask coordinates of output texel (0, 0); the others are their
      // changes for one step along u and along v.
      const MaskShape* m;
      float u0, uu, uv, v0, vu, vv;
      const uint32_t* px;
      int pitch, pw, ph;
      float ramp;
    };
    std::vector<MaskMap> maps;
    for (auto& m : masks) {
      // A mask with no extent covers nothing, and the mapping below would divide by its size.
      if (std::fabs(m.size.x) < 1e-6f || std::fabs(m.size.y) < 1e-6f) continue;
      // The opposite angle turns a world offset back into the mask's unrotated frame.
      const float mr = -m.rotation * kDegToRad, mc = std::cos(mr), ms = std::sin(mr);
      auto toMask = [&](Vec2 w, float& mu, float& mv) {
        const float dx = w.x - m.centre.x, dy = w.y - m.centre.y;
        const float lx = mc * dx - ms * dy, ly = ms * dx + mc * dy;
        // Centred units become 0..1 and then texels, and the last 0.5 moves to texel centres: the
        // middle of a mask 10 texels wide is at 4.5, between columns 4 and 5.
        mu = (lx / m.size.x + 0.5f) * float(m.sprite->w) - 0.5f;
        mv = (0.5f - ly / m.size.y) * float(m.sprite->h) - 0.5f;
      };
      float a0, b0, a1, b1, a2, b2;
      // The mapping is affine, so three points fix it completely. The loops below then need only
      // multiplications and additions instead of a rotation per texel.
      toMask(origin, a0, b0);
      toMask(origin + du, a1, b1);
      toMask(origin + dv, a2, b2);
      SDL_Surface* ms0 = m.page->level[0];
      maps.push_back({&m, a0, a1 - a0, a2 - a0, b0, b1 - b0, b2 - b0,
                      static_cast<const uint32_t*>(ms0->pixels), ms0->pitch / 4, ms0->w, ms0->h,
                      std::max(1e-3f, std::min(0.25f, 1 - m.cutoff))});
    }
    const bool inside = q.mask == MaskInteraction::VisibleInsideMask;
    const bool resample = W != r.w || H != r.h;
    const float stepU = float(r.w) / float(W), stepV = float(r.h) / float(H);
    auto texel = [&](int u, int v) -> uint32_t {
      if (!resample) return sp[size_t(r.y + v) * spitch + r.x + u];
      const float fx = (float(u) + 0.5f) * stepU - 0.5f, fy = (float(v) + 0.5f) * stepV - 0.5f;
      const int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
      const float tx = fx - float(x0), ty = fy - float(y0);
      auto at = [&](int x, int y) {
        // Held inside the sprite's own rectangle, so enlarging does not mix in neighbours on the
        // page.
        x = std::clamp(x, 0, r.w - 1), y = std::clamp(y, 0, r.h - 1);
        return sp[size_t(r.y + y) * spitch + r.x + x];
      };
      const uint32_t q00 = at(x0, y0), q10 = at(x0 + 1, y0), q01 = at(x0, y0 + 1), q11 = at(x0 + 1, y0 + 1);
      uint32_t res = 0;
      // Each byte is blended by itself, alpha included, so the channel order does not matter.
      for (int sh = 0; sh < 32; sh += 8) {
        const float c00 = float((q00 >> sh) & 255), c10 = float((q10 >> sh) & 255);
        const float c01 = float((q01 >> sh) & 255), c11 = float((q11 >> sh) & 255);
        const float c = (c00 * (1 - tx) + c10 * tx) * (1 - ty) + (c01 * (1 - tx) + c11 * tx) * ty;
        res |= uint32_t(std::lround(c)) << sh;
      }
      return res;
    };
    for (int v = 0; v < H; ++v) {
      for (int u = 0; u < W; ++u) {
        const uint32_t p = texel(u, v);
        uint32_t a = p >> 24;
        if (a) {
          float cover = 0;
          // Masks act as a union: the strongest cover counts, and full cover ends the search
          // early.
          for (auto& mm : maps) {
            const float mu = mm.u0 + mm.uu * float(u) + mm.uv * float(v);
            const float mv = mm.v0 + mm.vu * float(u) + mm.vv * float(v);
            const float ma = sampleAlpha(mm.px, mm.pitch, mm.pw, mm.ph, *mm.m->sprite, mu, mv);
            // Cover rises from 0 at the cutoff to 1 over a short ramp, which softens the cut edge.
            // With a cutoff of 0.5 the ramp is 0.25, so a mask alpha of 0.6 covers 0.4. At a
            // cutoff of 0.9 the ramp shrinks to 0.1, so that full alpha still covers fully.
            if (ma > mm.m->cutoff) cover = std::max(cover, std::min(1.f, (ma - mm.m->cutoff) / mm.ramp));
            if (cover >= 1) break;
          }
          const float keep = inside ? cover : 1 - cover;
          a = uint32_t(std::lround(float(a) * keep));
        }
        // The colour is kept even where alpha drops to 0, so that filtering at the cut edge does
        // not blend towards black.
        out[size_t(v) * W + u] = (a << 24) | (p & 0xffffff);
      }
    }
    ++self.stats_.maskBuilds;
    // Uses the page's own pixel format, since the colour bytes were copied in the order they came
    // in.
    return dynamicTexture(wq.owner, slot, W, H, h, out.data(), false, src->format->format);
  }

  // Turns the world quads into screen items for one camera.
  void project(const std::vector<WorldQuad>& quads, const Camera& cam, const Rect& view, const SDL_Rect& clip,
               const std::vector<MaskShape>& masks, std::vector<Item>& items) {
    // Pixels per world unit; the camera's size is half the height it shows, so a view 720 pixels
    // high with size 5 gives 72.
    const float ppu = cam.orthographicSize > 0 ? view.h / (2 * cam.orthographicSize) : 1;
    const Vec3 c = cam.obj().position();
    const float ox = view.x + view.w / 2, oy = view.y + view.h / 2;
    for (const WorldQuad& wq : quads) {
      const SpriteQuad& q = wq.q;
      // With no masks there is nothing to be inside of, so the quad is invisible. The opposite
      // setting is drawn whole in that case.
      if (q.mask == MaskInteraction::VisibleInsideMask && masks.empty()) continue;
      SDL_Texture* tex = nullptr;
      int texW = 0, texH = 0;
      SDL_Rect src{};
      Vec2 worldSize;
      const SpriteRef* sr = nullptr;
      const VideoFrame* frame = nullptr;
      VideoPlayer* video = nullptr;
      if (wq.videoTarget) {
        video = wq.videoTarget->obj().get<VideoPlayer>();
        if (video && video->isActiveAndEnabled()) frame = video->currentFrame();
      }
      sr = wq.sprite;
      if (frame) {
        // A video takes the size of the sprite it replaces. Without one it counts 100 pixels to
        // the unit, so 1920x1080 becomes 19.2 by 10.8.
        worldSize =
            sr ? sr->sprite->worldSize() : Vec2{float(frame->width) / 100.f, float(frame->height) / 100.f};
      } else {
        if (!sr) {
          if (!q.sprite.empty()) self.reportMissingSprite(q.sprite, wq.owner->obj().path());
          continue;
        }
        worldSize = sr->sprite->worldSize();
      }
      // An explicit size on the quad replaces the natural one as soon as either part is not 0.
      if (q.size.x != 0 || q.size.y != 0) worldSize = q.size;
      const Vec2 signedSize{worldSize.x * q.scale.x, worldSize.y * q.scale.y};
      const float w = std::fabs(signedSize.x) * ppu, h = std::fabs(signedSize.y) * ppu;
      if (w < 0.01f || h < 0.01f) continue;
      // Screen y grows downwards, so the vertical offset is subtracted.
      const float cx = ox + (q.position.x - c.x) * ppu, cy = oy - (q.position.y - c.y) * ppu;
      // Half the diagonal reaches the corners at whatever angle the quad is turned: for 30 by 40
      // pixels it is 25. The test below may keep a quad that is just outside, but drops none that
      // shows.
      const float reach = 0.5f * std::sqrt(w * w + h * h);
      if (cx + reach < clip.x || cy + reach < clip.y || cx - reach > clip.x + clip.w ||
          cy - reach > clip.y + clip.h)
        continue;
      // A negative scale mirrors too, and together with a flip on the same axis the two cancel.
      bool flipX = q.flipX != (signedSize.x < 0), flipY = q.flipY != (signedSize.y < 0);
      if (frame) {
        DynTex* d =
            dynamicTexture(video, 0, frame->width, frame->height, frame->serial, frame->pixels.data(), true);
        if (!d) continue;
        tex = d->tex, texW = d->w, texH = d->h, src = {0, 0, d->w, d->h};
      } else {
        const Page& page = atlases[sr->atlas].pages[sr->sprite->page];
        if (!page.tex[0]) continue;
        const int level = levelFor(*sr->sprite, w, h, page);
        if (q.mask != MaskInteraction::None && !masks.empty()) {
          // Flips are baked into the masked texture's texel positions, so the item is drawn unflipped.
          Vec2 baked{std::fabs(signedSize.x) * (flipX ? -1.f : 1.f),
                     std::fabs(signedSize.y) * (flipY ? -1.f : 1.f)};
          DynTex* d = maskedTexture(wq, *sr, level, baked, w, h, masks);
          if (!d) continue;
          ++self.stats_.maskedQuads;
          // Texels keep the sprite's own order (mirrored positions only decide their cover), so the
          // item keeps its flips.
          tex = d->tex, texW = d->w, texH = d->h, src = {0, 0, d->w, d->h};
        } else {
          tex = page.tex[level];
          // The texture's full size is needed later to turn `src` into the 0..1 coordinates of the
          // geometry calls.
          SDL_QueryTexture(tex, nullptr, nullptr, &texW, &texH);
          src = levelRect(*sr->sprite, level);
        }
      }
      // The angle changes sign because the y axis is reversed between world and screen.
      items.push_back({tex, texW, texH, src, cx, cy, w, h, -q.rotationDeg, flipX, flipY, toColor(q.color),
                       q.sortingLayer, q.sortingOrder});
    }
  }

  // Draws in the order given and does no sorting; the caller has already put the items in order.
  void drawItems(std::vector<Item>& items) {
    if (items.empty()) return;
    self.stats_.quads += int(items.size());
    if (software) {
      for (const Item& it : items) {
        // Setting a modulation makes the software blitter choose its blit again: only on a change.
        Uint8 r, g, b, a;
        SDL_GetTextureColorMod(it.tex, &r, &g, &b);
        SDL_GetTextureAlphaMod(it.tex, &a);
        if (r != it.color.r || g != it.color.g || b != it.color.b)
          SDL_SetTextureColorMod(it.tex, it.color.r, it.color.g, it.color.b);
        if (a != it.color.a) SDL_SetTextureAlphaMod(it.tex, it.color.a);
        const SDL_FRect dst{it.cx - it.w / 2, it.cy - it.h / 2, it.w, it.h};
        // Whole turns count as no turn: 720 degrees leaves a remainder of 0 and takes the plain
        // copy, which does not have to rotate.
        const bool turned = std::fabs(std::remainder(it.angle, 360.f)) > 1e-3f;
        if (!turned && !it.flipX && !it.flipY) {
          SDL_RenderCopyF(target, it.tex, &it.src, &dst);
        } else {
          const int flip = (it.flipX ? SDL_FLIP_HORIZONTAL : 0) | (it.flipY ? SDL_FLIP_VERTICAL : 0);
          SDL_RenderCopyExF(target, it.tex, &it.src, &dst, turned ? it.angle : 0.0, nullptr,
                            SDL_RendererFlip(flip));
        }
        ++self.stats_.batches;
      }
      return;
    }
    // Accelerated: runs of one texture as one geometry call.
    std::vector<SDL_Vertex> verts;
    std::vector<int> idx;
    size_t i = 0;
    while (i < items.size()) {
      SDL_Texture* tex = items[i].tex;
      verts.clear();
      idx.clear();
      // Only neighbours are joined, because blending depends on the order: textures A, A, B, A
      // make three calls, not two.
      for (; i < items.size() && items[i].tex == tex; ++i) {
        const Item& it = items[i];
        const float rad = it.angle * kDegToRad, cs = std::cos(rad), sn = std::sin(rad);
        const float hx = it.w / 2, hy = it.h / 2;
        float u0 = float(it.src.x) / it.texW, u1 = float(it.src.x + it.src.w) / it.texW;
        float v0 = float(it.src.y) / it.texH, v1 = float(it.src.y + it.src.h) / it.texH;
        // Swapping the texture coordinates mirrors the picture and leaves the corner positions
        // alone.
        if (it.flipX) std::swap(u0, u1);
        if (it.flipY) std::swap(v0, v1);
        // Corners run from the top left clockwise, and both the positions and the texture
        // coordinates follow that order.
        const float lx[4] = {-hx, hx, hx, -hx}, ly[4] = {-hy, -hy, hy, hy};
        const float uu[4] = {u0, u1, u1, u0}, vv[4] = {v0, v0, v1, v1};
        const int base = int(verts.size());
        for (int k = 0; k < 4; ++k) {
          SDL_Vertex v;
          v.position = {it.cx + lx[k] * cs - ly[k] * sn, it.cy + lx[k] * sn + ly[k] * cs};
          v.color = it.color;
          v.tex_coord = {uu[k], vv[k]};
          verts.push_back(v);
        }
        // Two triangles that share the diagonal from corner 0 to corner 2. `base` moves the
        // indices to this quad's own four vertices within the run.
        for (int k : {0, 1, 2, 0, 2, 3}) idx.push_back(base + k);
      }
      SDL_RenderGeometry(target, tex, verts.data(), int(verts.size()), idx.data(), int(idx.size()));
      ++self.stats_.batches;
    }
  }

  // A UI item from a placement and a rectangle in its local units.
  Item uiItem(const UiPlacement& p, Rect r, SDL_Texture* tex, int texW, int texH, SDL_Rect src, Color col) {
    const Affine2& m = p.toScreen;
    const Vec2 centre = m.apply({r.x + r.w / 2, r.y + r.h / 2});
    // The lengths of the transformed axes are the scale factors; the signs are lost here and come
    // back through the angle and the mirror test.
    const float sx = std::sqrt(m.a * m.a + m.b * m.b), sy = std::sqrt(m.c * m.c + m.d * m.d);
    // Canvas units are y up, the screen y down: an unturned placement has d < 0.
    const float det = m.a * m.d - m.b * m.c;
    const float angle = std::atan2(m.b, m.a) / kDegToRad;
    // An unmirrored placement has a negative determinant, as d is below 0. With a = -1 and d = -1
    // it is positive: the angle is 180 degrees, and with the vertical flip added the result is a
    // left-right mirror.
    const bool mirrored = det > 0;
    // Layer and order stay 0, since canvas items are not sorted but drawn in tree order.
    return {tex,      texW,  texH,  src,      centre.x,     centre.y, r.w * sx,
            r.h * sy, angle, false, mirrored, toColor(col), 0,        0};
  }

  void drawCanvas(Canvas& canvas, std::vector<Item>& items) {
    const UiPlacement root = uiCanvasPlacement(canvas, engine);
    // An object's image comes first, then its label, then its children, so text lies over its own
    // background and children lie over their parent.
    std::function<void(GameObject&, const UiPlacement&)> walk = [&](GameObject& o, const UiPlacement& p) {
      if (auto* img = o.get<UiImage>(); img && img->enabled()) drawImage(*img, p, items);
      if (auto* label = o.get<TextLabel>(); label && label->enabled()) drawLabel(*label, p, items);
      for (auto& c : o.children())
        if (c->activeInHierarchy() && !c->destroyed()) walk(*c, uiChildPlacement(p, *c));
    };
    walk(canvas.obj(), root);
  }

  void drawImage(UiImage& img, const UiPlacement& p, std::vector<Item>& items) {
    Rect r = p.rect;
    if (r.w <= 0 || r.h <= 0 || img.tint.a <= 0) return;
    // The square root of the determinant is the mean of the two scales: 2 by 2 gives 4 and so 2.
    // It only serves to pick a page level.
    const float scale = std::sqrt(std::fabs(p.toScreen.a * p.toScreen.d - p.toScreen.b * p.toScreen.c));
    // Returns only if a frame is available; until then the sprite or the plain tinted rectangle
    // below is drawn.
    if (img.showsVideo()) {
      if (auto* video = img.obj().get<VideoPlayer>(); video && video->isActiveAndEnabled())
        if (const VideoFrame* f = video->currentFrame()) {
          DynTex* d = dynamicTexture(video, 0, f->width, f->height, f->serial, f->pixels.data(), true);
          if (d) {
            if (img.preserveAspect) r = fitAspect(r, float(f->width) / float(f->height));
            items.push_back(uiItem(p, r, d->tex, d->w, d->h, {0, 0, d->w, d->h}, img.tint));
          }
          return;
        }
    }
    if (img.sprite.empty()) {
      if (white) items.push_back(uiItem(p, r, white, 1, 1, {0, 0, 1, 1}, img.tint));
      return;
    }
    const SpriteRef* sr = sprite(img.sprite.name);
    if (!sr) {
      self.reportMissingSprite(img.sprite.name, img.obj().path());
      return;
    }
    const AtlasSprite& s = *sr->sprite;
    const Page& page = atlases[sr->atlas].pages[s.page];
    if (!page.tex[0]) return;
    if (img.preserveAspect) r = fitAspect(r, float(s.w) / float(s.h), &img);
    const int level = levelFor(s, r.w * scale, r.h * scale, page);
    int tw, th;
    SDL_QueryTexture(page.tex[level], nullptr, nullptr, &tw, &th);
    items.push_back(uiItem(p, r, page.tex[level], tw, th, levelRect(s, level), img.tint));
  }

  // The largest rectangle of the given aspect inside r, placed by the pivot like the image itself.
  static Rect fitAspect(Rect r, float aspect, UiImage* img = nullptr) {
    // Without an image, as for video frames, the result is centred.
    Vec2 pivot{0.5f, 0.5f};
    if (img)
      if (auto* rt = img->obj().get<RectTransform>()) pivot = rt->pivot;
    float w = r.w, h = r.h;
    // The side that is too long is shortened: 200x100 with aspect 1 becomes 100x100, and a pivot
    // of 0.5 moves it right by 50.
    if (w / h > aspect)
      w = h * aspect;
    else
      h = w / aspect;
    return {r.x + (r.w - w) * pivot.x, r.y + (r.h - h) * pivot.y, w, h};
  }

  void drawLabel(TextLabel& label, const UiPlacement& p, std::vector<Item>& items) {
    if (label.text.empty() || label.tint.a <= 0) return;
    TextLabel::Raster ras = label.raster(self.text(), p.canvasScale, p.rect);
    if (!ras.image || ras.image->width <= 0 || ras.image->height <= 0) return;
    // Asked first so that unchanged text costs no upload; textUploads counts the times it changed.
    DynTex* d = cachedTexture(&label, 0, ras.serial);
    if (!d) {
      d = dynamicTexture(&label, 0, ras.image->width, ras.image->height, ras.serial, ras.image->pixels.data(),
                         false);
      ++self.stats_.textUploads;
    }
    if (!d) return;
    Item it = uiItem(p, ras.placed, d->tex, d->w, d->h, {0, 0, d->w, d->h}, label.tint);
    // Text shown at its own size lands on whole pixels, or filtering would soften every glyph.
    if (std::fabs(it.angle) < 1e-3f && std::fabs(it.w - float(d->w)) < 0.5f &&
        std::fabs(it.h - float(d->h)) < 0.5f) {
      it.w = float(d->w), it.h = float(d->h);
      // The left edge is rounded, not the centre, since an odd width has its centre on a half
      // pixel: width 5 at centre 10.3 starts at 7.8, moves to 8 and gets the centre 10.5.
      it.cx = std::round(it.cx - it.w / 2) + it.w / 2;
      it.cy = std::round(it.cy - it.h / 2) + it.h / 2;
    }
    items.push_back(it);
  }

  bool draw() {
    // Without a target only a headless engine can draw. An offscreen target is checked on each
    // frame, as the screen size may have changed since the last one.
    if (!target) {
      if (!engine.config().headless || !ensureOffscreen()) return false;
    } else if (ownsTarget && !ensureOffscreen()) {
      return false;
    }
    // Raised before textures are touched, because this number is stored as their last use.
    ++drawnFrames;
    self.stats_ = {};
    // Done before the member loop, which relies on positions staying fixed.
    compact();

    int sw = 0, sh = 0;
    SDL_GetRendererOutputSize(target, &sw, &sh);
    SDL_RenderSetClipRect(target, nullptr);
    SDL_SetRenderDrawBlendMode(target, SDL_BLENDMODE_NONE);

    // The quads of every drawable, once per frame, in hand-in order.
    std::vector<WorldQuad> quads;
    // Receives the quads of one component at a time. The loop below sets the owner and restarts
    // `index` for each, so a quad keeps the same slot for its masked texture from frame to frame
    // as long as its component hands quads in the same order.
    struct Sink : DrawSink {
      std::vector<WorldQuad>* out;
      Behaviour* owner = nullptr;
      uint32_t index = 0;
      Impl* impl;
      SpriteRenderer* videoTarget = nullptr;
      void quad(const SpriteQuad& q) override {
        out->push_back({q, owner, index++, impl->sprite(q.sprite), videoTarget});
      }
    } sink;
    sink.out = &quads;
    sink.impl = this;
    std::vector<Camera*> cams;
    std::vector<Canvas*> canvases;
    drawing = true;
    // The count is fixed at the start, so components created during collectDraws() are first drawn
    // in the next frame. The member is copied because such an addition may reallocate the list.
    for (size_t i = 0, n = members.size(); i < n; ++i) {
      const Member m = members[i];
      Behaviour* b = m.ref.get();
      if (!b || !b->isActiveAndEnabled()) continue;
      switch (m.kind) {
        case Kind::Drawable:
          sink.owner = b;
          sink.index = 0;
          sink.videoTarget = m.spriteRenderer && m.spriteRenderer->showsVideo() ? m.spriteRenderer : nullptr;
          engine.guarded(b, "collectDraws", [&] { m.drawable->collectDraws(sink); });
          break;
        case Kind::Camera:
          cams.push_back(static_cast<Camera*>(b));
          break;
        case Kind::Canvas:
          canvases.push_back(static_cast<Canvas*>(b));
          break;
        case Kind::Mask:
          break;
      }
    }
    drawing = false;
    // Comes after the collection, since only then is it known which pages the frame needs.
    if (!eagerPages()) decodePages(pagesInUse(quads, canvases));
    makePageTextures();
    // Needs the surfaces decoded just above.
    const std::vector<MaskShape> masks = collectMasks();
    // Lower depths are drawn first and so end up underneath; equal depths keep their creation
    // order.
    std::stable_sort(cams.begin(), cams.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });

    // Black outside the viewports; a first camera that covers the screen clears it with its own
    // background instead, which saves a pass over every pixel.
    bool cleared = false;
    auto covers = [&](const Rect& vp) {
      // Viewports are fractions of the screen, so 0 to 1 in both directions is all of it.
      return vp.x <= 0 && vp.y <= 0 && vp.x + vp.w >= 1 && vp.y + vp.h >= 1;
    };
    if (!cams.empty() && covers(cams.front()->viewport)) {
      const SDL_Color bg = toColor(cams.front()->background);
      SDL_SetRenderDrawColor(target, bg.r, bg.g, bg.b, 255);
      cleared = true;
    } else {
      SDL_SetRenderDrawColor(target, 0, 0, 0, 255);
    }
    SDL_RenderClear(target);

    std::vector<Item> items;
    for (Camera* cam : cams) {
      const Rect view = cam->pixelRect(float(sw), float(sh));
      // Edges are rounded rather than sizes, so two views that meet at 50.5 both use 51 and leave
      // no gap or overlap. The limits keep the rectangle on the target.
      const int x0 = std::max(0, int(std::lround(view.x))), y0 = std::max(0, int(std::lround(view.y)));
      const int x1 = std::min(sw, int(std::lround(view.x + view.w))),
                y1 = std::min(sh, int(std::lround(view.y + view.h)));
      if (x1 <= x0 || y1 <= y0) continue;
      const SDL_Rect clip{x0, y0, x1 - x0, y1 - y0};
      SDL_RenderSetClipRect(target, &clip);
      SDL_SetRenderDrawBlendMode(target, SDL_BLENDMODE_NONE);
      if (cleared) {
        cleared = false;  // only the first camera's fill is done already
      } else {
        const SDL_Color bg = toColor(cam->background);
        SDL_SetRenderDrawColor(target, bg.r, bg.g, bg.b, 255);
        // A filled rectangle instead of a clear, because SDL_RenderClear() ignores the clip
        // rectangle and would wipe the views already drawn.
        SDL_RenderFillRect(target, &clip);
      }
      items.clear();
      // The quads are shared by all cameras; only their projection is repeated.
      project(quads, *cam, view, clip, masks, items);
      // Stable, so quads with equal layer and order keep the order in which they were handed in.
      std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        if (a.layer != b.layer) return a.layer < b.layer;
        return a.order < b.order;
      });
      drawItems(items);
    }
    SDL_RenderSetClipRect(target, nullptr);

    // Canvases nested in another canvas draw as part of it.
    std::erase_if(canvases, [](Canvas* c) {
      // Looks through all the ancestors, not just the parent. A disabled outer canvas does not
      // count, so the inner one is then drawn by itself.
      for (GameObject* o = c->obj().parent(); o; o = o->parent())
        if (auto* outer = o->get<Canvas>(); outer && outer->enabled()) return true;
      return false;
    });
    // Canvases come after the cameras and without a clip rectangle, so they lie over the whole
    // picture.
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    for (Canvas* c : canvases) {
      items.clear();
      drawCanvas(*c, items);
      drawItems(items);
    }
    // SDL may hold back queued commands; flushing makes sure the pixels are in the offscreen
    // surface before a screenshot saves it.
    SDL_RenderFlush(target);
    // Last, as the items drawn above still referred to these textures.
    evictUnused();
    return true;
  }
};

void dropAtlasPrefetch() {
  // The table is emptied under the lock and the jobs are awaited outside it. get() blocks until a
  // page is finished, so this call lasts as long as the slowest decode still running.
  std::map<std::string, std::shared_future<PageLevels>> jobs;
  {
    std::lock_guard lock(g_prefetchMutex);
    jobs.swap(g_prefetched);
  }
  // Nobody took these pages: their decoded levels are ours to free.
  for (auto& [path, job] : jobs)
    for (SDL_Surface* level : job.get().level)
      if (level) SDL_FreeSurface(level);
}

// Starts one background job per page and returns without waiting for them. A missing atlas is not
// logged here. A result stays in the table until takePage() or dropAtlasPrefetch() removes it.
void prefetchAtlasPages(const std::string& jsonPath) {
  auto atlas = atlasIndex(jsonPath, false);
  if (!atlas) return;
  fs::path dir = fs::path(jsonPath).parent_path();
  std::lock_guard lock(g_prefetchMutex);
  for (auto& file : atlas->pages) {
    std::string path = (dir / file).string();
    // A page already in the table is not started again, so repeated calls are cheap.
    if (!g_prefetched.count(path))
      g_prefetched[path] = std::async(std::launch::async, [path] { return decodePage(path); }).share();
  }
}

Renderer::Renderer(Engine& engine) : impl_(std::make_unique<Impl>(engine, *this)) {
  // Existing components are scanned before the callbacks are set, so later ones arrive through the
  // callback and none is listed twice.
  impl_->scanExisting();
  engine.onBehaviourAdded([this](Behaviour* b) { impl_->add(b); });
  engine.onBehaviourRemoved([this](Behaviour* b) { impl_->remove(b); });
  // Added before the scenes' own atlases, so the content atlas wins where names clash.
  impl_->addAtlas(atlasIndex(engine.contentPath("atlas/atlas.json")));
  auto addLocal = [this](const Scene& s) {
    if (s.file().empty()) return;
    for (auto& a : atlasesForSceneFile(s.file(), impl_->engine.contentDir())) impl_->addAtlas(a);
  };
  // A scene may be loaded already, and the callback below reports only later ones.
  if (Scene* s = engine.activeScene()) addLocal(*s);
  engine.onSceneLoaded([addLocal](Scene& s) { addLocal(s); });
}

// Defined here because destroying the unique_ptr needs the complete Impl type.
Renderer::~Renderer() = default;

// The target stays the caller's property. Attaching decodes and uploads the pages of the atlases
// known so far before it returns.
void Renderer::attach(SDL_Renderer* target) { impl_->setTarget(target, false); }

bool Renderer::drawFrame() { return impl_->draw(); }

// Draws a fresh frame and saves it as a PNG. Returns an empty text on success, else the reason.
std::string Renderer::screenshot(const std::string& path) {
  if (!drawFrame()) return "nothing to draw into";
  SDL_Surface* shot = surface_;
  SDL_Surface* made = nullptr;
  // The offscreen surface already holds the pixels and is saved as it is. An attached target has
  // to be read back into a temporary surface, which is freed after saving.
  if (!shot || impl_->target == nullptr || !impl_->ownsTarget) {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(impl_->target, &w, &h);
    made = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!made ||
        SDL_RenderReadPixels(impl_->target, nullptr, SDL_PIXELFORMAT_ARGB8888, made->pixels, made->pitch)) {
      if (made) SDL_FreeSurface(made);
      return std::string("cannot read the frame back: ") + SDL_GetError();
    }
    shot = made;
  }
  int rc = IMG_SavePNG(shot, path.c_str());
  if (made) SDL_FreeSurface(made);
  if (rc != 0) return "cannot write " + path + ": " + IMG_GetError();
  return "";
}

const AtlasSprite* Renderer::findSprite(const std::string& name) const {
  // The result points into an index that the renderer keeps, so it must not be used after the
  // renderer is gone.
  const Impl::SpriteRef* r = impl_->sprite(name);
  return r ? r->sprite : nullptr;
}

namespace {
std::mutex g_warnedMutex;
std::set<std::string> g_warnedAtLoad;
}  // namespace

// Called for sprites already reported while loading, so that reportMissingSprite() does not say
// the same again for them.
void noteSpriteWarnedAtLoad(const std::string& name) {
  std::lock_guard lock(g_warnedMutex);
  g_warnedAtLoad.insert(name);
}

void Renderer::reportMissingSprite(const std::string& name, const std::string& where) {
  if (impl_->atlases.empty()) return;  // the missing atlas itself was reported
  {
    std::lock_guard lock(g_warnedMutex);
    if (g_warnedAtLoad.count(name)) return;  // its scene file's line said so already
  }
  // Logged once per name, so only the first object that uses the missing sprite is named. Without
  // this the line would repeat each frame.
  if (impl_->reportedMissing.insert(name).second) log(where + ": no sprite \"" + name + "\" in the atlas");
}

void Renderer::addAtlas(std::shared_ptr<const AtlasIndex> atlas) { impl_->addAtlas(std::move(atlas)); }

TextEngine& Renderer::text() {
  // Made on first use, so a run that shows no text does not load fonts.
  if (!impl_->text) {
    impl_->text = std::make_unique<TextEngine>();
    impl_->text->loadFonts(impl_->engine.contentPath("fonts"));
  }
  return *impl_->text;
}

}  // namespace bz
