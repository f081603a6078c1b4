/*
 * Turns JSON scene text into trees of GameObjects with behaviours, plus a list of references to be
 * resolved later. The text is parsed first, then scanned for line numbers, then walked recursively
 * by a Builder, which comes back to its own file-level step for each template. A LoadContext
 * travels along and carries the position that error messages quote, so its pointer and names have
 * to be set before a check that can fail. Code after a ctx.fail relies on that call not returning.
 * Errors travel as exceptions inside and leave as BuiltUnit::error. PendingRefs::resolveAll comes
 * last, when the objects of the unit are registered.
 */
#include "platform/scene_file.h"

#include <fstream>
#include <mutex>
#include <set>
#include <sstream>

#include "platform/engine.h"
#include "platform/log.h"

namespace bz {

// --- line map ----------------------------------------------------------------------
// A small scanner over text that nlohmann already accepted: it only tracks where values start.

namespace {
// Makes a single pass in which p_ and line_ advance together. Newlines are counted in ws() alone,
// which is enough because a valid JSON string cannot hold a raw line break. The bounds checks
// merely stop the scan at the end of the text; nothing here validates.
class LineScanner {
 public:
  LineScanner(const std::string& t, std::unordered_map<std::string, int>& out, std::string& dup, int& dupLine)
      : t_(t), out_(out), dup_(dup), dupLine_(dupLine) {}
  void run() {
    ws();
    value("");
  }

