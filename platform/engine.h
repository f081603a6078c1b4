// The engine: owns the loaded scenes, the behaviours, time and the services, and runs a frame.
//
// A frame, in order (docs/architecture.md has the whole story):
//   1. scene switch   a background load whose activation is allowed replaces the scene
//   2. Input          touches, pointer and tilt of this frame
//   3. start          start() of behaviours that are enabled and active for the first time
//   4. Pointer        pressed / released hooks on colliders
//   5. update         update() of every enabled behaviour of an active object, creation order
//   6. sequences      due timed calls, then due timed sequences
//   7. Tweens, 8. Animation, 9. Physics (+ trigger and contact hooks), 10. Audio
//   11. end of frame  destroys, then a requested direct scene load
// Drawing is separate (the Renderer service's drawFrame()), done by the window each frame and
// by the headless runner only when a screenshot asks for it.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/behaviour.h"
#include "platform/scene.h"
#include "platform/scheduler.h"

namespace bz {

struct EngineConfig {
  bool headless = true;
  int fps = 60;
  int screenWidth = 1920;
  int screenHeight = 1080;
  uint64_t seed = 1;
  std::string contentDir;          // "" = found next to the binary
  bool deterministicLoads = true;  // background loads progress by frames (headless)
};

enum class Phase { Input, Pointer, Tweens, Animation, Physics, Audio, Late };  // Late stays last

// A per-engine service (tweens, physics, audio...). Created on first use by Engine::service<T>().
class Service {
 public:
  virtual ~Service() = default;
};

class Engine {
 public:
  explicit Engine(EngineConfig config = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The engine of this thread's run (the most recently created one still alive).
  static Engine* current();

  const EngineConfig& config() const { return config_; }
  const std::string& contentDir() const { return contentDir_; }
  std::string contentPath(const std::string& relative) const;

  // --- time -------------------------------------------------------------------
  void frame();  // runs one whole frame
  double time() const { return time_; }
  double deltaTime() const { return dt_; }
  int64_t frameCount() const { return frame_; }
  void setScreenSize(int w, int h);
  int screenWidth() const { return screenW_; }
  int screenHeight() const { return screenH_; }

  // --- objects ----------------------------------------------------------------
  // A new active object in the current scene (or under parent); hooks run at once.
  GameObject* createObject(const std::string& name, GameObject* parent = nullptr);
  // Marks the object and its children; they are torn down at the end of the frame.
  void destroy(GameObject* o);
  void destroy(Behaviour* b);
  // Moves a root object to the set of objects that survive scene loads.
  void dontDestroyOnLoad(GameObject* o);
  // Active object by name ("A" or "A/B/C"), searched in the loaded scenes.
  GameObject* find(const std::string& nameOrPath) const;
  // Object by path from a root of the loaded scenes, active or not ("/A/B").
  GameObject* findPath(const std::string& path) const;
  std::vector<GameObject*> roots() const;  // current scene's, then the survivors'
  size_t objectCount() const { return objectTable().liveCount(); }
  Scheduler& scheduler() { return scheduler_; }

  // --- scenes -----------------------------------------------------------------
  SceneCatalogue& catalogue() { return catalogue_; }
  Scene* activeScene() const { return active_.get(); }
  // Direct load of a catalogue scene: requested now, done at the end of this frame.
  void loadScene(const std::string& name);
  // Loads at once between frames (e.g. from the headless runner) and returns "" or the
  // error; called during a frame it waits for the end of the frame like loadScene.
  std::string loadSceneNow(const std::string& name);
  std::string loadSceneFileNow(const std::string& path);
  // Background load; see AsyncLoad.
  std::shared_ptr<AsyncLoad> loadSceneAsync(const std::string& name);
  // Builds a template (content/templates/NAME.json) into the current scene.
  GameObject* instantiate(const std::string& templateName, GameObject* parent = nullptr);
  // Last scene error (a failed load).
  const std::string& lastSceneError() const { return lastSceneError_; }
  // Set when a load from a behaviour failed, for the runner's exit status.
  bool hadSceneError() const { return hadSceneError_; }
  bool hadCrash() const { return hadCrash_; }
  // True from the Pointer phase to the end of the update loop of a frame.
  bool inBehaviourPhases() const { return inBehaviourPhases_; }
  void noteCrash() { hadCrash_ = true; }

  // --- services and phases ---------------------------------------------------
  template <class T>
  T& service() {
    auto it = services_.find(typeid(T));
    if (it != services_.end()) return *static_cast<T*>(it->second.get());
    auto s = std::make_unique<T>(*this);
    T& ref = *s;
    services_[typeid(T)] = std::move(s);
    serviceOrder_.push_back(typeid(T));
    return ref;
  }
  template <class T>
  T* findService() const {
    auto it = services_.find(typeid(T));
    return it == services_.end() ? nullptr : static_cast<T*>(it->second.get());
  }
  void onPhase(Phase phase, std::function<void()> fn) { phases_[size_t(phase)].push_back(std::move(fn)); }
  // Called for each behaviour that joins / leaves the engine (physics and drawing index them).
  void onBehaviourAdded(std::function<void(Behaviour*)> fn) { added_.push_back(std::move(fn)); }
  void onBehaviourRemoved(std::function<void(Behaviour*)> fn) { removed_.push_back(std::move(fn)); }
  // Called after a scene became current.
  void onSceneLoaded(std::function<void(Scene&)> fn) { sceneLoaded_.push_back(std::move(fn)); }

  // Runs a hook of a behaviour, turning an exception into a crash-level log line.
  template <class F>
  void guarded(Behaviour* b, const char* what, F&& f) {
    try {
      f();
    } catch (const std::exception& e) {
      reportCrash(b, what, e.what());
    }
  }

 private:
  friend class GameObject;
  friend class Behaviour;
  void reportCrash(Behaviour* b, const char* what, const char* msg);
  void registerTree(GameObject* root, Scene* scene);
  // Puts a new tree under parent (or among the current scene's roots) and registers it.
  GameObject* adopt(std::unique_ptr<GameObject> root, GameObject* parent);
  void runHooksTree(GameObject* root);
  void registerBehaviour(Behaviour* b);
  void appendUpdater(Behaviour* b, UpdateRunFn fn);
  // Ends its sequences and timed calls, tells the services, and makes its handles read as gone.
  void unregisterBehaviour(Behaviour* b);
  // The same for the object's behaviours, then the object's own handles (not its children).
  void unregisterObject(GameObject* o);
  void dropGoneBehaviours();
  void teardown(GameObject* o, bool detach = true);
  void endOfFrame();
  void applyDestroys();
  void runPhase(Phase p);
  void pollAsyncLoads();
  std::string activateUnit(BuiltUnit& unit, const std::string& sceneName);
  // Tears down the scene's objects and moves them to the graveyard.
  void unload(Scene& scene);
  void reportLoadError(const std::string& sceneName, const std::string& err);
  void freeGraveyard();

  EngineConfig config_;
  std::string contentDir_;
  double dt_;
  double time_ = 0;
  int64_t frame_ = -1;
  int screenW_, screenH_;
  Scheduler scheduler_;
  SceneCatalogue catalogue_;
  std::unique_ptr<Scene> active_;
  std::unique_ptr<Scene> persistent_;
  std::vector<Behaviour*> toStart_;  // registered, start() not run yet
  std::vector<Id> quiet_;            // switched on in this frame's behaviour phases
  // The update step: the behaviours that have an update() (creation order), and the runs of
  // consecutive ones that share a loop function; the runs cover updaters_ from start to end.
  struct UpdateRun {
    size_t begin, end;
    UpdateRunFn fn;
  };
  std::vector<Behaviour*> updaters_;
  std::vector<UpdateRun> runs_;
  bool someoneDied_ = false;
  std::vector<GameObject*> pendingDestroy_;
  std::vector<Behaviour*> pendingDestroyBehaviours_;
  std::vector<std::unique_ptr<GameObject>> graveyard_;
  std::vector<std::unique_ptr<Behaviour>> graveyardBehaviours_;
  std::string pendingLoad_;
  bool pendingLoadIsFile_ = false;
  std::vector<std::shared_ptr<AsyncLoad>> asyncLoads_;
  std::string lastSceneError_;
  bool hadSceneError_ = false;
  bool hadCrash_ = false;
  bool inFrame_ = false;
  bool inBehaviourPhases_ = false;
  std::map<std::type_index, std::unique_ptr<Service>> services_;
  std::vector<std::type_index> serviceOrder_;
  std::vector<std::function<void()>> phases_[size_t(Phase::Late) + 1];  // by Phase
  std::vector<std::function<void(Behaviour*)>> added_, removed_;
  std::vector<std::function<void(Scene&)>> sceneLoaded_;
  Engine* previous_ = nullptr;
};

}  // namespace bz
