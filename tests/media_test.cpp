// Checks on the generated media in build/content (made by the content_media target): the atlas
// is well-formed, every name the app looks up exists, and every recorded clip length is the real
// length of its file.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Root for every path below. BIMZEL_BUILD_DIR has to be defined by the build as a path string;
// each test then reads an index or the atlas from a folder under this one.
const fs::path kContent = fs::path(BIMZEL_BUILD_DIR) / "content";

// Each name is used exactly as spelled, both as a key in sounds/index.json and as the stem of an
// .ogg file, so correcting an odd spelling here breaks the match.
const std::vector<std::string> kEffects = {
    "wrongEffect", "clickObject", "collision", "itemMovein", "objScale", "itemmoveout", "ketch", "placesound",
    "eating", "cart", "train", "horn", "monkey", "monkey2", "bird1", "bird2", "cat1", "cat2", "treasurebox", "move",
    "move1", "truck", "click", "babywrong1", "babywrong2", "babywrong3", "correct1", "correct2", "correct3", "yay",
    "circusjmp", "jmp", "celbartion", "windSound", "handpump", "celebaration2", "parrot", "eatingcelebrate", "dog",
    "rabit", "wow1", "wow2", "rabit1x", "pantring", "girlmain", "boymain", "catmain", "rabitmain", "chestAppers",
    "chestshake"};

// Each entry is checked in two tests: as the sprite "page_" + name in the atlas, and as the clips
// "en/" + name and "ar/" + name in the voice folder.
const std::vector<std::string> kPages = {"train", "truck", "cart",     "toys",  "shapes",   "clock",
                                         "feeding", "birds", "boat",   "box",   "sea",      "treasure",
                                         "fruits", "balloons", "piano", "lullabies"};

// A file that can't be opened gives an empty vector rather than an error, so callers have to check
// the size before they index into the result.
std::vector<uint8_t> read_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Throws on a missing file or malformed JSON, which gtest reports as a failure of the running
// test.
nlohmann::json read_json(const fs::path& p) {
  std::ifstream in(p);
  if (!in) throw std::runtime_error(p.string() + " is missing: build the content_media target");
  return nlohmann::json::parse(in);
}

// Each byte is widened to uint32_t before its shift, because a plain byte promotes to signed int
// and 0x80 << 24 doesn't fit there. Example: 00 00 08 00 reads as 2048.
uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint32_t le32(const uint8_t* p) { return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]; }

struct PngInfo {
  bool ok = false;
  uint32_t w = 0, h = 0;
  int depth = 0, colour = 0;
};

PngInfo png_info(const fs::path& p) {
  const auto b = read_bytes(p);
  static const uint8_t sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  PngInfo info;
  // 33 bytes are the 8-byte signature plus a whole IHDR chunk (4 length, 4 type, 13 data, 4 CRC).
  // The size test comes first, so the later reads stay inside the buffer even for an empty one.
  if (b.size() < 33 || !std::equal(sig, sig + 8, b.begin()) || std::string(b.begin() + 12, b.begin() + 16) != "IHDR")
    return info;
  info.ok = true;
  info.w = be32(&b[16]);
  info.h = be32(&b[20]);
  info.depth = b[24];
  info.colour = b[25];
  return info;
}

// Length and format of an Ogg Vorbis file, read from its pages: the identification header gives
// channels and rate, the last page's granule position the number of samples.
struct OggInfo {
  bool ok = false;
  int channels = 0;
  uint32_t rate = 0;
  double seconds = 0;
};

OggInfo ogg_info(const fs::path& p) {
  const auto b = read_bytes(p);
  OggInfo info;
  // 58 bytes are the smallest first page: a 27-byte header, one segment-table entry and the
  // 30-byte identification packet. This bound also keeps b.size() - 4 below from wrapping.
  if (b.size() < 58 || std::string(b.begin(), b.begin() + 4) != "OggS") return info;
  // Byte 26 counts the segment-table entries that sit between the page header and its data; with
  // one entry the body starts at 28.
  const size_t body = 27 + b[26];
  if (b.size() < body + 16 || b[body] != 1 || std::string(b.begin() + body + 1, b.begin() + body + 7) != "vorbis")
    return info;
  info.channels = b[body + 11];
  info.rate = le32(&b[body + 12]);
  // Searches backwards so that the first usable page found is the last one in the file.
  for (size_t i = b.size() - 4; i-- > 0;) {
    if (b[i] == 'O' && b[i + 1] == 'g' && b[i + 2] == 'g' && b[i + 3] == 'S' && i + 14 <= b.size()) {
      int64_t granule = 0;
      // The granule position is 8 little-endian bytes at offset 6 of the page, so the loop starts
      // from the highest byte.
      for (int k = 7; k >= 0; --k) granule = granule << 8 | b[i + 6 + k];
      // A granule of -1 marks a page on which no packet ends, so the search moves on to an earlier
      // page.
      if (granule < 0) continue;
      // For example, 66150 samples at 44100 Hz give 1.5 s.
      info.seconds = static_cast<double>(granule) / info.rate;
      // This is the one place ok can become true, so a file without a usable page, or with a rate
      // of 0, is reported as unreadable.
      info.ok = info.rate > 0;
      break;
    }
  }
  return info;
}