 private:
  void ws() {
    while (p_ < t_.size() && (t_[p_] == ' ' || t_[p_] == '\t' || t_[p_] == '\n' || t_[p_] == '\r')) {
      if (t_[p_] == '\n') ++line_;
      ++p_;
    }
  }
  // Expects p_ on the opening quote and leaves it just past the closing one. Stepping over the
  // backslash first keeps an escaped quote from ending the string early.
  std::string str() {
    std::string s;
    ++p_;  // opening quote
    while (p_ < t_.size() && t_[p_] != '"') {
      if (t_[p_] == '\\' && p_ + 1 < t_.size()) {
        ++p_;
        s += t_[p_] == 'n' ? '\n' : t_[p_];
      } else {
        s += t_[p_];
      }
      ++p_;
    }
    ++p_;
    return s;
  }
  // Applies the JSON Pointer escapes, so a slash inside a key cannot be taken for a level: the key
  // a/b becomes a~1b. The tilde needs its own escape to keep a key that really contains ~1
  // distinct.
  static std::string escape(const std::string& k) {
    std::string e;
    for (char c : k) {
      if (c == '~')
        e += "~0";
      else if (c == '/')
        e += "~1";
      else
        e += c;
    }
    return e;
  }
  // Records the line where the value starts, then consumes exactly that value and leaves p_ just
  // behind it. Containers recurse with a longer pointer, so the first object of a scene is stored
  // under /objects/0 and its name under /objects/0/name.
  void value(const std::string& ptr) {
    if (p_ >= t_.size()) return;
    out_[ptr] = line_;
    char c = t_[p_];
    if (c == '{') {
      ++p_;
      ws();
      std::set<std::string> keys;
      while (p_ < t_.size() && t_[p_] != '}') {
        std::string key = str();
        std::string child = ptr + "/" + escape(key);
        // insert() reports false for a key already seen in this object. Only the first duplicate
        // of the whole text is kept, and line_ is still the line of the repeated key, because
        // str() does not move it.
        if (!keys.insert(key).second && dup_.empty()) {
          dup_ = child;
          dupLine_ = line_;
        }
        ws();
        ++p_;  // colon
        ws();
        value(child);
        ws();
        if (p_ < t_.size() && t_[p_] == ',') {
          ++p_;
          ws();
        }
      }
      ++p_;
    } else if (c == '[') {
      ++p_;
      ws();
      int i = 0;
      while (p_ < t_.size() && t_[p_] != ']') {
        value(ptr + "/" + std::to_string(i++));
        ws();
        if (p_ < t_.size() && t_[p_] == ',') {
          ++p_;
          ws();
        }
      }
      ++p_;
    } else if (c == '"') {
      str();
    } else {
      // Numbers, true, false and null have no closing mark, so they end at the next comma, bracket
      // or white space. That character is left for the caller, which needs it to see the end of
      // its container.
      while (p_ < t_.size() && t_[p_] != ',' && t_[p_] != '}' && t_[p_] != ']' && t_[p_] != ' ' &&
             t_[p_] != '\n' && t_[p_] != '\r' && t_[p_] != '\t')
        ++p_;
    }
  }
  const std::string& t_;
  std::unordered_map<std::string, int>& out_;
  std::string& dup_;
  int& dupLine_;
  size_t p_ = 0;
  int line_ = 1;
};
}  // namespace

LineMap::LineMap(const std::string& text) { LineScanner(text, lines_, duplicate_, duplicateLine_).run(); }

int LineMap::lineOf(const std::string& pointer) const {
  auto it = lines_.find(pointer);
  return it == lines_.end() ? 0 : it->second;
}

// --- paths -------------------------------------------------------------------------

GameObject* resolvePath(const std::vector<std::pair<std::string, GameObject*>>& roots,
                        const std::string& path, GameObject* from) {
  // Splitting "/A/B" at the slashes gives "", "A" and "B". The empty first part is skipped, A is
  // looked up among the roots and B among the children of A. A path of slashes alone has no part
  // left and gives null.
  if (path.empty()) return nullptr;
  std::vector<std::string> parts;
  std::stringstream ss(path);
  std::string part;
  while (std::getline(ss, part, '/')) parts.push_back(part);
  GameObject* cur = nullptr;
  size_t i = 0;
  // For a relative path i stays 0, so the leading "." or ".." is handled by the loop below like
  // any later step: "../X" goes from `from` to its parent and then to the child X.
  if (path[0] == '.') {
    cur = from;
  } else {
    while (i < parts.size() && parts[i].empty()) ++i;
    if (i >= parts.size()) return nullptr;
    for (auto& [name, obj] : roots)
      if (name == parts[i]) {
        cur = obj;
        break;
      }
    ++i;
  }
  // A step that finds nothing leaves cur null, which ends the loop and becomes the result. The
  // same happens when no root had the wanted name.
  for (; cur && i < parts.size(); ++i) {
    const std::string& p = parts[i];
    if (p.empty() || p == ".") continue;
    if (p == "..") {
      cur = cur->parent();
      continue;
    }
    cur = cur->findChild(p);
  }
  return cur;
}

namespace {
// Holds the scope by reference, so it must not outlive it. In resolveAll the item's shared_ptr
// keeps the scope alive for as long as the resolver is used.
struct ScopeResolver : RefResolver {
  const PendingRefs::Scope& scope;
  explicit ScopeResolver(const PendingRefs::Scope& s) : scope(s) {}
  GameObject* resolve(const std::string& path, GameObject* from) const override {
    return resolvePath(scope.roots, path, from);
  }
};
}  // namespace

// Each reference is resolved against the roots of the file it was written in, with its owner as
// the start of relative paths. If one throws, clear() is not reached and the items stay in the
// list.
void PendingRefs::resolveAll() {
  for (auto& item : items) {
    ScopeResolver r(*item.scope);
    item.d.fn(r, item.d.where, item.d.owner);
  }
  items.clear();
}

// An existing but empty file gives an empty string and no error, so callers have to test `error`
// and not the text. `error` is written on failure only and must therefore start out empty.
std::string readTextFile(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = path + ": cannot open the file";
    return {};
  }
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// --- building ----------------------------------------------------------------------

namespace {

// The line map is shared because the lineOf callback of a LoadContext keeps its own reference to
// it.
struct ParsedFile {
  std::string path;
  json doc;
  std::shared_ptr<LineMap> lines;
};

}  // namespace

json parseJsonText(const std::string& text, const std::string& file) {
  try {
    return json::parse(text);
  } catch (const json::parse_error& e) {
    // The library counts bytes from 1, and 0 means no position. For an error at byte 3 of a text
    // whose second character is a line break, byte becomes 2, the loop sees that one break and
    // line ends at 2.
    size_t byte = e.byte ? e.byte - 1 : 0;
    int line = 1;
    for (size_t i = 0; i < byte && i < text.size(); ++i)
      if (text[i] == '\n') ++line;
    std::string what = e.what();
    // Cuts the library's own prefix, which names a line and column again. If the phrase is not
    // found, the whole message is kept.
    auto pos = what.find("syntax error");
    throw SceneError(file + ":" + std::to_string(line) + ": not valid JSON (" +
                     (pos == std::string::npos ? what : what.substr(pos)) + ")");
  } catch (const json::exception& e) {
    // Not a syntax error: a number too large for a double (1E999), with the number quoted.
    std::string what = e.what();
    auto pos = what.find("] ");
    throw SceneError(file + ": not valid JSON (" + (pos == std::string::npos ? what : what.substr(pos + 2)) +
                     ")");
  }
}

namespace {

// Parses a file or reports "file:line: what".
ParsedFile parseText(const std::string& text, const std::string& file) {
  ParsedFile pf;
  pf.path = file;
  pf.doc = parseJsonText(text, file);
  // Must come after the parse: the scanner assumes valid JSON and would record meaningless lines
  // for anything else.
  pf.lines = std::make_shared<LineMap>(text);
  if (!pf.lines->duplicateKey().empty()) {
    // The duplicate is stored as a full pointer such as /objects/0/name. Taking what follows the
    // last slash gives the bare key, which works because slashes inside keys were escaped.
    const std::string& k = pf.lines->duplicateKey();
    throw SceneError(file + ":" + std::to_string(pf.lines->duplicateLine()) + ": \"" +
                     k.substr(k.rfind('/') + 1) + "\" is given twice in the same object (at " + k + ")");
  }
  return pf;
}

// One Builder serves a whole unit, nested templates included, so the object count, the progress
// and the reference list run on across files. What belongs to a single file, its LoadContext and
// its scope, is passed as arguments instead.
class Builder {
 public:
  // A total of 0 becomes 1, because buildObject divides by it to compute the progress.
  Builder(std::shared_ptr<PendingRefs> refs, std::atomic<float>* progress, size_t total,
          std::string contentDir)
      : refs_(std::move(refs)),
        progress_(progress),
        total_(total ? total : 1),
        contentDir_(std::move(contentDir)) {}

