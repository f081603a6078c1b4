// Drawing: fixture scenes against reference pictures, the pixels that show sorting, masks, cameras and
// video, the caches, missing assets, and the desktop window under Xvfb.
#include "platform/render.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/sprite.h"
#include "platform/ui.h"
#include "platform/video_player.h"
#include "tests/test_support.h"

namespace bz {
namespace {

namespace fs = std::filesystem;

std::string renderFixture(const std::string& name) {
  return std::string(BIMZEL_FIXTURES) + "/render/" + name;
}

using Logs = test::LogCapture;

// A fixture scene in a headless engine with the build's content (fonts).
struct Scene {
  // Held by pointer because the engine can be built only after the constructor body has put the
  // screen size into the config.
  std::unique_ptr<Engine> engine;
  explicit Scene(const std::string& file, int w = 320, int h = 180) {
    EngineConfig cfg = test::contentConfig();
    cfg.screenWidth = w;
    cfg.screenHeight = h;
    engine = std::make_unique<Engine>(cfg);
    // Loading answers with an error text, and an empty one means success. EXPECT rather than
    // ASSERT, since a constructor cannot return early the way ASSERT needs; a failed load is
    // recorded and the test goes on.
    std::string err = engine->loadSceneFileNow(renderFixture(file));
    EXPECT_EQ(err, "") << file;
  }
  Renderer& renderer() { return engine->service<Renderer>(); }
  GameObject& obj(const std::string& path) {
    GameObject* o = engine->findPath(path);
    EXPECT_TRUE(o) << path;
    return *o;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine->frame();
  }
  // Draws the present state without running a frame, so two calls in a row show the same moment of
  // the engine clock; the cache tests rely on that. The surface belongs to the renderer: callers
  // read it and do not free it.
  SDL_Surface* draw() {
    EXPECT_TRUE(renderer().drawFrame());
    return renderer().offscreen();
  }
};

// Expects 32-bit pixels with the colour in the low 24 bits; the mask drops the alpha byte. The
// pitch is in bytes, so a quarter of it is the row length in pixels: with a pitch of 1280, pixel
// (5, 2) is element 2 * 320 + 5 = 645.
uint32_t pixel(SDL_Surface* s, int x, int y) {
  return static_cast<const uint32_t*>(s->pixels)[size_t(y) * (s->pitch / 4) + x] & 0xffffff;
}

// The largest difference in any one of the three channels, not their sum. Blue 0x2060e0 against
// background 0x203040 gives 0 for red, 48 for green and 160 for blue, so the gap is 160.
int channelGap(uint32_t a, uint32_t b) {
  int worst = 0;
  for (int sh = 0; sh < 24; sh += 8)
    worst = std::max(worst, std::abs(int((a >> sh) & 255) - int((b >> sh) & 255)));
  return worst;
}

// Pads to six digits, so black reads #000000 in a failure message and not #0.
std::string hex(uint32_t c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%06x", c);
  return buf;
}

// Share of pixels whose colour differs by more than a faint filtering difference.
double differingShare(SDL_Surface* a, SDL_Surface* b) {
  // Pictures of different size count as wholly different, which also keeps the loop below from
  // reading outside the smaller one.
  if (a->w != b->w || a->h != b->h) return 1;
  // Each pixel adds 1 when its worst channel is more than 40 off, however far off it is. The
  // result is a share from 0 to 1.
  long off = 0;
  for (int y = 0; y < a->h; ++y)
    for (int x = 0; x < a->w; ++x) off += channelGap(pixel(a, x, y), pixel(b, x, y)) > 40;
  return double(off) / (double(a->w) * a->h);
}

// Converts whatever format the file has to the layout pixel() reads. The conversion makes a new
// surface, so the loaded one is freed here and the caller frees the result. Null means the file
// could not be read or converted.
SDL_Surface* loadArgb(const std::string& path) {
  SDL_Surface* raw = IMG_Load(path.c_str());
  if (!raw) return nullptr;
  SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(raw);
  return s;
}

// --- pictures ------------------------------------------------------------------------

// Each fixture after its first frame, against the picture checked in beside it (looked at by eye when
// it was made). BIMZEL_WRITE_REFERENCES=1 writes the pictures anew.
TEST(RenderPictures, FixturesMatchTheirReferences) {
  for (const char* name : {"sorting", "masks", "ui", "arabic", "cameras"}) {
    SCOPED_TRACE(name);
    Scene scene(std::string(name) + ".json");
    scene.frames(1);
    SDL_Surface* got = scene.draw();
    ASSERT_TRUE(got);
    const std::string ref = renderFixture(std::string(name) + ".png");
    // Written before the reference is loaded, so a writing run compares the new picture with
    // itself. It shows nothing about correctness until someone has looked at the pictures.
    if (std::getenv("BIMZEL_WRITE_REFERENCES")) IMG_SavePNG(got, ref.c_str());
    SDL_Surface* want = loadArgb(ref);
    ASSERT_TRUE(want) << "no reference " << ref;
    const double share = differingShare(got, want);
    // At 320x180 there are 57600 pixels, so up to 576 of them may differ before the fixture fails.
    // The failing picture is kept in the temporary directory for comparison by eye.
    if (share > 0.01) {
      const std::string actual = testing::TempDir() + name + "-actual.png";
      IMG_SavePNG(got, actual.c_str());
      ADD_FAILURE() << share * 100 << "% of the pixels differ from " << ref << "; this run drew " << actual;
    }
    SDL_FreeSurface(want);
  }
}

// The pixels that say whether sorting, masks, letterboxing and aspect fitting work, each with the
// reason it must look so (320x180 screens, 50 pixels per world unit).
TEST(RenderPictures, KeyPixels) {
  // Any two of these colours are at least 64 apart in some channel (background against black, for
  // example: 0x40 in blue). The tolerance of 24 below therefore cannot take one for another.
  constexpr uint32_t kBackground = 0x203040, kOrange = 0xf08020, kBlue = 0x2060e0, kYellow = 0xf0d020,
                     kPurple = 0x7030a0, kBlack = 0x000000, kCornerBackground = 0x602020;
  struct Case {
    const char* scene;
    // Screen pixels from the top left corner, y growing downwards.
    int x, y;
    uint32_t colour;
    const char* why;
  } cases[] = {
      {"sorting", 95, 85, kBlue, "a higher order draws on top though it was made first"},
      {"sorting", 80, 115, kOrange, "a lower layer draws below whatever its order"},
      {"sorting", 220, 80, kBlue, "equal layer and order: the later component on top"},
      {"sorting", 290, 172, kBackground, "a disabled renderer draws nothing"},
      {"masks", 90, 75, kYellow, "inside the mask the sprite shows"},
      {"masks", 35, 90, kBackground, "outside the mask an inside-only sprite is cut"},
      {"masks", 240, 100, kBackground, "an outside-only sprite has a hole where the mask is"},
      {"masks", 290, 70, kPurple, "away from the mask the outside-only sprite shows"},
      {"masks", 80, 43, kOrange, "a sprite without interaction ignores the mask it crosses"},
      {"cameras", 5, 90, kBlack, "outside a smaller viewport the screen is black"},
      {"cameras", 160, 170, kBackground, "the viewport is filled with its camera's background"},
      {"cameras", 264, 36, kBlue, "the second camera draws its view inside its own viewport"},
      {"cameras", 230, 15, kCornerBackground, "the second camera draws after the first (higher depth)"},
      {"ui", 292, 27, kBlue, "an image keeping its aspect sits at its pivot side"},
      {"ui", 262, 27, kBackground, "an image keeping its aspect is not stretched"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.scene) + " at " + std::to_string(c.x) + "," + std::to_string(c.y) + ": " +
                 c.why);
    // Each case loads its scene afresh, so no case depends on what an earlier one drew.
    Scene scene(std::string(c.scene) + ".json");
    scene.frames(1);
    SDL_Surface* s = scene.draw();
    ASSERT_TRUE(s);
    const uint32_t got = pixel(s, c.x, c.y);
    EXPECT_LE(channelGap(got, c.colour), 24) << "got " << hex(got) << ", want " << hex(c.colour);
  }
}

// The tie order follows creation, not the place in the tree: an object made at run time as the child
// of the first root draws over an older one of equal order; raising the older one's order puts it
// back on top.
TEST(RenderSorting, LaterComponentsDrawOverEarlierOnesOfEqualOrder) {
  Scene scene("sorting.json");
  scene.frames(1);
  GameObject* late = scene.engine->createObject("Late", &scene.obj("/Main Camera"));
  // At 50 pixels per world unit around the screen centre (160, 90), this is pixel 160 + 1.2 * 50 =
  // 220 across and 90 - 0.2 * 50 = 80 down: the very point where KeyPixels finds the later of the
  // two tied discs on top.
  late->setPosition({1.2f, 0.2f, 0});
  late->setLocalScale({2, 2, 1});
  auto* r = late->add<SpriteRenderer>();
  r->sprite = "arrow";
  // The same order as the disc it has to cover, so that creation decides and not the order.
  r->sortingOrder = 2;
  scene.frames(1);
  const uint32_t green = 0x20a040;
  EXPECT_LE(channelGap(pixel(scene.draw(), 220, 80), green), 24)
      << "the new arrow should cover the older disc";
  // No frame runs between this change and the next picture, so the renderer has to take the order
  // as it stands when it draws.
  scene.obj("/TieB").get<SpriteRenderer>()->sortingOrder = 3;
  EXPECT_LE(channelGap(pixel(scene.draw(), 220, 80), 0x2060e0), 24) << "a higher order wins again";
}

// --- caches --------------------------------------------------------------------------

TEST(RenderCaches, LabelPicturesAreRemadeOnlyWhenTheirTextChanges) {
  // The counters in stats() describe the last drawn frame and do not add up over frames: the
  // sequence 1, 0, 1 below depends on it.
  Scene scene("ui.json");
  scene.frames(1);
  scene.draw();
  EXPECT_EQ(scene.renderer().stats().textUploads, 1);
  auto* label = scene.obj("/Canvas/Panel/Label").get<TextLabel>();
  label->setColor({1, 0, 0, 0.5f});
  scene.draw();
  EXPECT_EQ(scene.renderer().stats().textUploads, 0) << "a colour or alpha change is a tint";
  label->text = "Bye";
  scene.draw();
  EXPECT_EQ(scene.renderer().stats().textUploads, 1);
}

// A cut sprite is kept from one drawing to the next. The first picture builds both masked sprites,
// an unchanged one builds none, and moving a single mask builds both again, because either sprite
// may be touched by it.
TEST(RenderCaches, MaskedSpritesAreCutAgainOnlyWhenSomethingMoved) {
  Scene scene("masks.json");
  scene.frames(1);
  scene.draw();
  EXPECT_EQ(scene.renderer().stats().maskedQuads, 2);
  EXPECT_EQ(scene.renderer().stats().maskBuilds, 2);
  scene.draw();
  EXPECT_EQ(scene.renderer().stats().maskBuilds, 0);
  // The mask's centre goes to pixel (210, 100). The point tested below, (240, 100), lay in the
  // hole before the move and must now show the sprite.
  scene.obj("/MaskR").setPosition({1.0f, -0.2f, 0});
  SDL_Surface* s = scene.draw();
  EXPECT_EQ(scene.renderer().stats().maskBuilds, 2) << "every masked sprite sees every mask";
  EXPECT_GT(channelGap(pixel(s, 240, 100), 0x203040), 24) << "the hole moved away from here";
}

// --- assets ----------------------------------------------------------------------------

TEST(RenderAssets, MissingSpriteIsReportedOnceWithFileLineObjectAndField) {
  // The capture has to exist before the scene, because the message is expected while the scene
  // loads, before any frame has run.
  Logs logs;
  Scene scene("missing_sprite.json");
  ASSERT_EQ(logs.count("no_such_sprite"), 1) << logs.all();
  // The whole wording is compared: file and line, object path, class and field are what someone
  // editing the scene needs to find the mistake.
  EXPECT_EQ(
      logs.count("missing_sprite.json:9: object /Lost, behaviour SpriteRenderer, field 'sprite': no sprite "
                 "\"no_such_sprite\" in the atlas"),
      1)
      << logs.all();
  scene.frames(2);
  SDL_Surface* s = scene.draw();
  EXPECT_EQ(logs.count("no_such_sprite"), 1) << "drawing must not say it again:\n" << logs.all();
  EXPECT_LE(channelGap(pixel(s, 210, 90), 0xf08020), 24) << "the rest of the scene draws";
  EXPECT_EQ(scene.obj("/Lost").get<SpriteRenderer>()->sprite.name, "no_such_sprite") << "kept for print";

  // Set from code (an animation, a behaviour): one line naming the object, however often it is drawn.
  scene.obj("/Found").get<SpriteRenderer>()->setSpriteName("also_missing");
  // Drawn twice on purpose: a report made for each drawing would give two lines.
  scene.draw();
  scene.draw();
  EXPECT_EQ(logs.count("/Found: no sprite \"also_missing\" in the atlas"), 1) << logs.all();
}

// Four ways for the atlas to fail, each with a scene of three sprites. A report for each sprite
// would give three lines; exactly one is allowed through loading, a frame and a drawing.
TEST(RenderAssets, AnAbsentOrBrokenAtlasIsOneLineNotOnePerSprite) {
  const char* kThree =
      R"({"format": 1, "pages": ["atlas0.png"], "sprites": {"a": {"page": 0, "x": 0, "y": 0, "w": 4, "h": 4},
         "b": {"page": 0, "x": 4, "y": 0, "w": 4, "h": 4}, "c": {"page": 0, "x": 8, "y": 0, "w": 4, "h": 4}}})";
  struct Case {
    const char* name;
    const char* atlasText;  // nullptr: no atlas file
    // The damaged page starts with a genuine PNG signature, so a check of the first bytes alone
    // would accept it; the failure has to come from reading the rest.
    const char* pageBytes;  // nullptr: no page file
    // Part of the one expected line, enough to tell the four causes apart.
    const char* want;
  } cases[] = {
      {"absent", nullptr, nullptr, "no sprite atlas at "},
      {"broken", "{\"format\": 1, \"pages\": [", nullptr, "not valid JSON"},
      {"page missing", kThree, nullptr, "atlas0.png not read"},
      {"page damaged", kThree, "\x89PNG\r\n\x1a\n this is not an image", "atlas0.png not read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = fs::path(testing::TempDir()) / ("bimzel-render-atlas-" + std::string(c.name));
    // Leftovers of an earlier run would put an atlas where the "absent" case needs none.
    fs::remove_all(dir);
    fs::create_directories(dir / "content" / "atlas");
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before the engine opens it.
    if (c.atlasText) std::ofstream(dir / "content" / "atlas" / "atlas.json") << c.atlasText;
    if (c.pageBytes) std::ofstream(dir / "content" / "atlas" / "atlas0.png") << c.pageBytes;
    const fs::path sceneFile = dir / "three.json";
    std::ofstream(sceneFile) << R"({"format": 1, "objects": [
      {"name": "A", "behaviours": [{"class": "SpriteRenderer", "sprite": "a"}]},
      {"name": "B", "behaviours": [{"class": "SpriteRenderer", "sprite": "b"}]},
      {"name": "C", "behaviours": [{"class": "SpriteRenderer", "sprite": "c"}]}]})";
    Logs logs;
    EngineConfig cfg;
    cfg.contentDir = (dir / "content").string();
    Engine engine(cfg);
    ASSERT_EQ(engine.loadSceneFileNow(sceneFile.string()), "");
    engine.frame();
    engine.service<Renderer>().drawFrame();
    // Counts every captured line, not just those about the atlas, so an additional message of any
    // kind fails the case.
    EXPECT_EQ(logs.lines.size(), 1u) << logs.all();
    EXPECT_EQ(logs.count(c.want), 1) << logs.all();
    // Even when a page is at fault, the line also names the atlas.json that asked for it.
    EXPECT_EQ(logs.count((dir / "content" / "atlas" / "atlas.json").string()), 1) << "names the file";
  }
}

