/*
 * Keeps the table of behaviour classes by name, finds fields, operations and ancestry along each
 * class's parent chain, and converts field values to and from JSON. Bad input goes to
 * LoadContext::fail, which throws a SceneError naming the place being read. Object references take
 * two steps: reading one queues a closure on the context, and the object is looked up when that
 * closure runs with a RefResolver. The field being filled must therefore stay at the same address
 * until then.
 */
#include "platform/registry.h"

#include <cstdio>

#include "platform/log.h"

namespace bz {
namespace {
// A function-local static because BZ_REGISTER calls in from static initialisers of other source
// files, whose relative order is not fixed; the map is built on first use.
std::map<std::string, const ClassInfo*>& classMap() {
  static std::map<std::string, const ClassInfo*> m;
  return m;
}
// Owns the ClassInfo objects. Holding them by pointer keeps their addresses fixed while the vector
// grows, which the map, the parent links and staticClass() depend on.
std::vector<std::unique_ptr<ClassInfo>>& classStore() {
  static std::vector<std::unique_ptr<ClassInfo>> s;
  return s;
}
}  // namespace

// The entry is findable by name before it is complete: registerClass fills in the factory, fields
// and operations through the returned pointer.
ClassInfo* newClassInfo(const std::string& name, const ClassInfo* parent) {
  auto info = std::make_unique<ClassInfo>();
  info->name = name;
  info->parent = parent;
  ClassInfo* raw = info.get();
  classStore().push_back(std::move(info));
  // A duplicate is only reported. The newer class takes over the name, while the older object
  // stays in the store, so pointers to it remain valid.
  if (classMap().count(name)) std::fprintf(stderr, "class %s registered twice\n", name.c_str());
  classMap()[name] = raw;
  return raw;
}

const std::map<std::string, const ClassInfo*>& allClasses() { return classMap(); }

const ClassInfo* findClass(const std::string& name) {
  auto it = classMap().find(name);
  return it == classMap().end() ? nullptr : it->second;
}

// Searches from the class itself upwards, so a derived field hides an inherited one of the same
// name. The result points into a vector and is invalidated if that class gains another field.
const FieldInfo* ClassInfo::field(const std::string& n) const {
  for (const ClassInfo* c = this; c; c = c->parent)
    for (auto& f : c->fields)
      if (f.name == n) return &f;
  return nullptr;
}

const FieldInfo* ClassInfo::staticField(const std::string& n) const {
  for (const ClassInfo* c = this; c; c = c->parent)
    for (auto& f : c->statics)
      if (f.name == n) return &f;
  return nullptr;
}

// The nearest class wins here too, so a derived class replaces an inherited operation by
// registering the same name.
const OpInfo* ClassInfo::op(const std::string& n) const {
  for (const ClassInfo* c = this; c; c = c->parent) {
    auto it = c->ops.find(n);
    if (it != c->ops.end()) return &it->second;
  }
  return nullptr;
}

// Compares addresses, not names. A class counts as its own kind, and a null argument gives false.
bool ClassInfo::isA(const ClassInfo* other) const {
  for (const ClassInfo* c = this; c; c = c->parent)
    if (c == other) return true;
  return false;
}

std::string jsonTypeName(const json& j) {
  switch (j.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return j.get<bool>() ? "true" : "false";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
      return "the integer " + j.dump();
    case json::value_t::number_float:
      return "the number " + j.dump();
    case json::value_t::string:
      return "the string " + j.dump();
    case json::value_t::array:
      return "a list";
    case json::value_t::object:
      return "an object";
    default:
      return "a value";
  }
}

std::string LoadContext::where() const {
  std::string s = file;
  int line = lineOf ? lineOf(pointer) : 0;
  if (line > 0) s += ":" + std::to_string(line);
  if (!objectPath.empty()) s += ": object " + objectPath;
  if (!className.empty()) s += ", behaviour " + className;
  if (!fieldName.empty()) s += ", field '" + fieldName + "'";
  return s;
}

// Never returns, so the decoders below call it without a return or else after it.
void LoadContext::fail(const std::string& msg) const { throw SceneError(where() + ": " + msg); }

void LoadContext::warn(const std::string& msg) const { log(where() + ": " + msg); }

void decodeFloats(const json& j, float* out, int n, int minN, LoadContext& c, const char* what) {
  // The upper bound protects out, which has room for n floats. A shorter list leaves the remaining
  // entries at the caller's presets.
  if (!j.is_array() || int(j.size()) < minN || int(j.size()) > n)
    c.fail(std::string("expected ") + what + ", got " + jsonTypeName(j));
  for (size_t i = 0; i < j.size(); ++i) {
    if (!j[i].is_number()) c.fail(std::string("expected ") + what + ", got an entry " + jsonTypeName(j[i]));
    out[i] = float(j[i].get<double>());
  }
}

json boolToJson(bool v) { return v; }
bool boolFromJson(const json& j, LoadContext& c) {
  if (!j.is_boolean()) c.fail("expected true or false, got " + jsonTypeName(j));
  return j.get<bool>();
}
json intToJson(long long v) { return v; }
long long intFromJson(const json& j, LoadContext& c) {
  if (j.is_number_integer()) return j.get<long long>();
  if (j.is_number_float()) {
    double d = j.get<double>();
    // Accepts floats with no fraction: 3.0 survives the cast to 3 and back, while 2.5 becomes 2
    // and is refused.
    if (d == double((long long)d)) return (long long)d;
  }
  c.fail("expected an integer, got " + jsonTypeName(j));
}
json floatToJson(double v) { return v; }
double floatFromJson(const json& j, LoadContext& c) {
  if (!j.is_number()) c.fail("expected a number, got " + jsonTypeName(j));
  return j.get<double>();
}
json stringToJson(const std::string& v) { return v; }
void stringFromJson(const json& j, std::string& v, LoadContext& c) {
  if (!j.is_string()) c.fail("expected a string, got " + jsonTypeName(j));
  v = j.get<std::string>();
}

json Codec<Vec2>::toJson(Vec2 v) { return json::array({v.x, v.y}); }
void Codec<Vec2>::fromJson(const json& j, Vec2& v, LoadContext& c) {
  float f[2] = {0, 0};
  decodeFloats(j, f, 2, 2, c, "[x, y]");
  v = {f[0], f[1]};
}
json Codec<Vec3>::toJson(Vec3 v) { return json::array({v.x, v.y, v.z}); }
void Codec<Vec3>::fromJson(const json& j, Vec3& v, LoadContext& c) {
  float f[3] = {0, 0, 0};
  // Two entries are enough: [4, 5] gives z = 0 from the preset.
  decodeFloats(j, f, 3, 2, c, "[x, y, z]");
  v = {f[0], f[1], f[2]};
}
json Codec<Rect>::toJson(Rect v) { return json::array({v.x, v.y, v.w, v.h}); }
void Codec<Rect>::fromJson(const json& j, Rect& v, LoadContext& c) {
  float f[4] = {0, 0, 0, 0};
  decodeFloats(j, f, 4, 4, c, "[x, y, w, h]");
  v = {f[0], f[1], f[2], f[3]};
}
json Codec<Color>::toJson(Color v) { return json::array({v.r, v.g, v.b, v.a}); }

void Codec<Color>::fromJson(const json& j, Color& v, LoadContext& c) {
  if (j.is_string()) {
    std::string s = j.get<std::string>();
    unsigned r, g, b, a = 255;
    // The size test is needed because sscanf ignores trailing text and accepts a single digit for
    // %02x. "#ff8000" gives 255, 128, 0 and keeps the preset alpha of 255.
    if (s.size() == 7 && std::sscanf(s.c_str(), "#%02x%02x%02x", &r, &g, &b) == 3) {
    } else if (s.size() == 9 && std::sscanf(s.c_str(), "#%02x%02x%02x%02x", &r, &g, &b, &a) == 4) {
    } else {
      c.fail("expected a colour \"#rrggbb\" or \"#rrggbbaa\", got " + jsonTypeName(j));
    }
    v = {r / 255.f, g / 255.f, b / 255.f, a / 255.f};
    return;
  }
  // The presets make a three-entry list opaque. Entries are not clamped to 0..1.
  float f[4] = {1, 1, 1, 1};
  decodeFloats(j, f, 4, 3, c, "[r, g, b, a] or \"#rrggbb\"");
  v = {f[0], f[1], f[2], f[3]};
}

std::string objectPathOf(const GameObject* o) { return o ? o->path() : std::string(); }

json Codec<ObjRef>::toJson(const ObjRef& v) {
  if (!v) return nullptr;
  return v->path();
}

bool deferObjectPath(
    const json& j, LoadContext& c,
    std::function<void(GameObject* o, const std::string& where, const std::string& path)> found) {
  if (j.is_null()) return false;
  if (!j.is_string()) c.fail("expected an object path, got " + jsonTypeName(j));
  std::string path = j.get<std::string>();
  // The closure keeps its own copy of the path, so it does not depend on j. The context records
  // the message prefix and owner now, because both change as loading moves on.
  c.defer(
      [found = std::move(found), path](const RefResolver& r, const std::string& where, GameObject* owner) {
        GameObject* o = r.resolve(path, owner);
        if (!o) throw SceneError(where + ": no object at \"" + path + "\"");
        found(o, where, path);
      });
  return true;
}

void Codec<ObjRef>::fromJson(const json& j, ObjRef& v, LoadContext& c) {
  // Until the closure runs, v keeps its previous value; a null in the file clears it at once.
  ObjRef* target = &v;
  if (!deferObjectPath(j, c,
                       [target](GameObject* o, const std::string&, const std::string&) { *target = o; }))
    v = nullptr;
}

}  // namespace bz