  size_t built = 0;

  // Each file gets a fresh LoadContext with its own path and line map, so a mistake inside a
  // template is reported against the template and not against the scene that uses it.
  std::vector<std::unique_ptr<GameObject>> buildFile(const ParsedFile& pf,
                                                     std::shared_ptr<PendingRefs::Scope> scope, int depth) {
    LoadContext ctx;
    ctx.file = pf.path;
    auto lines = pf.lines;
    ctx.lineOf = [lines](const std::string& p) { return lines->lineOf(p); };
    const json& doc = pf.doc;
    if (!doc.is_object()) ctx.fail("a scene file holds one JSON object with \"format\" and \"objects\"");
    for (auto& [k, v] : doc.items()) {
      if (k != "format" && k != "objects" && k != "name" && k != "comment") {
        ctx.pointer = "/" + k;
        ctx.fail("unknown key \"" + k +
                 "\" (a scene file has \"format\", \"objects\" and optionally \"name\")");
      }
    }
    // Presence is tested before any doc["format"] or doc["objects"]: doc is const, and the const
    // operator[] of nlohmann requires the key to exist.
    if (!doc.contains("format")) ctx.fail("missing \"format\": " + std::to_string(kSceneFormat));
    ctx.pointer = "/format";
    if (!doc["format"].is_number_integer() || doc["format"].get<int>() != kSceneFormat)
      ctx.fail("this build reads scene format " + std::to_string(kSceneFormat) + ", the file says " +
               doc["format"].dump());
    ctx.pointer = "/objects";
    if (!doc.contains("objects") || !doc["objects"].is_array())
      ctx.fail("\"objects\" must be a list of objects");
    std::vector<std::unique_ptr<GameObject>> roots;
    const json& objs = doc["objects"];
    for (size_t i = 0; i < objs.size(); ++i) {
      auto o = buildObject(objs[i], "/objects/" + std::to_string(i), "", ctx, depth);
      // The raw pointer stays valid after the move on the next line, since moving a unique_ptr
      // does not move its object. Using o->name() covers a template entry without a name of its
      // own, which is listed under the name of the template's root.
      scope->roots.push_back({o->name(), o.get()});
      roots.push_back(std::move(o));
    }
    flushDeferred(ctx, scope);
    return roots;
  }

