// The class registry: every behaviour class registers its name, a factory, its fields,
// its static fields and its operations once, next to the class. Scene files, the
// headless print/expect and messages all go through this one list.
//
//   // header
//   class Spinner : public Behaviour {
//     BZ_BEHAVIOUR(Spinner, Behaviour)
//    public:
//     float speed = 90;                        // degrees per second
//     void Spin();
//   };
//   // source
//   BZ_REGISTER(Spinner) {
//     c.field("speed", &Spinner::speed);
//     c.op("Spin", &Spinner::Spin);
//   }
//
// Field values are read and written as JSON through Codec<T>; add a Codec specialization
// for a new field type next to the type.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/behaviour.h"
#include "platform/math.h"

namespace bz {

using json = nlohmann::json;

// A scene-building error: names the file, line, object and field.
struct SceneError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class LoadContext;

// Resolves the references of one built unit (a scene file or a template) after all its
// objects exist.
class RefResolver {
 public:
  virtual ~RefResolver() = default;
  // Absolute paths ("/A/B") start at the unit's roots; "./A" and "../A" are relative to
  // `from`. Returns nullptr when nothing matches.
  virtual GameObject* resolve(const std::string& path, GameObject* from) const = 0;
};

// State of the field being decoded; codecs use it to report errors and defer references.
class LoadContext {
 public:
  std::string file;                               // scene file, for messages
  std::function<int(const std::string&)> lineOf;  // JSON pointer -> line (0: unknown)
  std::string pointer;                            // JSON pointer of the value being decoded
  std::string objectPath;                         // object being built
  std::string className;
  std::string fieldName;
  GameObject* owner = nullptr;

  struct Deferred {
    std::string where;  // message prefix
    GameObject* owner;
    std::function<void(const RefResolver&, const std::string& where, GameObject* owner)> fn;
  };
  std::vector<Deferred> deferred;

  std::string where() const;  // "file:line: object X, behaviour C, field 'f'"
  [[noreturn]] void fail(const std::string& msg) const;
  void warn(const std::string& msg) const;  // a missing asset: logged, the build goes on
  void defer(std::function<void(const RefResolver&, const std::string&, GameObject*)> fn) {
    deferred.push_back({where(), owner, std::move(fn)});
  }
};

std::string jsonTypeName(const json& j);

template <class T, class Enable = void>
struct Codec;  // specialize: static const char* type(); static json toJson(const T&);
               // static void fromJson(const json&, T&, LoadContext&);

// The common codecs live in registry.cpp: every behaviour file instantiates them otherwise,
// and nlohmann's templates are most of the build time.
json boolToJson(bool v);
bool boolFromJson(const json& j, LoadContext& c);
json intToJson(long long v);
long long intFromJson(const json& j, LoadContext& c);
json floatToJson(double v);
double floatFromJson(const json& j, LoadContext& c);
json stringToJson(const std::string& v);
void stringFromJson(const json& j, std::string& v, LoadContext& c);

template <>
struct Codec<bool> {
  static const char* type() { return "bool"; }
  static json toJson(bool v) { return boolToJson(v); }
  static void fromJson(const json& j, bool& v, LoadContext& c) { v = boolFromJson(j, c); }
};

template <class T>
struct Codec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static const char* type() { return "int"; }
  static json toJson(T v) { return intToJson((long long)v); }
  static void fromJson(const json& j, T& v, LoadContext& c) { v = T(intFromJson(j, c)); }
};

template <class T>
struct Codec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static const char* type() { return "float"; }
  static json toJson(T v) { return floatToJson(double(v)); }
  static void fromJson(const json& j, T& v, LoadContext& c) { v = T(floatFromJson(j, c)); }
};

template <>
struct Codec<std::string> {
  static const char* type() { return "string"; }
  static json toJson(const std::string& v) { return stringToJson(v); }
  static void fromJson(const json& j, std::string& v, LoadContext& c) { stringFromJson(j, v, c); }
};

void decodeFloats(const json& j, float* out, int n, int minN, LoadContext& c, const char* what);

template <>
struct Codec<Vec2> {
  static const char* type() { return "vec2"; }
  static json toJson(Vec2 v);
  static void fromJson(const json& j, Vec2& v, LoadContext& c);
};

template <>
struct Codec<Vec3> {
  static const char* type() { return "vec3"; }
  static json toJson(Vec3 v);
  static void fromJson(const json& j, Vec3& v, LoadContext& c);
};

// Colours: [r, g, b] or [r, g, b, a] in 0..1, or "#rrggbb" / "#rrggbbaa".
template <>
struct Codec<Color> {
  static const char* type() { return "color"; }
  static json toJson(Color v);
  static void fromJson(const json& j, Color& v, LoadContext& c);
};