// Every clip named in DIR/index.json: a mono OGG whose real length is the recorded one.
void expect_index_matches_files(const fs::path& dir) {
  const auto index = read_json(dir / "index.json");
  ASSERT_TRUE(index.is_object()) << dir;
  // A name may hold a folder, as "en/train" does in the voice index, and then leads to
  // dir/en/train.ogg.
  for (const auto& [name, secs] : index.items()) {
    const OggInfo o = ogg_info(dir / (name + ".ogg"));
    // A failed ASSERT leaves only this helper: the remaining clips of the index go unchecked, but
    // the calling test carries on.
    ASSERT_TRUE(o.ok) << dir / (name + ".ogg") << " is missing or not Ogg Vorbis";
    EXPECT_EQ(o.channels, 1) << name;
    EXPECT_TRUE(o.rate == 44100 || o.rate == 48000) << name << ": " << o.rate << " Hz";
    ASSERT_TRUE(secs.is_number()) << name;
    EXPECT_GT(secs.get<double>(), 0.0) << name;
    EXPECT_NEAR(secs.get<double>(), o.seconds, 0.002) << name << ": index.json disagrees with the file";
  }
}

TEST(Media, AtlasRectsLieInsideTheirPagesAndNeverTouch) {
  const auto atlas = read_json(kContent / "atlas" / "atlas.json");
  ASSERT_EQ(atlas.at("format"), 1);
  std::vector<PngInfo> pages;
  for (const auto& page : atlas.at("pages")) {
    const PngInfo info = png_info(kContent / "atlas" / page.get<std::string>());
    // Stopping here keeps pages in step with the atlas list, since sprites refer to a page by its
    // position.
    ASSERT_TRUE(info.ok) << page << " is not a PNG";
    EXPECT_LE(info.w, 2048u);
    EXPECT_LE(info.h, 2048u);
    EXPECT_EQ(info.depth, 8) << page;
    EXPECT_EQ(info.colour, 6) << page << " is not RGBA";
    pages.push_back(info);
  }
  struct R {
    std::string name;
    int page, x, y, w, h;
  };
  std::vector<R> rects;
  for (const auto& [name, s] : atlas.at("sprites").items()) {
    R r{name, s.at("page"), s.at("x"), s.at("y"), s.at("w"), s.at("h")};
    ASSERT_GE(r.page, 0) << name;
    // Both page checks are ASSERTs because r.page indexes pages just below.
    ASSERT_LT(r.page, static_cast<int>(pages.size())) << name;
    EXPECT_GT(s.at("ppu").get<int>(), 0) << name;
    EXPECT_GT(r.w, 0) << name;
    EXPECT_GT(r.h, 0) << name;
    EXPECT_GE(r.x, 0) << name;
    EXPECT_GE(r.y, 0) << name;
    EXPECT_LE(static_cast<uint32_t>(r.x + r.w), pages[r.page].w) << name;
    EXPECT_LE(static_cast<uint32_t>(r.y + r.h), pages[r.page].h) << name;
    rects.push_back(r);
  }
  // at least 2 px of padding between any two sprites
  for (size_t i = 0; i < rects.size(); ++i)
    for (size_t j = i + 1; j < rects.size(); ++j) {
      const R &a = rects[i], &b = rects[j];
      if (a.page != b.page) continue;
      // A gap along one axis is enough. With a.x = 10 and a.w = 20, b.x = 32 passes and 31 fails
      // unless another side is clear.
      const bool apart = a.x + a.w + 2 <= b.x || b.x + b.w + 2 <= a.x || a.y + a.h + 2 <= b.y || b.y + b.h + 2 <= a.y;
      EXPECT_TRUE(apart) << a.name << " and " << b.name << " overlap or touch";
    }
}