 private:
  void flushDeferred(LoadContext& ctx, const std::shared_ptr<PendingRefs::Scope>& scope) {
    // Pairs the references collected in this context with the scope of the same file. References
    // of a template have already been stored with the template's scope by the nested buildFile.
    for (auto& d : ctx.deferred) refs_->items.push_back({std::move(d), scope});
    ctx.deferred.clear();
  }

  // `parentPath` is the path the parent will have ("" for a root): the parents of the object
  // being built are not attached yet, so their own path() would be cut short.
  std::unique_ptr<GameObject> buildObject(const json& j, const std::string& ptr,
                                          const std::string& parentPath, LoadContext& ctx, int depth) {
    // The class and field names are reset along with the pointer. Otherwise an error in this
    // object would name the behaviour that was decoded before it.
    ctx.pointer = ptr;
    ctx.className.clear();
    ctx.fieldName.clear();
    if (!j.is_object()) ctx.fail("an object entry must be a JSON object, got " + jsonTypeName(j));
    std::string name = j.value("name", std::string());
    // The question mark stands in for a missing name in error messages. The path is set again
    // below, when a template may have supplied the name.
    ctx.objectPath = parentPath + "/" + (name.empty() ? "?" : name);

    std::unique_ptr<GameObject> obj;
    if (j.contains("template")) {
      // The template's root becomes this object, and the keys of the entry are applied on top of
      // it. Keys the entry leaves out keep the template's values, while its behaviours and
      // children are added to those already there.
      obj = buildTemplate(j, ptr, ctx, depth);
    } else {
      if (name.empty()) ctx.fail("object without a \"name\"");
      obj = std::make_unique<GameObject>(name);
    }
    if (!name.empty()) obj->setName(name);
    ctx.objectPath = parentPath + "/" + obj->name();

    static const std::set<std::string> known = {"name",     "tag",       "active",     "position",
                                                "scale",    "rotation",  "behaviours", "children",
                                                "template", "overrides", "comment"};
    for (auto& [k, v] : j.items()) {
      if (!known.count(k)) {
        ctx.pointer = ptr + "/" + k;
        ctx.fail(
            "unknown key \"" + k +
            "\" (an object has name, tag, active, position, scale, rotation, behaviours, children, template, "
            "overrides)");
      }
    }
    applyTransform(j, ptr, *obj, ctx);
    if (j.contains("behaviours")) {
      ctx.pointer = ptr + "/behaviours";
      const json& list = j["behaviours"];
      if (!list.is_array()) ctx.fail("\"behaviours\" must be a list");
      for (size_t i = 0; i < list.size(); ++i) {
        buildBehaviour(list[i], ptr + "/behaviours/" + std::to_string(i), obj.get(), ctx);
      }
    }
    if (j.contains("children")) {
      ctx.pointer = ptr + "/children";
      const json& list = j["children"];
      if (!list.is_array()) ctx.fail("\"children\" must be a list");
      // Building a child overwrites ctx.objectPath. The copy gives each child the same parent path
      // and lets the loop put the path back afterwards.
      const std::string selfPath = ctx.objectPath;
      for (size_t i = 0; i < list.size(); ++i) {
        obj->attachChild(buildObject(list[i], ptr + "/children/" + std::to_string(i), selfPath, ctx, depth));
        ctx.objectPath = selfPath;
      }
    }
    // Runs last so that an override can reach children and behaviours added by this entry as well
    // as those from the template.
    if (j.contains("overrides")) applyOverrides(j["overrides"], ptr + "/overrides", obj.get(), ctx);
    ++built;
    // With a total of 4, the first object stores 0.9 * 0.25 = 0.225. The min is needed because
    // objects inside templates raise built but are not part of total_: 6 built of 4 would give 1.5
    // and is held at 1, so 0.9 is stored.
    if (progress_) progress_->store(0.9f * std::min(1.0f, float(built) / float(total_)));
    return obj;
  }

