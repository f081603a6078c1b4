/*
 * Turns a plain scene name into its name in the current set, checks it against the catalogue and
 * the disk, and only then hands it to the engine. The load calls share that path, and a passed
 * sceneExists also proves that Engine::current() is not null, which is why they use it unchecked.
 * They differ in how they report a missing scene: false, a null handle, or false with a sound.
 */
#include "shell/scene_flow.h"

#include <exception>
#include <filesystem>

#include "platform/analytics.h"
#include "platform/automation.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "shell/deep_link_analytics.h"
#include "shell/sound_manager.h"
#include "shell/splashnew.h"

namespace bz {

std::string sceneSet() { return splashnew::sceneSet(); }

// In set "1" the name "loading" stays "loading"; in set "3" it becomes "2loading", since the
// prefix does not depend on the set's own value.
std::string sceneNameInSet(const std::string& plainName) {
  return sceneSet() == "1" ? plainName : "2" + plainName;
}

bool sceneExists(const std::string& name) {
  Engine* e = Engine::current();
  if (!e) return false;
  std::string file = e->catalogue().fileFor(name);
  if (file.empty()) return false;
  // With an error code passed in, a failing file lookup counts as "not there" instead of throwing.
  std::error_code ec;
  return std::filesystem::is_regular_file(e->contentPath(file), ec);
}

namespace {
bool checkExists(const std::string& name, const char* how) {
  if (sceneExists(name)) return true;
  Engine* e = Engine::current();
  std::string file = e ? e->catalogue().fileFor(name) : "";
  log(std::string(how) + " of scene \"" + name + "\" skipped: " +
      (file.empty() ? "the catalogue has no such scene" : "its file " + file + " is not there"));
  return false;
}
}  // namespace

namespace {
// `print PATH scene`: the scene an object belongs to, under the name it was loaded as.
struct SceneProperty {
  SceneProperty() {
    registerProperty("scene", [](GameObject& o) -> std::optional<nlohmann::json> {
      if (!o.scene()) return nlohmann::json(nullptr);
      return nlohmann::json(o.scene()->name());
    });
  }
} g_sceneProperty;
}  // namespace

bool loadBySceneSet(const std::string& plainName) {
  std::string name = sceneNameInSet(plainName);
  if (!checkExists(name, "load")) return false;
  Engine::current()->loadScene(name);
  return true;
}

std::shared_ptr<AsyncLoad> loadBySceneSetAsync(const std::string& plainName) {
  std::string name = sceneNameInSet(plainName);
  if (!checkExists(name, "background load")) return nullptr;
  auto load = Engine::current()->loadSceneAsync(name);
  load->allowActivation = false;
  return load;
}

bool changeSceneWithAnalytics(const std::string& plainName) {
  const std::string name = sceneNameInSet(plainName);
  if (!sceneExists(name)) {
    SoundManager::play(SoundName::wrongEffect);
    // Called only for its log line, as sceneExists has already failed.
    checkExists(name, "load");
    return false;
  }
  if (DeepLinkAnalytics::isIntialized) {
    try {
      // Comes before logEvent, which drops events while collection is off. An exception from
      // either call costs only the event; the scene still loads.
      DeepLinkAnalytics::applyPendingCollection();
      analytics().logEvent("GoToScene", kParamCharacter, plainName);
    } catch (const std::exception& e) {
      log(std::string("analytics: GoToScene not sent: ") + e.what());
    }
  }
  Engine::current()->loadScene(name);
  return true;
}

}  // namespace bz
