// Every scene of the catalogue on the six screen shapes children's devices and desktops come in (5:4 to 21:9): the camera
// takes its band's size, very wide screens get the bars, and nothing a child can touch that the
// scene lays out in its 16:9 view is cut off or hidden under a bar.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "menus/camera_r.h"
#include "menus/multi_rez.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/physics.h"

namespace bz {
namespace {

const std::filesystem::path kFitContent = BIMZEL_BUILD_DIR "/content";

struct Screen {
  int w, h;
};
const Screen kFitScreens[] = {{1280, 1024}, {1024, 768}, {1920, 1200}, {1920, 1080}, {2340, 1080}, {2560, 1080}};

void collectColliders(GameObject* o, std::vector<Collider2D*>& out) {
  if (!o->activeInHierarchy()) return;
  for (const auto& b : o->behaviours())
    if (auto* c = dynamic_cast<Collider2D*>(b.get()); c && c->enabled()) out.push_back(c);
  for (const auto& ch : o->children()) collectColliders(ch.get(), out);
}

TEST(ScreenFitScenes, EveryCatalogueSceneShowsItsWholePlayAreaOnSixScreens) {
  const auto catalogue = nlohmann::json::parse(std::ifstream(kFitContent / "catalogue.json"));
  int scenes = 0;
  for (const auto& [name, file] : catalogue.at("scenes").items()) {
    if (!std::filesystem::exists(kFitContent / file.get<std::string>())) continue;  // not built yet
    ++scenes;
    for (const Screen s : kFitScreens) {
      const std::string at = name + " at " + std::to_string(s.w) + "x" + std::to_string(s.h);
      EngineConfig cfg;
      cfg.screenWidth = s.w;
      cfg.screenHeight = s.h;
      cfg.contentDir = kFitContent.string();
      Engine engine(cfg);
      ASSERT_EQ(engine.loadSceneNow(name), "") << at;
      // The authored view, before anything adapted it.
      Camera* cam = Camera::main();
      ASSERT_NE(cam, nullptr) << at;
      const Vec3 authored = cam->obj().position();
      const float authoredSize = cam->orthographicSize;
      auto* fit = cam->obj().get<MultiRez>();
      ASSERT_TRUE(fit || cam->obj().get<CameraR>()) << at << ": the main camera carries no screen fitting";
      for (int i = 0; i < 70; ++i) engine.frame();  // past the opening moves (anchors at 0.2 s)
      cam = Camera::main();

      const int r = screenRatioHundredths(s.w, s.h);
      const bool wide = r >= 190;
      if (fit) {
        const float want = fit->bandSizes.empty() ? bandOrthographicSize(r) * authoredSize / kBandDesignSize
                                                  : fit->bandSizes[size_t(ratioBand(r))];
        EXPECT_NEAR(cam->orthographicSize, want, 1e-4) << at;
        ASSERT_TRUE(fit->blackLayer) << at << ": no bars for very wide screens";
        EXPECT_EQ(fit->blackLayer->activeSelf(), wide) << at;
      }
      EXPECT_EQ(cam->viewport, (Rect{0, 0, 1, 1})) << at;

      // What shows: the camera's view, and on very wide screens only its 16:9 part.
      const Vec3 c = cam->obj().position();
      const float halfH = cam->orthographicSize;
      const float halfW = std::min(halfH * cam->aspect(), wide ? authoredSize * 16.0f / 9.0f : 1e9f);
      const float ah = authoredSize, aw = authoredSize * 16.0f / 9.0f;
      std::vector<Collider2D*> colliders;
      for (GameObject* root : engine.roots()) collectColliders(root, colliders);
      for (Collider2D* col : colliders) {
        const Rect b = col->bounds();
        const float mx = b.x + b.w / 2, my = b.y + b.h / 2;
        // Off-stage pieces (the next pages, the stations ahead) are not laid out to show yet.
        if (std::abs(mx - authored.x) > aw || std::abs(my - authored.y) > ah) continue;
        if (b.w > 2 * aw * 0.9f || b.h > 2 * ah * 0.9f) continue;  // screen-wide catchers and dims
        EXPECT_GE(b.x, c.x - halfW - 1e-3) << at << ": " << col->obj().path() << " cut off on the left";
        EXPECT_LE(b.x + b.w, c.x + halfW + 1e-3) << at << ": " << col->obj().path() << " cut off on the right";
        EXPECT_GE(b.y, c.y - halfH - 1e-3) << at << ": " << col->obj().path() << " cut off at the bottom";
        EXPECT_LE(b.y + b.h, c.y + halfH + 1e-3) << at << ": " << col->obj().path() << " cut off at the top";
      }
    }
  }
  EXPECT_GT(scenes, 10);
}

}  // namespace
}  // namespace bz