// The fast page reader must give exactly SDL_image's pixels, for every PNG row filter the pages use.
TEST(RenderAssets, PagesReadExactlyAsSdlImageReadsThem) {
  std::vector<std::string> pages = {renderFixture("atlas/atlas0.png")};
  const fs::path content = BIMZEL_BUILD_DIR "/content/atlas";
  // With an error code the iterator does not throw when the directory is absent; it is simply
  // empty, and the fixture page alone is compared.
  std::error_code ec;
  for (auto& e : fs::directory_iterator(content, ec))
    if (e.path().extension() == ".png") pages.push_back(e.path().string());
  for (const std::string& page : pages) {
    SCOPED_TRACE(page);
    SDL_Surface* got = readAtlasPage(page);
    SDL_Surface* raw = IMG_Load(page.c_str());
    ASSERT_TRUE(got && raw);
    // Brought to the reader's own pixel format, since the comparison below is of raw bytes.
    SDL_Surface* want = SDL_ConvertSurfaceFormat(raw, got->format->format, 0);
    ASSERT_EQ(got->w, want->w);
    ASSERT_EQ(got->h, want->h);
    // Counts rows, not pixels: each row that differs anywhere adds 1. Rows are compared one at a
    // time over width * 4 bytes, because the two surfaces may have different pitches and the
    // padding at the end of a row means nothing.
    long differing = 0;
    for (int y = 0; y < got->h; ++y)
      differing +=
          std::memcmp(static_cast<uint8_t*>(got->pixels) + size_t(y) * got->pitch,
                      static_cast<uint8_t*>(want->pixels) + size_t(y) * want->pitch, size_t(got->w) * 4) != 0;
    EXPECT_EQ(differing, 0) << "rows differ";
    SDL_FreeSurface(got);
    SDL_FreeSurface(raw);
    SDL_FreeSurface(want);
  }
}

