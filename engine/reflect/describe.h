// The builder of type descriptions and the value codecs, with the whole JSON library.
// Only .cpp files include this: a type's description is written once, in its .cpp:
//
//   QUORL_DESCRIBE(Rope) {
//     t.Field("curRodState", &Rope::curRodState);
//     t.Method("SetPlugged", &Rope::SetPlugged);
//   }
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/reflect/reflect.h"

namespace engine {

// What reading needs besides the JSON: reference resolution (scene data) and whether
// references and unknown keys are taken.
class ReadContext {
 public:
  virtual ~ReadContext() = default;
  // Resolves a reference text to an object; componentType null means the GameObject itself.
  virtual Result<Object*> Resolve(const Json& value, const TypeInfo* componentType);
  // Whether references may be read at all (record JSON has none).
  virtual bool allowsReferences() const { return false; }
  // Whether an unknown key in a nested record is an error (scene data) or ignored (record JSON).
  virtual bool strictKeys() const { return false; }
};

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
    f.read = [m](void* obj, const Json& in, ReadContext& ctx) {
      return Codec<M>::Read(static_cast<T*>(obj)->*m, in, ctx);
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
    info_.methods.push_back(
        {name, MethodInfo::Arg::None, [m](void* o, int, const std::string&) { (static_cast<T*>(o)->*m)(); }});
    return *this;
  }
  template <class C>
  TypeBuilder& Method(const char* name, void (C::*method)(int)) {
    void (T::*m)(int) = method;
    info_.methods.push_back(
        {name, MethodInfo::Arg::Int, [m](void* o, int v, const std::string&) { (static_cast<T*>(o)->*m)(v); }});
    return *this;
  }
  template <class C>
  TypeBuilder& Method(const char* name, void (C::*method)(std::string)) {
    void (T::*m)(std::string) = method;
    info_.methods.push_back(
        {name, MethodInfo::Arg::String, [m](void* o, int, const std::string& s) { (static_cast<T*>(o)->*m)(s); }});
    return *this;
  }
  template <class C>
  TypeBuilder& Method(const char* name, void (C::*method)(const std::string&)) {
    void (T::*m)(const std::string&) = method;
    info_.methods.push_back(
        {name, MethodInfo::Arg::String, [m](void* o, int, const std::string& s) { (static_cast<T*>(o)->*m)(s); }});
    return *this;
  }

 private:
  TypeInfo& info_;
};

// A hook T does not declare names Component's own (empty) one. One T declares where it cannot
// be named from here (protected or private) counts as its own.
template <class T>
constexpr uint8_t FrameHooksOf() {
  using Inherited = void (Component::*)();
  uint8_t hooks = 0;
  if constexpr (!requires { requires std::is_same_v<decltype(&T::FixedUpdate), Inherited>; })
    hooks |= kFrameHookFixedUpdate;
  if constexpr (!requires { requires std::is_same_v<decltype(&T::Update), Inherited>; }) hooks |= kFrameHookUpdate;
  if constexpr (!requires { requires std::is_same_v<decltype(&T::LateUpdate), Inherited>; })
    hooks |= kFrameHookLateUpdate;
  return hooks;
}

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
    if constexpr (std::is_base_of_v<Component, T> && !std::is_abstract_v<T> && std::is_default_constructible_v<T>)
      i.createComponent = [] { return std::unique_ptr<Component>(new T()); };
    if constexpr (std::is_base_of_v<Component, T>) {
      i.frameHooks = FrameHooksOf<T>();
      i.cppType = &typeid(T);
    }
    return i;
  }();
  return info;
}

// Writes and reads all described fields of an object of the given type.
void WriteFields(const TypeInfo& type, const void* obj, Json& out);
Status ReadFields(const TypeInfo& type, void* obj, const Json& in, ReadContext& ctx, bool strictKeys);

}  // namespace engine

// Defines the description of a type declared with QUORL_RECORD or QUORL_COMPONENT,
// without entering its name in the registry (abstract bases).
#define QUORL_DESCRIBE_UNLISTED(Type)                                                                              \
  const ::engine::TypeInfo& Type::StaticType() {                                                                   \
    return ::engine::DescribeType<Type>(Type::kDescribedName, ::engine::DescribedBaseType<Type::DescribedBase>()); \
  }                                                                                                                \
  void Type::Describe([[maybe_unused]] ::engine::TypeBuilder<Type>& t)

// Defines the description and registers the type's name for scene data.
#undef QUORL_DESCRIBE
#define QUORL_DESCRIBE(Type)                                                                                   \
  static const bool QUORL_CONCAT(quorl_registered_, __LINE__) = ::engine::Types::Register(Type::StaticType()); \
  QUORL_DESCRIBE_UNLISTED(Type)

#include "engine/reflect/codecs.h"