// Rectangles: [x, y, w, h].
template <>
struct Codec<Rect> {
  static const char* type() { return "rect"; }
  static json toJson(Rect v);
  static void fromJson(const json& j, Rect& v, LoadContext& c);
};

// Object references are written as paths and resolved once the whole unit exists.
template <>
struct Codec<ObjRef> {
  static const char* type() { return "object"; }
  static json toJson(const ObjRef& v);
  static void fromJson(const json& j, ObjRef& v, LoadContext& c);
};

const ClassInfo* findClass(const std::string& name);
std::string objectPathOf(const GameObject* o);

// Reads an object path; once the whole unit exists, `found` gets the object it names (a path
// that names nothing is an error). Returns false for null, which names no object.
bool deferObjectPath(
    const json& j, LoadContext& c,
    std::function<void(GameObject* o, const std::string& where, const std::string& path)> found);

// A reference to a behaviour: the path of its object; the object must carry a T.
template <class T>
struct Codec<Ref<T>> {
  static const char* type() { return "behaviour"; }
  static json toJson(const Ref<T>& v) {
    if (!v) return nullptr;
    return objectPathOf(v->gameObject());
  }
  static void fromJson(const json& j, Ref<T>& v, LoadContext& c) {
    Ref<T>* target = &v;
    bool named =
        deferObjectPath(j, c, [target](GameObject* o, const std::string& where, const std::string& path) {
          T* b = o->get<T>();
          if (!b) throw SceneError(where + ": object \"" + path + "\" has no " + T::staticClass()->name);
          *target = b;
        });
    if (!named) v = nullptr;
  }
};

template <class T>
struct Codec<std::vector<T>> {
  static const char* type() { return "list"; }
  static json toJson(const std::vector<T>& v) {
    json a = json::array();
    for (auto& e : v) a.push_back(Codec<T>::toJson(e));
    return a;
  }
  static void fromJson(const json& j, std::vector<T>& v, LoadContext& c) {
    if (!j.is_array()) c.fail(std::string("expected a list, got ") + jsonTypeName(j));
    v.clear();
    v.resize(j.size());
    std::string base = c.pointer;
    for (size_t i = 0; i < j.size(); ++i) {
      c.pointer = base + "/" + std::to_string(i);
      Codec<T>::fromJson(j[i], v[i], c);
    }
    c.pointer = base;
  }
};

// Enumerations: declare the names with BZ_ENUM_NAMES(Type, "a", "b", ...) in a header;
// files may give the name or the number, print shows the number.
template <class E>
struct EnumNames;

template <class E>
struct Codec<E, std::enable_if_t<std::is_enum_v<E>>> {
  static const char* type() { return "enum"; }
  static json toJson(E v) { return int(v); }
  static void fromJson(const json& j, E& v, LoadContext& c) {
    const auto& names = EnumNames<E>::names();
    if (j.is_number_integer()) {
      int n = j.get<int>();
      if (n < 0 || n >= int(names.size())) c.fail("value " + std::to_string(n) + " out of range");
      v = E(n);
      return;
    }
    if (j.is_string()) {
      auto s = j.get<std::string>();
      for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == s) {
          v = E(i);
          return;
        }
      c.fail("unknown value \"" + s + "\"");
    }
    c.fail("expected a name or a number, got " + jsonTypeName(j));
  }
};

#define BZ_ENUM_NAMES(Type, ...)                               \
  template <>                                                  \
  struct bz::EnumNames<Type> {                                 \
    static const std::vector<std::string>& names() {           \
      static const std::vector<std::string> n = {__VA_ARGS__}; \
      return n;                                                \
    }                                                          \
  };

// --- classes ----------------------------------------------------------------------

struct FieldInfo {
  std::string name;
  std::string type;
  std::function<json(const Behaviour*)> read;
  std::function<void(Behaviour*, const json&, LoadContext&)> write;
};

enum class ArgKind { None, Int, Float, String, Object };

struct MessageArg {
  ArgKind kind = ArgKind::None;
  int i = 0;
  float f = 0;
  std::string s;
  ObjRef o;
};

struct OpInfo {
  ArgKind arg = ArgKind::None;
  std::function<void(Behaviour*, const MessageArg&)> call;
};

struct ClassInfo {
  std::string name;
  const ClassInfo* parent = nullptr;
  std::function<std::unique_ptr<Behaviour>()> factory;  // null for abstract classes
  std::vector<FieldInfo> fields;
  std::vector<FieldInfo> statics;  // `read`/`write` ignore the instance
  std::map<std::string, OpInfo> ops;
  // Set by registerClass: the update loop for behaviours of exactly `type` (null: they have no
  // update() to run). The engine uses it only when a behaviour's dynamic type is `type`.
  const std::type_info* type = nullptr;
  UpdateRunFn updateRun = nullptr;