// --- video ---------------------------------------------------------------------------

TEST(RenderVideo, PlaysOnTheEngineClockAndShowsItsFrames) {
  // colours.webm: 1 s, red until 0.4 s, green until 0.7 s, then blue.
  Scene scene("video.json");
  auto* screen = scene.obj("/Canvas/Screen").get<VideoPlayer>();
  auto* looping = scene.obj("/Looping").get<VideoPlayer>();
  EXPECT_NEAR(screen->length(), 1.0, 0.01);
  // The frames of a step are added to those before it. After 7 frames the last ran at 6 / 60 = 0.1
  // s, after 31 at 0.5 s, after 49 at 0.8 s. After 79 the clock says 1.3 s, past the end of the
  // clip, so the player has stopped at 1.0 and keeps its last colour.
  struct Step {
    int frames;
    double time;
    bool playing;
    uint32_t colour;
  } steps[] = {// frame n runs at n / 60 s, counting from 0
               {7, 0.1, true, 0xff0000},
               {24, 0.5, true, 0x00ff00},
               {18, 0.8, true, 0x0000ff},
               {30, 1.0, false, 0x0000ff}};
  int frame = 0;
  for (const Step& s : steps) {
    scene.frames(s.frames);
    frame += s.frames;
    SCOPED_TRACE("after frame " + std::to_string(frame));
    EXPECT_NEAR(screen->time(), s.time, 1e-6);
    EXPECT_EQ(screen->isPlaying(), s.playing);
    EXPECT_LE(channelGap(pixel(scene.draw(), 160, 90), s.colour), 40) << hex(pixel(scene.draw(), 160, 90));
  }
  EXPECT_TRUE(looping->isPlaying());
  // The looping player wraps instead of stopping: 78 / 60 = 1.3 s of play reads as 0.3 s.
  EXPECT_NEAR(looping->time(), std::fmod((frame - 1) / 60.0, 1.0), 1e-6);
  looping->pause();
  const double held = looping->time();
  scene.frames(10);
  EXPECT_DOUBLE_EQ(looping->time(), held);
  looping->play();
  // Play goes on from where it was held: six frames add 0.1 s, and the ten paused frames are not
  // made up for.
  scene.frames(6);
  EXPECT_NEAR(looping->time(), std::fmod(held + 0.1, 1.0), 1e-6);
}

