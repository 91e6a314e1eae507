// Type descriptions: each component and record type lists its fields and the
// operations a button may call, once. The same description serves scene loading,
// Instantiate (copying and reference remapping), button bindings and record JSON.
//
// This header is light on purpose (the JSON library is only forward-declared): every
// component header includes it. The description itself is written in the type's .cpp
// with the builder of engine/reflect/describe.h:
//
//   class Rope : public engine::Component {
//     QUORL_COMPONENT(Rope, engine::Component)
//     ...
//   };
//   // in rope.cpp
//   #include "engine/reflect/describe.h"
//   QUORL_DESCRIBE(Rope) {
//     t.Field("curRodState", &Rope::curRodState);
//     t.Method("SetPlugged", &Rope::SetPlugged);
//   }
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/core/ref.h"
#include "engine/log/status.h"

namespace engine {

// Floats are single precision so that the writer prints the shortest text that
// reads back to the same float; objects keep their keys in field order.
using Json =
    nlohmann::basic_json<nlohmann::ordered_map, std::vector, std::string, bool, std::int64_t, std::uint64_t, float>;

class Component;
class ReadContext;  // engine/reflect/describe.h
template <class T>
class TypeBuilder;  // engine/reflect/describe.h

// Visits every reference field of an object (used by Instantiate to remap).
using RefVisitor = std::function<void(Object*& object)>;

struct FieldInfo {
  std::string name;
  std::function<void(const void* obj, Json& out)> write;
  // Fails saying what is wrong when the value has the wrong shape.
  std::function<Status(void* obj, const Json& in, ReadContext& ctx)> read;
  std::function<void(void* dst, const void* src)> copy;
  std::function<void(void* obj, const RefVisitor& visit)> visitRefs;  // empty when no refs inside
};

struct MethodInfo {
  enum class Arg { None, Int, String };
  std::string name;
  Arg arg = Arg::None;
  std::function<void(void* obj, int value, const std::string& text)> call;
};

// The per-frame hooks, as bits of TypeInfo::frameHooks.
inline constexpr uint8_t kFrameHookFixedUpdate = 1, kFrameHookUpdate = 2, kFrameHookLateUpdate = 4;
inline constexpr uint8_t kAllFrameHooks = 7;

struct TypeInfo {
  std::string name;
  const TypeInfo* base = nullptr;
  std::vector<FieldInfo> fields;  // base fields first
  std::vector<MethodInfo> methods;
  std::function<std::unique_ptr<Component>()> createComponent;  // components only
  // Components: which per-frame hooks the described class has of its own (kFrameHook*
  // bits), so a frame calls no empty one, and that class (a subclass described with it
  // keeps every hook). Types described by hand count as having all three.
  uint8_t frameHooks = kAllFrameHooks;
  const std::type_info* cppType = nullptr;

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
// A second description under a name already taken is refused (false, with an error
// logged): scene data could not tell the two apart.
bool Register(const TypeInfo& info);
const TypeInfo* Find(const std::string& name);
}  // namespace Types

// Builds the description of T once, on first use (defined in engine/reflect/describe.h).
template <class T>
const TypeInfo& DescribeType(const char* name, const TypeInfo* base);

template <class Base>
const TypeInfo* DescribedBaseType() {
  if constexpr (std::is_void_v<Base>) return nullptr;
  else return &Base::StaticType();
}

}  // namespace engine

// Declares the description hooks inside a described class; QUORL_DESCRIBE in the
// .cpp defines them.
#define QUORL_RECORD(Type)                             \
 public:                                               \
  using DescribedBase = void;                          \
  static constexpr const char* kDescribedName = #Type; \
  static const ::engine::TypeInfo& StaticType();       \
  static void Describe(::engine::TypeBuilder<Type>& t);

#define QUORL_COMPONENT(Type, Base)                                        \
 public:                                                                   \
  using DescribedBase = Base;                                              \
  static constexpr const char* kDescribedName = #Type;                     \
  static const ::engine::TypeInfo& StaticType();                           \
  const ::engine::TypeInfo& type() const override { return StaticType(); } \
  static void Describe(::engine::TypeBuilder<Type>& t);

// For class templates: the type name is given, the description is built in the .cpp
// of each concrete component derived from it (which names itself with QUORL_COMPONENT),
// and the name is not registered for scene data.
#define QUORL_COMPONENT_NAMED(Type, Name, Base) \
 public:                                        \
  static const ::engine::TypeInfo& StaticType() { return ::engine::DescribeType<Type>(Name, &Base::StaticType()); }

#define QUORL_CONCAT_(a, b) a##b
#define QUORL_CONCAT(a, b) QUORL_CONCAT_(a, b)

// The description is written in the type's .cpp, with the builder.
#define QUORL_DESCRIBE(Type)                                                                \
  static_assert(false, "QUORL_DESCRIBE(" #Type "): include \"engine/reflect/describe.h\""); \
  void Type::Describe([[maybe_unused]] ::engine::TypeBuilder<Type>& t)