  const FieldInfo* field(const std::string& n) const;  // own or inherited
  const FieldInfo* staticField(const std::string& n) const;
  const OpInfo* op(const std::string& n) const;
  bool isA(const ClassInfo* other) const;
};

const std::map<std::string, const ClassInfo*>& allClasses();
ClassInfo* newClassInfo(const std::string& name, const ClassInfo* parent);

template <class C>
class ClassBuilder {
 public:
  explicit ClassBuilder(ClassInfo& info) : info_(info) {}

  template <class T>
  void field(const char* name, T C::*member) {
    FieldInfo f;
    f.name = name;
    f.type = Codec<T>::type();
    f.read = [member](const Behaviour* b) { return Codec<T>::toJson(static_cast<const C*>(b)->*member); };
    f.write = [member](Behaviour* b, const json& j, LoadContext& c) {
      Codec<T>::fromJson(j, static_cast<C*>(b)->*member, c);
    };
    info_.fields.push_back(std::move(f));
  }

  template <class T>
  void staticField(const char* name, T* ptr) {
    FieldInfo f;
    f.name = name;
    f.type = Codec<T>::type();
    f.read = [ptr](const Behaviour*) { return Codec<T>::toJson(*ptr); };
    f.write = [ptr](Behaviour*, const json& j, LoadContext& c) { Codec<T>::fromJson(j, *ptr, c); };
    info_.statics.push_back(std::move(f));
  }

  void op(const char* name, void (C::*fn)()) {
    info_.ops[name] = {ArgKind::None, [fn](Behaviour* b, const MessageArg&) { (static_cast<C*>(b)->*fn)(); }};
  }
  void op(const char* name, void (C::*fn)(int)) {
    info_.ops[name] = {ArgKind::Int,
                       [fn](Behaviour* b, const MessageArg& a) { (static_cast<C*>(b)->*fn)(a.i); }};
  }
  void op(const char* name, void (C::*fn)(float)) {
    info_.ops[name] = {ArgKind::Float,
                       [fn](Behaviour* b, const MessageArg& a) { (static_cast<C*>(b)->*fn)(a.f); }};
  }
  void op(const char* name, void (C::*fn)(const std::string&)) {
    info_.ops[name] = {ArgKind::String,
                       [fn](Behaviour* b, const MessageArg& a) { (static_cast<C*>(b)->*fn)(a.s); }};
  }
  void op(const char* name, void (C::*fn)(std::string)) {
    info_.ops[name] = {ArgKind::String,
                       [fn](Behaviour* b, const MessageArg& a) { (static_cast<C*>(b)->*fn)(a.s); }};
  }
  void op(const char* name, void (C::*fn)(GameObject*)) {
    info_.ops[name] = {ArgKind::Object,
                       [fn](Behaviour* b, const MessageArg& a) { (static_cast<C*>(b)->*fn)(a.o.get()); }};
  }

 private:
  ClassInfo& info_;
};

template <class C>
const ClassInfo* registerClass(const char* name, void (*describe)(ClassBuilder<C>&)) {
  ClassInfo* info = newClassInfo(name, C::Super::staticClass());
  if constexpr (!std::is_abstract_v<C>) {
    info->factory = [] { return std::unique_ptr<Behaviour>(new C()); };
    info->type = &typeid(C);
    info->updateRun = Behaviour::updateRunFor<C>();
  }
  ClassBuilder<C> b(*info);
  describe(b);
  return info;
}

// Inside a behaviour class declaration.
#define BZ_BEHAVIOUR(Name, Base)                                              \
 public:                                                                      \
  using Super = Base;                                                         \
  static const ::bz::ClassInfo* staticClass();                                \
  const ::bz::ClassInfo* classInfo() const override { return staticClass(); } \
  friend void bz_describe_##Name(::bz::ClassBuilder<Name>& c);                \
  friend class ::bz::Behaviour; /* calls update() directly */                 \
                                                                              \
 private:

// In the class's source file, followed by the body of the describe function (`c` is the builder).
#define BZ_REGISTER(Name)                                                                       \
  void bz_describe_##Name(::bz::ClassBuilder<Name>& c);                                         \
  const ::bz::ClassInfo* Name::staticClass() {                                                  \
    static const ::bz::ClassInfo* info = ::bz::registerClass<Name>(#Name, &bz_describe_##Name); \
    return info;                                                                                \
  }                                                                                             \
  [[maybe_unused]] static const ::bz::ClassInfo* bz_registered_##Name = Name::staticClass();    \
  void bz_describe_##Name([[maybe_unused]] ::bz::ClassBuilder<Name>& c)

}  // namespace bz
