// Type descriptions: each component and record type lists its fields and the
// operations a button may call, once. The same description serves scene loading,
// Instantiate (copying and reference remapping), button bindings and record JSON.
//
//   class Rope : public engine::Component {
//     QUORL_COMPONENT(Rope, engine::Component)
//     ...
//   };
//   // in rope.cpp
//   QUORL_DESCRIBE(Rope) {
//     t.Field("curRodState", &Rope::curRodState);
//     t.Method("SetPlugged", &Rope::SetPlugged);
//   }
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace engine {

// Floats are single precision so that the writer prints the shortest text that
// reads back to the same float; objects keep their keys in field order.
using Json = nlohmann::basic_json<nlohmann::ordered_map, std::vector, std::string, bool, std::int64_t,
                                  std::uint64_t, float>;

class GameObject;
class Component;
struct TypeInfo;

// What reading needs besides the JSON: reference resolution (scene data) and a
// place to put the first error.
class ReadContext {
 public:
  virtual ~ReadContext() = default;
  // Resolves a reference text to an object; componentType null means the GameObject itself.
  virtual Object* Resolve(const Json& value, const TypeInfo* componentType, std::string* error);
  // Whether references may be read at all (record JSON has none).
  virtual bool allowsReferences() const { return false; }
  // Whether an unknown key in a nested record is an error (scene data) or ignored (record JSON).
  virtual bool strictKeys() const { return false; }
};

// Visits every reference field of an object (used by Instantiate to remap).
using RefVisitor = std::function<void(Object*& object)>;

struct FieldInfo {
  std::string name;
  std::function<void(const void* obj, Json& out)> write;
  // Returns false with *error set when the value has the wrong shape.
  std::function<bool(void* obj, const Json& in, ReadContext& ctx, std::string* error)> read;
  std::function<void(void* dst, const void* src)> copy;
  std::function<void(void* obj, const RefVisitor& visit)> visitRefs;  // empty when no refs inside
};

struct MethodInfo {
  enum class Arg { None, Int, String };
  std::string name;
  Arg arg = Arg::None;
  std::function<void(void* obj, int value, const std::string& text)> call;
};

struct TypeInfo {
  std::string name;
  const TypeInfo* base = nullptr;
  std::vector<FieldInfo> fields;  // base fields first
  std::vector<MethodInfo> methods;
  std::function<std::unique_ptr<Component>()> createComponent;  // components only

  bool IsA(const TypeInfo& other) const {
    for (const TypeInfo* t = this; t; t = t->base)
      if (t == &other) return true;
    return false;
  }
  const FieldInfo* FindField(const std::string& field) const;
  const MethodInfo* FindMethod(const std::string& method) const;
};

// The registry of named types (scene data names component types).
namespace Types {
void Register(const TypeInfo& info);
const TypeInfo* Find(const std::string& name);
}  // namespace Types

// ---- value codecs -------------------------------------------------------------

template <class T, class Enable = void>
struct Codec;  // specialise for new value kinds: Write(const T&, Json&), Read(T&, const Json&, ctx, err)

template <class T, class = void>
struct IsDescribed : std::false_type {};
template <class T>
struct IsDescribed<T, std::void_t<decltype(T::Describe)>> : std::true_type {};

template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : info_(info) {}

  template <class M, class C>
  TypeBuilder& Field(const char* name, M C::*member) {
    static_assert(std::is_base_of_v<C, T>, "field of another type");
    M T::*m = member;
    FieldInfo f;
    f.name = name;
    f.write = [m](const void* obj, Json& out) { Codec<M>::Write(static_cast<const T*>(obj)->*m, out); };
    f.read = [m](void* obj, const Json& in, ReadContext& ctx, std::string* err) {
      return Codec<M>::Read(static_cast<T*>(obj)->*m, in, ctx, err);
    };
    f.copy = [m](void* dst, const void* src) { static_cast<T*>(dst)->*m = static_cast<const T*>(src)->*m; };
    if constexpr (Codec<M>::kHasRefs)
      f.visitRefs = [m](void* obj, const RefVisitor& v) { Codec<M>::VisitRefs(static_cast<T*>(obj)->*m, v); };
    info_.fields.push_back(std::move(f));
    return *this;
  }

  template <class C>
  TypeBuilder& Method(const char* name, void (C::*method)()) {
    void (T::*m)() = method;
    info_.methods.push_back({name, MethodInfo::Arg::None, [m](void* o, int, const std::string&) { (static_cast<T*>(o)->*m)(); }});
    return *this;
  }
  template <class C>
  TypeBuilder& Method(const char* name, void (C::*method)(int)) {
    void (T::*m)(int) = method;
    info_.methods.push_back({name, MethodInfo::Arg::Int, [m](void* o, int v, const std::string&) { (static_cast<T*>(o)->*m)(v); }});
    return *this;
  }
  template <class C>
  TypeBuilder& Method(const char* name, void (C::*method)(std::string)) {
    void (T::*m)(std::string) = method;
    info_.methods.push_back({name, MethodInfo::Arg::String, [m](void* o, int, const std::string& s) { (static_cast<T*>(o)->*m)(s); }});
    return *this;
  }
  template <class C>
  TypeBuilder& Method(const char* name, void (C::*method)(const std::string&)) {
    void (T::*m)(const std::string&) = method;
    info_.methods.push_back({name, MethodInfo::Arg::String, [m](void* o, int, const std::string& s) { (static_cast<T*>(o)->*m)(s); }});
    return *this;
  }

 private:
  TypeInfo& info_;
};

