// The renderer: draws what the cameras see and the UI canvases over it, with SDL2.
//
// One Renderer service per engine (engine.service<Renderer>()). The window attaches its SDL
// renderer before the first frame and draws once per loop; headless runs draw only when a
// screenshot asks, into an offscreen software surface of the engine's screen size.
//
// Atlases. content/atlas/atlas.json ({"format": 1, "pages": [...], "sprites": {name: {page, x, y,
// w, h, ppu}}}, straight-alpha PNG pages beside it) is read when the service starts. A scene file
// that has an atlas/ folder beside it (test fixtures) adds that atlas when the scene is loaded;
// the content atlas wins for a name both have. The window has every page decoded (on worker threads,
// started before it opens: prefetchAtlasPages) and made a texture before its first frame, so nothing
// is read from disk while frames run; headless runs decode only the pages a screenshot shows, when
// it is taken. At load every page gets its colour bled into fully transparent texels (the pipeline
// leaves them black, which linear filtering would smear into dark edges) and two half-size levels,
// used when a sprite is drawn at half its size or less.
//
// A drawn frame: black outside the cameras' viewports; each enabled camera of an active object, in
// increasing depth, fills its viewport with its background (black bars stay outside it) and draws
// the quads of every Drawable of an active object, sorted by (sortingLayer, sortingOrder, then the
// order of hand-in: components in creation order, each component's quads in its order). Consecutive
// quads of one texture are drawn together: one SDL_RenderGeometry call on accelerated renderers; the
// software renderer gets one copy per quad, which it does better (smooth rotations). Then the
// canvases (ui.h) in increasing sortingOrder, each drawing its tree in child order.
//
// Masks (sprite.h). A quad that asks for a mask is cut on the CPU, in sprite space: for every
// texel of its sprite (at the level it is drawn with, or at the drawn size when that is larger, so
// the cut stays sharp) the texel's world position is looked up in each mask's sprite (bilinear
// alpha, a quarter-step ramp above the cutoff for a smooth edge), and the texel's alpha is
// multiplied by the coverage (inside) or by one minus it (outside). The result
// is an ordinary straight-alpha texture drawn in the quad's place, cached until the quad or a mask
// moves. The software renderer has no custom blend modes, and reading GPU targets back costs more
// than this does for the few masked sprites a scene has, so one CPU path serves the window and
// headless runs alike, with identical pixels.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/engine.h"
#include "platform/text.h"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;

namespace bz {

// One sprite of an atlas: its rectangle on its page, in pixels, and its pixels per world unit.
struct AtlasSprite {
  int page = 0;
  int x = 0, y = 0, w = 0, h = 0;
  float ppu = 100;
  Vec2 worldSize() const { return {float(w) / ppu, float(h) / ppu}; }
};

// A parsed atlas.json. Process-wide and immutable once made, so scene builds on worker threads read
// it too.
struct AtlasIndex {
  std::string path;                // of atlas.json
  std::vector<std::string> pages;  // file names, beside atlas.json
  std::unordered_map<std::string, AtlasSprite> sprites;
  const AtlasSprite* find(const std::string& name) const;
};

// The atlas at `jsonPath`, read once per process (thread-safe). nullptr, after one log line naming
// the file, when it is missing or malformed; a missing file is reported only when `reportMissing`.
std::shared_ptr<const AtlasIndex> atlasIndex(const std::string& jsonPath, bool reportMissing = true);

// The atlases a scene file's sprites come from: the content atlas and, if present, the atlas/ folder
// beside the file. `contentDir` "" means: the current engine's, else the folder above the file's
// folder when that is named scenes/ or templates/.
std::vector<std::shared_ptr<const AtlasIndex>> atlasesForSceneFile(const std::string& sceneFile,
                                                                   const std::string& contentDir = "");

// An atlas page file as a surface: ABGR8888 from the fast path, else as SDL_image gives it. nullptr,
// with SDL's error set, when the file cannot be read. Thread-safe.
SDL_Surface* readAtlasPage(const std::string& path);

// Starts decoding the pages of the atlas at `jsonPath` on worker threads, so that a renderer attached
// later in this process finds them ready (the window calls it before it opens).
void prefetchAtlasPages(const std::string& jsonPath);
// Waits for the pages still decoding and drops them (a window run that ends before drawing).
void dropAtlasPrefetch();

// Marks a sprite name that a scene file asked for and the atlas lacks (logged where it was read), so
// that drawing does not report it a second time.
void noteSpriteWarnedAtLoad(const std::string& name);

class Renderer : public Service {
 public:
  explicit Renderer(Engine& engine);
  ~Renderer() override;

  // Draws into `target` from now on (the window's renderer; not owned) and makes the page
  // textures for it now.
  void attach(SDL_Renderer* target);
  // Draws one frame into the attached target, or headless into the offscreen surface (made, with
  // the page textures, on the first call and remade when the screen size changes). False when there
  // is nothing to draw into.
  bool drawFrame();
  // Draws a frame and writes it as a PNG. Returns "" or what went wrong.
  std::string screenshot(const std::string& path);
  // The offscreen surface after drawFrame() in headless runs (ARGB8888), else nullptr.
  SDL_Surface* offscreen() const { return surface_; }

  // A sprite by name in the loaded atlases, or nullptr.
  const AtlasSprite* findSprite(const std::string& name) const;
  // Logs once per name that code or an animation asked for a sprite the atlases lack.
  void reportMissingSprite(const std::string& name, const std::string& where);
  // Adds an atlas (beside a scene file); its pages are made at once if a target exists.
  void addAtlas(std::shared_ptr<const AtlasIndex> atlas);

  // The text engine of this run, with the fonts of content/fonts (loaded on first use).
  TextEngine& text();

  // Figures of the last drawn frame, for tests and benchmarks.
  struct Stats {
    int quads = 0;        // textured quads drawn (sprites, images, labels, video)
    int batches = 0;      // draw calls for them
    int maskedQuads = 0;  // quads cut by masks
    int maskBuilds = 0;   // masked textures made anew this frame (not from the cache)
    int textUploads = 0;  // label textures made this frame
  };
  const Stats& stats() const { return stats_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  SDL_Surface* surface_ = nullptr;
  Stats stats_;
};

}  // namespace bz