TEST(Media, AtlasHasTheSpritesTheScreensNeed) {
  const auto sprites = read_json(kContent / "atlas" / "atlas.json").at("sprites");
  for (const auto& p : kPages) EXPECT_TRUE(sprites.contains("page_" + p)) << "page_" << p;
  for (const char* n : {"btn_home", "btn_back", "btn_play", "btn_gear", "logo", "logo_ar", "logo_ur", "bg_sky",
                        "bg_night", "star", "eye_white", "pupil", "train_engine", "emoji_apple", "emoji_pizza"})
    EXPECT_TRUE(sprites.contains(n)) << n;
  // A full background, whatever resolution it is stored at, covers the view of a 4:3 screen (19.2 x
  // 14.4 world units), of a 5:4 one (17.6 x 14.1, its centre moved 0.975 to the right) and the
  // tallest view a scene asks for (Mini Games on 5:4: 19.25 x 15.4).
  for (const auto& [name, bg] : sprites.items()) {
    if (name.rfind("bg_", 0) != 0) continue;
    const double ppu = bg.at("ppu").get<double>();
    // The background has to reach 0.975 + 8.8 units from its centre on the right, so twice that in
    // width, 19.5 after the tolerance. At 100 ppu, 1920 px is only 19.2 units and fails.
    EXPECT_GE(bg.at("w").get<double>() / ppu, 2 * (0.975 + 8.8) - 0.05) << name;
    EXPECT_GE(bg.at("h").get<double>() / ppu, 15.4 - 0.05) << name;
  }
}

TEST(Media, EveryEffectHasAClipAndAMeasuredLength) {
  const auto index = read_json(kContent / "sounds" / "index.json");
  for (const auto& n : kEffects) {
    EXPECT_TRUE(index.contains(n)) << n << " missing from sounds/index.json";
    EXPECT_TRUE(fs::exists(kContent / "sounds" / (n + ".ogg"))) << n;
  }
  // The loop above proves the required names exist; this call measures every clip in the index,
  // including ones not listed in kEffects.
  expect_index_matches_files(kContent / "sounds");
}

TEST(Media, EveryPageNameIsSpokenInBothLanguages) {
  const auto index = read_json(kContent / "voice" / "index.json");
  for (const auto& p : kPages)
    for (const char* lang : {"en", "ar"}) {
      const std::string key = std::string(lang) + "/" + p;
      EXPECT_TRUE(index.contains(key)) << key;
      EXPECT_TRUE(fs::exists(kContent / "voice" / lang / (p + ".ogg"))) << key;
    }
  expect_index_matches_files(kContent / "voice");
}

TEST(Media, NotesAndMusicLengthsMatchTheirFiles) {
  const auto notes = read_json(kContent / "notes" / "index.json");
  for (const char* n : {"C4", "D4", "E4", "F4", "G4", "A4", "B4", "C5", "D5", "E5"}) {
    EXPECT_TRUE(notes.contains(n)) << n;
    // Each of the ten notes is needed twice, plain and with the xylo_ prefix.
    EXPECT_TRUE(notes.contains(std::string("xylo_") + n)) << n;
  }
  expect_index_matches_files(kContent / "notes");
  const auto music = read_json(kContent / "music" / "index.json");
  for (const char* m : {"menu", "dance", "lullaby1", "lullaby2", "lullaby3", "celebrate"})
    EXPECT_TRUE(music.contains(m)) << m;
  expect_index_matches_files(kContent / "music");
}

TEST(Media, IntroClipAndItsSoundHaveTheRecordedLength) {
  const auto intro = read_json(kContent / "video" / "index.json").at("intro");
  const double secs = intro.at("seconds");
  const int frames = intro.at("frames"), fps = intro.at("fps");
  EXPECT_GT(secs, 0.0);
  // Frame count and length must agree after rounding: 4.5 s at 30 fps means 135 frames.
  EXPECT_EQ(frames, static_cast<int>(std::lround(secs * fps)));
  const auto webm = read_bytes(kContent / "video" / "intro.webm");
  // be32 reads four bytes, and a missing file arrives here as an empty vector.
  ASSERT_GE(webm.size(), 4u);
  EXPECT_EQ(be32(webm.data()), 0x1A45DFA3u) << "intro.webm is not a Matroska/WebM file";
  const OggInfo jingle = ogg_info(kContent / "video" / "intro.ogg");
  ASSERT_TRUE(jingle.ok);
  EXPECT_NEAR(jingle.seconds, secs, 0.02);
}

}  // namespace