TEST(RenderVideo, BrokenOrMissingClipsHaveLengthZeroAndSayWhy) {
  Logs logs;
  Scene scene("video.json");
  // Thirty frames give the players every chance to repeat themselves; the counts of 1 below say
  // they did not.
  scene.frames(30);
  for (const char* path : {"/Broken", "/Missing"}) {
    SCOPED_TRACE(path);
    auto* v = scene.obj(path).get<VideoPlayer>();
    EXPECT_EQ(v->length(), 0);
    EXPECT_EQ(v->time(), 0);
    EXPECT_FALSE(v->isPlaying());
  }
  EXPECT_EQ(logs.count("junk.webm"), 1) << logs.all();
  EXPECT_EQ(logs.count("VideoPlayer on /Missing: no video file"), 1) << logs.all();
  EXPECT_EQ(logs.count("no-such-intro.webm"), 1) << logs.all();
  // Its target shows its own sprite instead.
  scene.obj("/Canvas").setActive(false);
  // The centre pixel belongs to the canvas's video while the canvas is active; hiding the canvas
  // uncovers the sprite behind it.
  EXPECT_LE(channelGap(pixel(scene.draw(), 160, 90), 0xf08020), 24);
}

// --- window --------------------------------------------------------------------------

struct ShellRun {
  // Stays -1 when the shell could not be started, and is set to -1 when the command ended by a
  // signal, so neither looks like a normal exit.
  int status = -1;
  std::string output;
};