// Builds the description of T once, on first use.
template <class T>
const TypeInfo& DescribeType(const char* name, const TypeInfo* base) {
  static TypeInfo info = [&] {
    TypeInfo i;
    i.name = name;
    i.base = base;
    if (base) {
      i.fields = base->fields;
      i.methods = base->methods;
    }
    TypeBuilder<T> b(i);
    T::Describe(b);
    if constexpr (std::is_base_of_v<Component, T> && !std::is_abstract_v<T> &&
                  std::is_default_constructible_v<T>)
      i.createComponent = [] { return std::unique_ptr<Component>(new T()); };
    return i;
  }();
  return info;
}

// Record JSON: a described record to and from its JSON text (compact, field order).
template <class T>
Json ToJsonValue(const T& value);
template <class T>
std::string ToJson(const T& value);
// Reads text into value. Missing keys keep their value, unknown keys are ignored.
// Returns false with *error set when the text does not parse or has the wrong shape.
template <class T>
bool FromJson(const std::string& text, T& value, std::string* error);

// Writes and reads all described fields of an object of the given type.
void WriteFields(const TypeInfo& type, const void* obj, Json& out);
bool ReadFields(const TypeInfo& type, void* obj, const Json& in, ReadContext& ctx, std::string* error,
                bool strictKeys);

}  // namespace engine

// Declares the description hooks inside a described class.
#define QUORL_RECORD(Type)                          \
 public:                                            \
  static const ::engine::TypeInfo& StaticType() {   \
    return ::engine::DescribeType<Type>(#Type, nullptr); \
  }                                                 \
  static void Describe(::engine::TypeBuilder<Type>& t);

#define QUORL_COMPONENT(Type, Base)                                        \
 public:                                                                   \
  static const ::engine::TypeInfo& StaticType() {                          \
    return ::engine::DescribeType<Type>(#Type, &Base::StaticType());       \
  }                                                                        \
  const ::engine::TypeInfo& type() const override { return StaticType(); } \
  static void Describe(::engine::TypeBuilder<Type>& t);

// For class templates and abstract bases: the type name is given explicitly.
#define QUORL_COMPONENT_NAMED(Type, Name, Base)                            \
 public:                                                                   \
  static const ::engine::TypeInfo& StaticType() {                          \
    return ::engine::DescribeType<Type>(Name, &Base::StaticType());        \
  }                                                                        \
  const ::engine::TypeInfo& type() const override { return StaticType(); }

#define QUORL_CONCAT_(a, b) a##b
#define QUORL_CONCAT(a, b) QUORL_CONCAT_(a, b)

// Defines the description and registers the type's name for scene data.
#define QUORL_DESCRIBE(Type)                                                              \
  static const bool QUORL_CONCAT(quorl_registered_, __LINE__) =                           \
      (::engine::Types::Register(Type::StaticType()), true);                              \
  void Type::Describe([[maybe_unused]] ::engine::TypeBuilder<Type>& t)

#include "engine/reflect/codecs.h"