  // Shared by object entries and overrides. A setter is called only for a key that is present,
  // which is what lets an override change the position and leave the scale alone.
  void applyTransform(const json& j, const std::string& ptr, GameObject& obj, LoadContext& ctx) {
    if (j.contains("tag")) {
      ctx.pointer = ptr + "/tag";
      std::string t;
      Codec<std::string>::fromJson(j["tag"], t, ctx);
      obj.setTag(t);
    }
    if (j.contains("active")) {
      ctx.pointer = ptr + "/active";
      bool a = true;
      Codec<bool>::fromJson(j["active"], a, ctx);
      obj.setActiveFlagRaw(a);
    }
    if (j.contains("position")) {
      ctx.pointer = ptr + "/position";
      Vec3 p;
      Codec<Vec3>::fromJson(j["position"], p, ctx);
      obj.setLocalPosition(p);
    }
    if (j.contains("scale")) {
      ctx.pointer = ptr + "/scale";
      Vec3 s = Vec3::one();
      // A single number scales all three axes, so 2 gives (2, 2, 2). A list of two elements such
      // as [2, 3] has z set to 1 after decoding.
      if (j["scale"].is_number()) {
        float f = j["scale"].get<float>();
        s = {f, f, f};
      } else {
        Codec<Vec3>::fromJson(j["scale"], s, ctx);
        if (j["scale"].size() == 2) s.z = 1;
      }
      obj.setLocalScale(s);
    }
    if (j.contains("rotation")) {
      ctx.pointer = ptr + "/rotation";
      float r = 0;
      Codec<float>::fromJson(j["rotation"], r, ctx);
      obj.setLocalRotation(r);
    }
  }

  // Keys in `skip` belong to the surrounding entry and are handled by the caller. Each remaining
  // key has to be "enabled" or a field of the class, so a misspelt field stops the build instead
  // of being ignored.
  void applyFields(const json& j, const std::string& ptr, Behaviour& b, LoadContext& ctx,
                   const std::set<std::string>& skip) {
    const ClassInfo* cls = b.classInfo();
    for (auto& [k, v] : j.items()) {
      if (skip.count(k)) continue;
      ctx.pointer = ptr + "/" + k;
      ctx.fieldName = k;
      if (k == "enabled") {
        bool on = true;
        Codec<bool>::fromJson(v, on, ctx);
        b.setEnabled(on);  // not registered yet: only the flag
        continue;
      }
      const FieldInfo* f = cls->field(k);
      if (!f) {
        std::string names;
        // Follows the parent classes so that the message lists inherited fields too, starting with
        // those of the class itself.
        for (const ClassInfo* c = cls; c; c = c->parent)
          for (auto& fi : c->fields) names += (names.empty() ? "" : ", ") + fi.name;
        ctx.fail("unknown field \"" + k + "\" of " + cls->name +
                 (names.empty() ? " (it has no fields)" : " (fields: " + names + ")"));
      }
      // The owner must be set before write(): a reference found there is deferred together with
      // it, and resolveAll later uses it as the start of relative paths.
      ctx.owner = b.gameObject();
      f->write(&b, v, ctx);
    }
    ctx.fieldName.clear();
  }