// Error output is joined to the normal output so that messages can be searched in one string. The
// redirection is appended to the text, so in a command line made of several commands it would
// apply to the last one.
ShellRun runShell(const std::string& command) {
  ShellRun r;
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return r;
  char buf[512];
  while (fgets(buf, sizeof buf, p)) r.output += buf;
  // Reading to the end comes first: closing waits for the command to finish, and its exit status
  // is known only then.
  int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

// The window app under Xvfb draws the same picture as a headless run (a tolerance for the GL
// rasteriser's edges), with either renderer, and quits by itself with the hidden frame count.
TEST(RenderWindow, DrawsTheSceneUnderXvfbAndQuits) {
  if (runShell("command -v xvfb-run").status != 0) GTEST_SKIP() << "xvfb-run is not installed";
  // The size matches the virtual screen below, and two frames match the frame count given to the
  // window app, so both pictures show the same moment.
  Scene headless("sorting.json", 1280, 720);
  headless.frames(2);
  SDL_Surface* want = headless.draw();
  for (const char* renderer : {"accelerated", "software"}) {
    SCOPED_TRACE(renderer);
    const std::string shot = testing::TempDir() + "bimzel-window-" + renderer + ".png";
    // Without this, a run that wrote no picture could pass on the one left by an earlier run.
    fs::remove(shot);
    // Sanitizer builds: libdbus and the GL driver keep a few hundred bytes to the end of the process.
    ShellRun r = runShell(std::string("ASAN_OPTIONS=detect_leaks=0 BIMZEL_RENDERER=") + renderer +
                          " BIMZEL_WINDOW_FRAMES=2 BIMZEL_WINDOW_SHOT=" + shot +
                          " xvfb-run -a -s '-screen 0 1280x720x24' " +
                          BIMZEL_BUILD_DIR "/bimzel --scene-file " + renderFixture("sorting.json"));
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("first frame on screen after"), std::string::npos) << r.output;
    SDL_Surface* got = loadArgb(shot);
    ASSERT_TRUE(got) << r.output;
    EXPECT_EQ(got->w, 1280);
    // Three times the share allowed to headless pictures, since the two pictures come from
    // different rasterisers.
    EXPECT_LT(differingShare(got, want), 0.03);
    SDL_FreeSurface(got);
  }
}

TEST(RenderWindow, WithoutADisplayItSaysToUseHeadless) {
  // Each entry is placed among the arguments of env: the first removes a variable, the second sets
  // one. The Wayland display and the SDL driver choice are removed in both, so that SDL cannot
  // open a window some other way.
  for (const char* env : {"-u DISPLAY", "DISPLAY=:97"}) {  // none set, or one nobody serves
    SCOPED_TRACE(env);
    ShellRun r = runShell(std::string("env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER ") + env +
                          " " BIMZEL_BUILD_DIR "/bimzel");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("--headless"), std::string::npos) << r.output;
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << "one line:\n" << r.output;
  }
}

}  // namespace
}  // namespace bz
