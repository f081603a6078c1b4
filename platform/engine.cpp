/*
 * Runs the game loop, owns the scenes and takes objects through creation, destruction and scene
 * changes. frame() sets the clock, goes through the phases in a fixed order and ends with the
 * destroys and a waiting scene load. Trees built from files are registered first, then have their
 * references resolved, and run hooks last. Destruction marks, tears down, moves to a graveyard and
 * frees after the start and update lists have forgotten the dead. An empty id_ is the sign of a
 * dead behaviour or object in these lists. inFrame_ decides whether destroy() and loadScene() act
 * at once or wait for the end of the frame.
 */
#include "platform/engine.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <typeinfo>

#include "platform/log.h"
#include "platform/registry.h"
#include "platform/scene_file.h"

namespace bz {
namespace fs = std::filesystem;

namespace {
// One per thread: the worker started by loadSceneAsync() does not see the main thread's engine
// through Engine::current().
thread_local Engine* g_current = nullptr;

// The environment variable wins without a check. Otherwise the first candidate that holds
// catalogue.json is taken: for /opt/app/bin/game these are /opt/app/bin/content, /opt/app/content
// and /opt/app/share/bimzel, then content in the working directory.
std::string findContentDir() {
  if (const char* env = std::getenv("BIMZEL_CONTENT")) return env;
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  std::vector<fs::path> tries;
  if (!ec) {
    tries.push_back(exe.parent_path() / "content");
    tries.push_back(exe.parent_path().parent_path() / "content");
    tries.push_back(exe.parent_path().parent_path() / "share" / "bimzel");
  }
  tries.push_back(fs::current_path(ec) / "content");
  for (auto& t : tries)
    if (fs::exists(t / "catalogue.json", ec)) return t.string();
  // With no catalogue found, the first candidate is still returned, so later file errors have a
  // path to name.
  return tries.empty() ? "content" : tries.front().string();
}
}  // namespace

// --- catalogue ---------------------------------------------------------------------

bool SceneCatalogue::loadFile(const std::string& path) {
  std::string err;
  std::string text = readTextFile(path, &err);
  if (!err.empty()) {
    log("scene catalogue: " + err);
    return false;
  }
  try {
    json j = json::parse(text);
    if (j.contains("start")) start_ = j["start"].get<std::string>();
    // at() throws when "scenes" is missing, and get() throws on a value that is not a string.
    // Entries added before the throw stay in the catalogue although the result is false.
    for (auto& [name, file] : j.at("scenes").items()) add(name, file.get<std::string>());
  } catch (const std::exception& e) {
    log("scene catalogue " + path + ": " + e.what());
    return false;
  }
  return true;
}

// A name that is already known gets the new file but keeps its place in names().
void SceneCatalogue::add(const std::string& name, const std::string& file) {
  for (auto& e : entries_)
    if (e.first == name) {
      e.second = file;
      return;
    }
  entries_.push_back({name, file});
}

std::string SceneCatalogue::fileFor(const std::string& name) const {
  for (auto& e : entries_)
    if (e.first == name) return e.second;
  // Falls back from "2Menu" to "Menu" when the first has no entry of its own. The size test keeps
  // a plain "2" from turning into an empty name.
  if (name.size() > 1 && name[0] == '2') {
    std::string plain = name.substr(1);
    for (auto& e : entries_)
      if (e.first == plain) return e.second;
  }
  return {};
}

std::vector<std::string> SceneCatalogue::names() const {
  std::vector<std::string> n;
  for (auto& e : entries_) n.push_back(e.first);
  return n;
}

GameObject* Scene::root(const std::string& name) const {
  for (auto& r : roots_)
    if (r->name() == name) return r.get();
  return nullptr;
}

AsyncLoad::~AsyncLoad() {
  // The worker writes into this object, and destroying a joinable std::thread would end the
  // process.
  if (worker_.joinable()) worker_.join();
}

// --- engine ------------------------------------------------------------------------

Engine::Engine(EngineConfig config)
    : config_(std::move(config)),
      dt_(1.0 / std::max(1, config_.fps)),
      screenW_(config_.screenWidth),
      screenH_(config_.screenHeight) {
  // Engines on one thread form a stack: the destructor puts the previous one back, so they must be
  // destroyed in reverse order of creation.
  previous_ = g_current;
  g_current = this;
  contentDir_ = config_.contentDir.empty() ? findContentDir() : config_.contentDir;
  setBuildContentDir(contentDir_);
  persistent_ = std::make_unique<Scene>("DontDestroyOnLoad");
  // An empty scene stands in until the first load, so roots() and unload() need no null test.
  active_ = std::make_unique<Scene>("");
  std::string cat = contentDir_ + "/catalogue.json";
  if (fs::exists(cat)) catalogue_.loadFile(cat);
  Scheduler::setClock(0, 0);
}

Engine::~Engine() {
  // The workers are still filling their AsyncLoad objects; wait for them before taking anything
  // down.
  for (auto& l : asyncLoads_)
    if (l->worker_.joinable()) l->worker_.join();
  // Sequences end before the scenes, and services go after them, so onDisable() and onDestroy()
  // hooks can still reach the services.
  scheduler_.endAll();
  unload(*active_);
  unload(*persistent_);
  freeGraveyard();
  // Services go in reverse order of creation.
  for (auto it = serviceOrder_.rbegin(); it != serviceOrder_.rend(); ++it) services_.erase(*it);
  // Kept until last, because runDisable() finds the engine through current() and would skip
  // onDisable() without it.
  g_current = previous_;
}

Engine* Engine::current() { return g_current; }

std::string Engine::contentPath(const std::string& relative) const { return contentDir_ + "/" + relative; }

void Engine::setScreenSize(int w, int h) {
  screenW_ = w;
  screenH_ = h;
}

void Engine::reportCrash(Behaviour* b, const char* what, const char* msg) {
  hadCrash_ = true;
  std::string where =
      b && b->gameObject() ? b->className() + " on " + b->gameObject()->path() : "a behaviour";
  log(std::string("crash: ") + where + " failed in " + what + ": " + msg);
}

void Engine::runPhase(Phase p) {
  auto& hooks = phases_[size_t(p)];
  for (size_t i = 0; i < hooks.size(); ++i) hooks[i]();
}

void Engine::frame() {
  inFrame_ = true;
  ++frame_;
  // Computed from the frame counter and not summed up, so rounding errors do not pile up: frame 90
  // at 60 fps is 1.5 s.
  time_ = double(frame_) * dt_;
  Scheduler::setClock(time_, frame_);
  flushLog();

  // A finished background load switches scenes before the start step, so the new behaviours can
  // start and update in this same frame.
  pollAsyncLoads();
  runPhase(Phase::Input);

  if (!toStart_.empty()) {
    // Behaviours that join during this loop wait for the next frame; those not yet enabled
    // and active stay in the list.
    std::vector<Behaviour*> list;
    list.swap(toStart_);
    for (size_t i = 0; i < list.size(); ++i) {
      Behaviour* b = list[i];
      // Unregistered since it was queued. The pointer is still valid, as the memory is kept until
      // freeGraveyard().
      if (!b->id_) continue;
      if (!b->isActiveAndEnabled()) {
        toStart_.push_back(b);
        continue;
      }
      // Opens the update gate, so a behaviour that starts in this frame can also update in it.
      b->gate_.started = true;
      guarded(b, "start", [b] { b->start(); });
    }
  }

  // While this is set, runEnable() marks newly enabled behaviours quiet and the update loop passes
  // them over.
  inBehaviourPhases_ = true;
  runPhase(Phase::Pointer);

  // Behaviours added during update wait for the next frame; runs only grow at the end.
  size_t n = updaters_.size();
  for (size_t r = 0; r < runs_.size(); ++r) {
    // A copy, because an update() that adds a behaviour may reallocate runs_. The end is cut to n,
    // since an earlier run may have let the last one grow: with n = 10, a run of 8 to 12 stops at
    // 10.
    UpdateRun run = runs_[r];
    if (run.begin >= n) break;
    run.fn(*this, updaters_, run.begin, std::min(run.end, n));
  }

  inBehaviourPhases_ = false;
  // Behaviours switched on in the pointer step or the update loop update from the next frame.
  for (Id id : quiet_)
    if (Behaviour* b = behaviourTable().get(id)) b->gate_.quiet = false;
  quiet_.clear();
  // Sequences and timed calls come after the update loop and see its results.
  scheduler_.run(time_, frame_);
  runPhase(Phase::Tweens);
  runPhase(Phase::Animation);
  runPhase(Phase::Physics);
  runPhase(Phase::Audio);
  runPhase(Phase::Late);
  endOfFrame();
  flushLog();
  inFrame_ = false;
}

void Engine::endOfFrame() {
  // Objects destroyed in this frame get their onDestroy() before a new scene is built.
  applyDestroys();
  if (!pendingLoad_.empty()) {
    std::string name;
    name.swap(pendingLoad_);
    // Must be off here, or loadSceneNow() would just record the request again. As a result, a
    // destroy() from a hook of the new scene is applied at once.
    inFrame_ = false;
    std::string err = pendingLoadIsFile_ ? loadSceneFileNow(name) : loadSceneNow(name);
    inFrame_ = true;
    reportLoadError(name, err);
  }
  // Freed last, when no hook of this frame is still running on a dead object.
  freeGraveyard();
}

// --- objects -----------------------------------------------------------------------

void Engine::registerBehaviour(Behaviour* b) {
  // Does nothing for a behaviour that has an id, so a repeated walk cannot queue it twice.
  if (b->id_) return;
  b->id_ = behaviourTable().add(b);
  toStart_.push_back(b);
  // Registered classes get their own loop; a behaviour of a class with no update() is left out.
  const ClassInfo* cls = b->classInfo();
  UpdateRunFn fn = &Behaviour::updateRun<Behaviour>;
  // The direct loop needs an exact type match. A subclass that is not registered reports the class
  // info of its base, whose loop would call the base's update() and miss the override.
  if (cls && cls->type && *cls->type == typeid(*b)) fn = cls->updateRun;
  if (fn) appendUpdater(b, fn);
  for (auto& fn : added_) fn(b);
}

// Only the last run can grow, which keeps the update order equal to the order of registration.
// Loops A A B A give the runs [0,2), [2,3) and [3,4).
void Engine::appendUpdater(Behaviour* b, UpdateRunFn fn) {
  if (!runs_.empty() && runs_.back().fn == fn)
    ++runs_.back().end;
  else
    runs_.push_back({updaters_.size(), updaters_.size() + 1, fn});
  updaters_.push_back(b);
}

// The scheduler and the removal listeners are told while the id is still valid; after that it is
// cleared. The pointer stays in toStart_ and updaters_ until dropGoneBehaviours() runs.
void Engine::unregisterBehaviour(Behaviour* b) {
  scheduler_.endBehaviour(b->id_);
  for (auto& fn : removed_) fn(b);
  behaviourTable().remove(b->id_);
  b->id_ = {};
}

// Leaves the children alone; the callers walk the tree themselves.
void Engine::unregisterObject(GameObject* o) {
  for (auto& b : o->cold_->behaviours)
    if (b->id_) unregisterBehaviour(b.get());
  objectTable().remove(o->id_);
  o->id_ = {};
}

// Gives out ids, parent before children, and sets the scene. It calls no lifecycle hook, which
// leaves room to resolve references before awake().
void Engine::registerTree(GameObject* root, Scene* scene) {
  root->cold_->scene = scene;
  if (!root->id_) root->id_ = objectTable().add(root);
  for (auto& b : root->cold_->behaviours) registerBehaviour(b.get());
  for (auto& c : root->cold_->children) registerTree(c.get(), scene);
}

// Parents run before their children. The loops go by index and test the state anew, because a hook
// may add behaviours or children, switch the object off or destroy it.
void Engine::runHooksTree(GameObject* o) {
  if (o->destroyed_) return;
  for (size_t i = 0; i < o->cold_->behaviours.size() && o->activeInHierarchy_ && !o->destroyed_; ++i)
    o->cold_->behaviours[i]->runAwakeAndEnable();
  for (size_t i = 0; i < o->cold_->children.size(); ++i) runHooksTree(o->cold_->children[i].get());
}

// Takes ownership and places the tree under the parent, or as a root of the active scene. It does
// not run awake(): the caller still has to call refreshHierarchy() and runHooksTree(), in that
// order.
GameObject* Engine::adopt(std::unique_ptr<GameObject> root, GameObject* parent) {
  GameObject* raw = root.get();
  if (parent) {
    parent->attachChild(std::move(root));
  } else {
    raw->cold_->scene = active_.get();
    active_->roots_.push_back(std::move(root));
  }
  registerTree(raw, raw->cold_->scene);
  return raw;
}

GameObject* Engine::createObject(const std::string& name, GameObject* parent) {
  GameObject* raw = adopt(std::make_unique<GameObject>(name), parent);
  raw->refreshHierarchy(false);
  runHooksTree(raw);
  return raw;
}

// Marks the whole subtree at once, so its updates stop within the frame, but queues just the top
// object. A second call on a marked object does nothing.
void Engine::destroy(GameObject* o) {
  if (!o || o->destroyed_) return;
  std::function<void(GameObject*)> mark = [&](GameObject* x) {
    x->destroyed_ = true;
    for (auto& b : x->cold_->behaviours) b->gate_.dying = true;
    for (auto& c : x->cold_->children) mark(c.get());
  };
  mark(o);
  pendingDestroy_.push_back(o);
  // Outside a frame the teardown happens here, though the memory is kept until a later
  // freeGraveyard().
  if (!inFrame_) applyDestroys();
}

void Engine::destroy(Behaviour* b) {
  if (!b || !b->id_) return;
  b->gate_.dying = true;
  // Two calls in one frame queue the behaviour twice; applyDestroys() skips the second entry
  // because the id is empty by then.
  pendingDestroyBehaviours_.push_back(b);
  if (!inFrame_) applyDestroys();
}

// Ends a tree in two passes, so onDisable() hooks still find the whole tree registered. unload()
// passes detach = false because it moves the roots to the graveyard itself.
void Engine::teardown(GameObject* o, bool detach) {
  // 1. disable hooks top-down while the tree still stands
  std::function<void(GameObject*)> disable = [&](GameObject* x) {
    if (x->activeInHierarchy_) {
      // Cleared before the hooks, so onDisable() already sees its object as inactive and cannot
      // enable a behaviour on it again.
      x->activeInHierarchy_ = false;
      for (size_t i = 0; i < x->cold_->behaviours.size(); ++i) x->cold_->behaviours[i]->runDisable();
    }
    for (size_t i = 0; i < x->cold_->children.size(); ++i) disable(x->cold_->children[i].get());
  };
  disable(o);
  // 2. onDestroy, then every handle of the tree reads as gone
  std::function<void(GameObject*)> finish = [&](GameObject* x) {
    x->destroyed_ = true;
    for (size_t i = 0; i < x->cold_->behaviours.size(); ++i) {
      Behaviour* b = x->cold_->behaviours[i].get();
      // Skips behaviours that did not get as far as awake() and those already unregistered on
      // their own.
      if (b->awoken_ && b->id_) guarded(b, "onDestroy", [b] { b->onDestroy(); });
    }
    // The children finish before this object is unregistered, so its handle is still valid in
    // their onDestroy() hooks.
    for (size_t i = 0; i < x->cold_->children.size(); ++i) finish(x->cold_->children[i].get());
    scheduler_.endObject(x->id_);
    unregisterObject(x);
  };
  finish(o);
  someoneDied_ = true;
  if (!detach) return;
  if (auto me = o->detach()) graveyard_.push_back(std::move(me));
}

void Engine::applyDestroys() {
  // An onDestroy() hook may destroy more, so this repeats until both queues are empty. The swaps
  // let the hooks append while the old list is being walked.
  while (!pendingDestroy_.empty() || !pendingDestroyBehaviours_.empty()) {
    std::vector<GameObject*> objs;
    objs.swap(pendingDestroy_);
    for (GameObject* o : objs) {
      // A child of an object torn down earlier in this list is already gone.
      bool gone = !o->id_;
      if (!gone) teardown(o);
    }
    std::vector<Behaviour*> bs;
    bs.swap(pendingDestroyBehaviours_);
    for (Behaviour* b : bs) {
      if (!b->id_) continue;
      b->runDisable();
      if (b->awoken_) guarded(b, "onDestroy", [b] { b->onDestroy(); });
      unregisterBehaviour(b);
      someoneDied_ = true;
      GameObject* o = b->object_;
      auto& list = o->cold_->behaviours;
      for (auto it = list.begin(); it != list.end(); ++it)
        if (it->get() == b) {
          // Moved and not freed, since updaters_ and toStart_ may still hold the pointer.
          graveyardBehaviours_.push_back(std::move(*it));
          list.erase(it);
          break;
        }
    }
  }
}

void Engine::freeGraveyard() {
  // Spares the frames without a death the rebuilding of the update list.
  if (!someoneDied_) return;
  someoneDied_ = false;
  // Has to come before the two clears, because it reads id_ of the dead behaviours.
  dropGoneBehaviours();
  graveyard_.clear();
  graveyardBehaviours_.clear();
}

// Before the gone behaviours are freed: forgets them everywhere.
void Engine::dropGoneBehaviours() {
  std::erase_if(toStart_, [](Behaviour* b) { return !b->id_; });
  // Rebuilt from the old runs, which know each behaviour's loop function.
  std::vector<Behaviour*> updaters;
  std::vector<UpdateRun> runs;
  updaters.swap(updaters_);
  runs.swap(runs_);
  updaters_.reserve(updaters.size());
  // Appending anew closes the gaps and joins neighbours: when B dies in A A B A, a single run
  // [0,3) is left.
  for (const UpdateRun& run : runs)
    for (size_t i = run.begin; i < run.end; ++i)
      if (updaters[i]->id_) appendUpdater(updaters[i], run.fn);
}

// Climbs to the root and moves that whole tree, so siblings and parents of the given object
// survive scene changes too. Ids stay the same and handles keep working.
void Engine::dontDestroyOnLoad(GameObject* o) {
  if (!o) return;
  while (o->parent_) o = o->parent_;
  if (o->cold_->scene == persistent_.get()) return;
  auto me = o->detach();
  if (!me) return;
  persistent_->roots_.push_back(std::move(me));
  o->setSceneRecursive(persistent_.get());
}

// The active scene comes before the persistent one, and this order decides which of two equal
// names find() returns.
std::vector<GameObject*> Engine::roots() const {
  std::vector<GameObject*> r;
  for (auto& o : active_->roots_) r.push_back(o.get());
  for (auto& o : persistent_->roots_) r.push_back(o.get());
  return r;
}

GameObject* Engine::findPath(const std::string& path) const {
  if (!path.empty() && path[0] == '.') return nullptr;
  std::vector<std::pair<std::string, GameObject*>> rs;
  for (GameObject* r : roots()) rs.push_back({r->name(), r});
  return resolvePath(rs, path, nullptr);
}

// Text with a slash is resolved as a path, other text as a name, depth first. Both ways return
// only active objects, and the name search does not look below an inactive one.
GameObject* Engine::find(const std::string& nameOrPath) const {
  if (nameOrPath.find('/') != std::string::npos) {
    GameObject* o = findPath(nameOrPath);
    return o && o->activeInHierarchy() ? o : nullptr;
  }
  std::function<GameObject*(GameObject*)> dfs = [&](GameObject* o) -> GameObject* {
    if (!o->activeInHierarchy()) return nullptr;
    if (o->name() == nameOrPath && !o->destroyed()) return o;
    for (auto& c : o->children())
      if (GameObject* f = dfs(c.get())) return f;
    return nullptr;
  };
  for (GameObject* r : roots())
    if (GameObject* f = dfs(r)) return f;
  return nullptr;
}

// --- scenes ------------------------------------------------------------------------

// During a frame loadSceneNow only records the request.
void Engine::loadScene(const std::string& name) { reportLoadError(name, loadSceneNow(name)); }

void Engine::reportLoadError(const std::string& name, const std::string& err) {
  if (err.empty()) return;
  hadSceneError_ = true;
  log("scene \"" + name + "\" not loaded: " + err);
}

std::string Engine::loadSceneNow(const std::string& name) {
  if (inFrame_) {
    // Never replace the scene under a running behaviour or sequence: wait for the frame's end.
    pendingLoad_ = name;
    pendingLoadIsFile_ = false;
    return {};
  }
  std::string file = catalogue_.fileFor(name);
  if (file.empty()) {
    lastSceneError_ = "no scene named \"" + name + "\" in the catalogue";
    return lastSceneError_;
  }
  BuiltUnit unit = buildSceneFile(contentPath(file), name);
  return activateUnit(unit, name);
}

std::string Engine::loadSceneFileNow(const std::string& path) {
  if (inFrame_) {
    pendingLoad_ = path;
    pendingLoadIsFile_ = true;
    return {};
  }
  // The scene is named after the file without its extension: levels/one.json becomes "one".
  BuiltUnit unit = buildSceneFile(path, fs::path(path).stem().string());
  return activateUnit(unit, unit.name);
}

void Engine::unload(Scene& scene) {
  std::vector<GameObject*> roots;
  // Walks a copy, as an onDestroy() hook may change the list of roots.
  for (auto& r : scene.roots_) roots.push_back(r.get());
  for (GameObject* r : roots)
    if (r->id_) teardown(r, false);
  // Every root (also those torn down earlier this frame) goes to the graveyard at once.
  for (auto& r : scene.roots_) graveyard_.push_back(std::move(r));
  scene.roots_.clear();
}

// Replaces the active scene by a built unit and returns "" or the error. The old scene is unloaded
// after the new one has resolved its references, so a failure leaves the running scene as it was.
// For a short time both scenes are registered.
std::string Engine::activateUnit(BuiltUnit& unit, const std::string& sceneName) {
  if (!unit.error.empty()) {
    lastSceneError_ = unit.error;
    return unit.error;
  }
  auto scene = std::make_unique<Scene>(sceneName);
  scene->file_ = unit.file;
  for (auto& r : unit.roots) {
    r->cold_->scene = scene.get();
    scene->roots_.push_back(std::move(r));
  }
  unit.roots.clear();
  // The ids have to exist before resolveAll(), because a Ref stores the id of its target, which
  // may sit under another root.
  for (auto& r : scene->roots_) registerTree(r.get(), scene.get());
  try {
    unit.refs->resolveAll();
  } catch (const SceneError& e) {
    // Nothing of the new scene ran: drop it quietly and keep the current one.
    std::function<void(GameObject*)> unreg = [&](GameObject* x) {
      unregisterObject(x);
      for (auto& c : x->cold_->children) unreg(c.get());
    };
    for (auto& r : scene->roots_) unreg(r.get());
    dropGoneBehaviours();
    lastSceneError_ = e.what();
    return lastSceneError_;
  }
  unload(*active_);
  freeGraveyard();
  active_ = std::move(scene);
  // The active flags are set throughout the scene before the first awake(), since runHooksTree()
  // reads them.
  for (auto& r : active_->roots_) r->refreshHierarchy(false);
  emitEvent("scene", {{"name", sceneName}});
  // These listeners run with the scene in place but before the awake() of its behaviours.
  for (auto& fn : sceneLoaded_) fn(*active_);
  // A hook may move a root away (dontDestroyOnLoad) or add one: walk a copy, by handle.
  std::vector<ObjRef> roots;
  for (auto& r : active_->roots_) roots.push_back(r.get());
  for (auto& r : roots)
    if (GameObject* o = r.get()) runHooksTree(o);
  return {};
}

std::shared_ptr<AsyncLoad> Engine::loadSceneAsync(const std::string& name) {
  auto load = std::make_shared<AsyncLoad>();
  load->name_ = name;
  load->deterministic_ = config_.deterministicLoads;
  load->startFrame_ = frame_;
  std::string file = catalogue_.fileFor(name);
  // An unknown name gives back a load that is already done, with its error set; it starts no
  // thread and is not polled.
  if (file.empty()) {
    load->error_ = "no scene named \"" + name + "\" in the catalogue";
    load->finished_ = true;
    log("background load of \"" + name + "\": " + load->error_);
    hadSceneError_ = true;
    load->done_ = true;
    return load;
  }
  load->path_ = contentPath(file);
  // The worker gets a plain pointer. With a shared one it could drop the last reference itself,
  // and the destructor would then join its own thread.
  AsyncLoad* raw = load.get();
  load->worker_ = std::thread([raw] {
    raw->unit_ = buildSceneFile(raw->path_, raw->name_, &raw->built_);
    // Set last, because the main thread takes unit_ only after it has seen this flag.
    raw->finished_ = true;
  });
  asyncLoads_.push_back(load);
  return load;
}

void Engine::pollAsyncLoads() {
  bool switched = false;
  for (auto& l : asyncLoads_) {
    if (l->done_) continue;
    if (l->deterministic_) {
      // Headless runs replay exactly: progress moves by frames, and at 0.9 the main thread
      // waits for the worker.
      l->visible_ = std::min(0.9f, 0.3f * float(frame_ - l->startFrame_));
      if (l->visible_ >= 0.9f && l->worker_.joinable()) l->worker_.join();
    } else {
      // The worker's result is complete once finished_ is set; its thread is joined when the
      // result is taken, so a frame never waits for the thread's own exit.
      l->visible_ = l->finished_ ? 0.9f : std::min(0.89f, l->built_.load());
    }
    // 0.9 means built and waiting for allowActivation; it becomes 1 once the scene is active. At
    // most one load switches scenes per call, and the others wait for a later frame.
    if (l->visible_ < 0.9f || !l->finished_ || !l->allowActivation || switched) continue;
    if (l->worker_.joinable()) l->worker_.join();
    // A failed build is not handed to activateUnit, so it does not become lastSceneError().
    std::string err = l->unit_.error.empty() ? activateUnit(l->unit_, l->name_) : l->unit_.error;
    l->done_ = true;
    if (!err.empty()) {
      l->error_ = err;
      hadSceneError_ = true;
      log("background load of \"" + l->name_ + "\" failed: " + err);
    } else {
      l->visible_ = 1;
      switched = true;
    }
  }
  // Drops the engine's share; a caller that kept the pointer can still read the result.
  std::erase_if(asyncLoads_, [](const std::shared_ptr<AsyncLoad>& l) { return l->done_; });
}

// Builds the template file anew on each call. A null parent makes the roots part of the active
// scene. Returns the first root, or null after logging a build or reference error; a template
// without roots gives null with no log line.
GameObject* Engine::instantiate(const std::string& templateName, GameObject* parent) {
  std::string path = contentPath("templates/" + templateName + ".json");
  BuiltUnit unit = buildSceneFile(path, templateName);
  if (!unit.error.empty()) {
    log("template \"" + templateName + "\" not created: " + unit.error);
    return nullptr;
  }
  if (unit.roots.empty()) return nullptr;
  std::vector<GameObject*> made;
  for (auto& r : unit.roots) made.push_back(adopt(std::move(r), parent));
  try {
    unit.refs->resolveAll();
  } catch (const SceneError& e) {
    log(std::string("template \"") + templateName + "\": " + e.what());
    // None of these behaviours has run awake(), so they go without onDisable() or onDestroy().
    for (GameObject* m : made) destroy(m);
    return nullptr;
  }
  // Hooks begin after the references of all roots are resolved, so awake() can use them.
  for (GameObject* m : made) {
    m->refreshHierarchy(false);
    runHooksTree(m);
  }
  return made.front();
}

}  // namespace bz