  // Creates the behaviour on its object, then decodes its fields (references know their owner).
  void buildBehaviour(const json& j, const std::string& ptr, GameObject* owner, LoadContext& ctx) {
    ctx.pointer = ptr;
    ctx.className.clear();
    ctx.fieldName.clear();
    if (!j.is_object() || !j.contains("class") || !j["class"].is_string())
      ctx.fail("a behaviour entry is an object with a \"class\" name");
    std::string name = j["class"].get<std::string>();
    ctx.pointer = ptr + "/class";
    const ClassInfo* cls = findClass(name);
    if (!cls) ctx.fail("unknown class \"" + name + "\"");
    if (!cls->factory) ctx.fail("class \"" + name + "\" cannot be created (it is abstract)");
    ctx.className = name;
    // Attaching comes before decoding because applyFields reads b.gameObject(). The next line
    // counts on the new behaviour being the last in the list.
    owner->attachBehaviour(cls->factory());
    applyFields(j, ptr, *owner->behaviours().back(), ctx, {"class", "comment"});
    ctx.className.clear();
  }

  std::unique_ptr<GameObject> buildTemplate(const json& j, const std::string& ptr, LoadContext& ctx,
                                            int depth) {
    ctx.pointer = ptr + "/template";
    if (!j["template"].is_string()) ctx.fail("\"template\" names a file of content/templates");
    std::string name = j["template"].get<std::string>();
    // The scene itself has depth 0 and each template adds 1, so nine templates can nest and a
    // tenth fails. This also ends a template that includes itself with a message instead of
    // endless recursion.
    if (depth > 8) ctx.fail("templates nested too deep (a template that includes itself?)");
    std::string path = contentDir_ + "/templates/" + name + ".json";
    std::string err;
    std::string text = readTextFile(path, &err);
    if (!err.empty()) ctx.fail("template \"" + name + "\": " + err);
    ParsedFile pf = parseText(text, path);
    // A new scope makes absolute paths inside the template start at its own root, under the name
    // written in the template file. They keep working when the entry renames that object, because
    // the scope holds its own copy of the name.
    auto scope = std::make_shared<PendingRefs::Scope>();
    auto roots = buildFile(pf, scope, depth + 1);
    if (roots.size() != 1)
      ctx.fail("template \"" + name + "\" must hold exactly one root object, it has " +
               std::to_string(roots.size()));
    return std::move(roots[0]);
  }

  // Works with the context of the including file, so a reference set by an override is resolved
  // against that file's roots and not the template's. Entries apply in list order, and a later one
  // wins over an earlier one for the same field.
  void applyOverrides(const json& list, const std::string& ptr, GameObject* root, LoadContext& ctx) {
    ctx.pointer = ptr;
    if (!list.is_array()) ctx.fail("\"overrides\" must be a list");
    for (size_t i = 0; i < list.size(); ++i) {
      std::string p = ptr + "/" + std::to_string(i);
      const json& o = list[i];
      ctx.pointer = p;
      ctx.className.clear();
      ctx.fieldName.clear();
      if (!o.is_object()) ctx.fail("an override is an object with \"object\" and optionally \"class\"");
      std::string rel = o.value("object", std::string());
      // An empty or absent "object" means the template's root itself.
      GameObject* target = rel.empty() ? root : root->find(rel);
      if (!target) ctx.fail("override: no object \"" + rel + "\" below " + root->name());
      // What an override may hold besides the fields of its class.
      static const std::set<std::string> keys = {"object",   "class", "comment", "active",
                                                 "position", "scale", "rotation"};
      if (o.contains("class")) {
        std::string cname = o["class"].is_string() ? o["class"].get<std::string>() : "";
        Behaviour* b = target->getBehaviour(cname);
        if (!b) ctx.fail("override: object \"" + rel + "\" has no behaviour " + cname);
        ctx.className = cname;
        // The same key set serves both branches: with a class these keys are skipped here and the
        // rest are fields, without one they are all that is accepted. The transform keys then
        // apply to the object in either case.
        applyFields(o, p, *b, ctx, keys);
      } else {
        for (auto& [k, v] : o.items()) {
          if (!keys.count(k)) {  // (this override has no "class")
            ctx.pointer = p + "/" + k;
            ctx.fail("override without \"class\" may set only active, position, scale, rotation");
          }
        }
      }
      applyTransform(o, p, *target, ctx);
    }
  }

  std::shared_ptr<PendingRefs> refs_;
  std::atomic<float>* progress_;
  size_t total_;
  std::string contentDir_;
};

// Counts each JSON object with a "name" or "template" key at any depth, so the result is an
// estimate. A file with its own "name" and one named object gives 2. That is good enough for
// progress; objectCount comes from Builder::built.
size_t countObjects(const json& j) {
  size_t n = 0;
  if (j.is_object()) {
    if (j.contains("name") || j.contains("template")) ++n;
    for (auto& [k, v] : j.items())
      if (v.is_structured()) n += countObjects(v);
  } else if (j.is_array()) {
    for (auto& v : j) n += countObjects(v);
  }
  return n;
}

std::string g_contentDirForBuilds;
// Guards the directory because a build may run on a different thread from the one that sets it.
// Readers get a copy made under the lock, so a later change cannot affect a build in progress.
std::mutex g_contentDirMutex;

}  // namespace

void setBuildContentDir(const std::string& dir) {
  std::lock_guard lock(g_contentDirMutex);
  g_contentDirForBuilds = dir;
}

static std::string buildContentDir() {
  std::lock_guard lock(g_contentDirMutex);
  return g_contentDirForBuilds;
}

namespace {
// refs is created even for a unit that will fail, so buildSceneText can use it without a null
// check.
BuiltUnit emptyUnit(const std::string& displayName, const std::string& file) {
  BuiltUnit unit;
  unit.name = displayName;
  unit.file = file;
  unit.refs = std::make_shared<PendingRefs>();
  return unit;
}
}  // namespace

BuiltUnit buildSceneText(const std::string& text, const std::string& displayName, const std::string& file,
                         std::atomic<float>* progress) {
  BuiltUnit unit = emptyUnit(displayName, file);
  try {
    ParsedFile pf = parseText(text, file);
    Builder b(unit.refs, progress, countObjects(pf.doc), buildContentDir());
    auto scope = std::make_shared<PendingRefs::Scope>();
    unit.roots = b.buildFile(pf, scope, 0);
    unit.objectCount = b.built;
  } catch (const SceneError& e) {
    unit.error = e.what();
  } catch (const std::exception& e) {
    unit.error = file + ": " + e.what();
  }
  // Templates finished before the error have already stored references whose owners were destroyed
  // as the exception unwound. Clearing the items keeps resolveAll from touching those objects.
  if (!unit.error.empty()) {
    unit.roots.clear();
    unit.refs->items.clear();
  }
  if (progress) progress->store(0.9f);
  return unit;
}

BuiltUnit buildSceneFile(const std::string& path, const std::string& displayName,
                         std::atomic<float>* progress) {
  std::string err;
  std::string text = readTextFile(path, &err);
  if (!err.empty()) {
    BuiltUnit unit = emptyUnit(displayName, path);
    unit.error = err;
    return unit;
  }
  return buildSceneText(text, displayName, path, progress);
}

}  // namespace bz
