// Value codecs for described fields: numbers, bool, text, vectors, quaternions,
// colours, enums, lists, nested records and references. Included by describe.h.
#pragma once

#include <cmath>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

namespace engine {

namespace codec_detail {
inline const char* KindName(const Json& j) { return j.type_name(); }
}  // namespace codec_detail

template <>
struct Codec<bool> {
  static constexpr bool kHasRefs = false;
  static void Write(const bool& v, Json& out) { out = v; }
  static Status Read(bool& v, const Json& in, ReadContext&) {
    if (in.is_boolean()) {
      v = in.get<bool>();
      return {};
    }
    if (in.is_number_integer()) {
      v = in.get<std::int64_t>() != 0;
      return {};
    }
    return Status::Fail(std::string("expected a bool, found ") + codec_detail::KindName(in));
  }
};

template <class T>
struct Codec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static constexpr bool kHasRefs = false;
  static void Write(const T& v, Json& out) {
    if constexpr (std::is_signed_v<T>) out = static_cast<std::int64_t>(v);
    else out = static_cast<std::uint64_t>(v);
  }
  // A number the field cannot hold is an error, not a wrapped or undefined value.
  static Status Read(T& v, const Json& in, ReadContext&) {
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<T>::max());
    constexpr auto kMin = static_cast<std::int64_t>(std::numeric_limits<T>::min());
    if (in.is_number_unsigned()) {
      std::uint64_t u = in.get<std::uint64_t>();
      if (u > kMax) return Status::Fail("integer " + in.dump() + " out of range");
      v = static_cast<T>(u);
      return {};
    }
    if (in.is_number_integer()) {
      std::int64_t n = in.get<std::int64_t>();
      if (n < kMin || (n > 0 && static_cast<std::uint64_t>(n) > kMax))
        return Status::Fail("integer " + in.dump() + " out of range");
      v = static_cast<T>(n);
      return {};
    }
    if (in.is_number_float()) {
      double d = in.get<float>();
      constexpr double lo = static_cast<double>(std::numeric_limits<T>::min()) - 1.0;
      constexpr double hi = static_cast<double>(std::numeric_limits<T>::max()) + 1.0;
      if (d > lo && d < hi && d == std::trunc(d)) {
        v = static_cast<T>(d);
        return {};
      }
    }
    return Status::Fail(std::string("expected an integer, found ") + codec_detail::KindName(in));
  }
};

template <class T>
struct Codec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static constexpr bool kHasRefs = false;
  static void Write(const T& v, Json& out) { out = static_cast<float>(v); }
  static Status Read(T& v, const Json& in, ReadContext&) {
    if (in.is_number()) {
      v = static_cast<T>(in.get<float>());
      return {};
    }
    // The writer's texts for the values JSON numbers cannot hold.
    if (in.is_string()) {
      const std::string& s = in.get_ref<const std::string&>();
      if (s == "NaN") {
        v = std::numeric_limits<T>::quiet_NaN();
        return {};
      }
      if (s == "Infinity") {
        v = std::numeric_limits<T>::infinity();
        return {};
      }
      if (s == "-Infinity") {
        v = -std::numeric_limits<T>::infinity();
        return {};
      }
    }
    return Status::Fail(std::string("expected a number, found ") + codec_detail::KindName(in));
  }
};

template <class T>
struct Codec<T, std::enable_if_t<std::is_enum_v<T>>> {
  static constexpr bool kHasRefs = false;
  static void Write(const T& v, Json& out) { out = static_cast<std::int64_t>(v); }
  static Status Read(T& v, const Json& in, ReadContext&) {
    if (in.is_number_integer()) {
      v = static_cast<T>(in.get<std::int64_t>());
      return {};
    }
    return Status::Fail(std::string("expected an enum number, found ") + codec_detail::KindName(in));
  }
};

template <>
struct Codec<std::string> {
  static constexpr bool kHasRefs = false;
  static void Write(const std::string& v, Json& out) { out = v; }
  static Status Read(std::string& v, const Json& in, ReadContext&) {
    if (in.is_string()) {
      v = in.get<std::string>();
      return {};
    }
    return Status::Fail(std::string("expected a text, found ") + codec_detail::KindName(in));
  }
};

// Vectors, quaternions and colours are objects with their component keys in order;
// scene data may also give them as arrays.
bool WriteFloatTuple(const float* f, const char* const* keys, int n, Json& out);
Status ReadFloatTuple(float* f, const char* const* keys, int n, const Json& in);

#define QUORL_FLOAT_TUPLE_CODEC(Type, First, ...)                                                                     \
  template <>                                                                                                         \
  struct Codec<Type> {                                                                                                \
    static constexpr bool kHasRefs = false;                                                                           \
    static constexpr const char* kKeys[] = {__VA_ARGS__};                                                             \
    static constexpr int kCount = sizeof(kKeys) / sizeof(kKeys[0]);                                                   \
    static void Write(const Type& v, Json& out) { WriteFloatTuple(&v.First, kKeys, kCount, out); }                    \
    static Status Read(Type& v, const Json& in, ReadContext&) { return ReadFloatTuple(&v.First, kKeys, kCount, in); } \
  };
QUORL_FLOAT_TUPLE_CODEC(Vec2, x, "x", "y")
QUORL_FLOAT_TUPLE_CODEC(Vec3, x, "x", "y", "z")
QUORL_FLOAT_TUPLE_CODEC(Vec4, x, "x", "y", "z", "w")
QUORL_FLOAT_TUPLE_CODEC(Quat, x, "x", "y", "z", "w")
QUORL_FLOAT_TUPLE_CODEC(Color, r, "r", "g", "b", "a")
#undef QUORL_FLOAT_TUPLE_CODEC

template <class T>
struct Codec<std::vector<T>> {
  static constexpr bool kHasRefs = Codec<T>::kHasRefs;
  static void Write(const std::vector<T>& v, Json& out) {
    out = Json::array();
    for (const T& e : v) {
      Json j;
      Codec<T>::Write(e, j);
      out.push_back(std::move(j));
    }
  }
  static Status Read(std::vector<T>& v, const Json& in, ReadContext& ctx) {
    if (!in.is_array()) return Status::Fail(std::string("expected a list, found ") + codec_detail::KindName(in));
    std::vector<T> out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
      T e{};
      if (Status read = Codec<T>::Read(e, in[i], ctx); !read)
        return Status::Fail(std::string("[").append(std::to_string(i)).append("]: ").append(read.message()));
      out.push_back(std::move(e));
    }
    v = std::move(out);
    return {};
  }
  static void VisitRefs(std::vector<T>& v, const RefVisitor& visit) {
    if constexpr (Codec<T>::kHasRefs)
      for (T& e : v) Codec<T>::VisitRefs(e, visit);
  }
};

// Nested records: any class with a description that is not a component.
template <class T>
struct Codec<T, std::enable_if_t<IsDescribed<T>::value && !std::is_base_of_v<Object, T>>> {
  static constexpr bool kHasRefs = true;  // decided per field at visit time
  static void Write(const T& v, Json& out) { WriteFields(T::StaticType(), &v, out); }
  static Status Read(T& v, const Json& in, ReadContext& ctx) {
    return ReadFields(T::StaticType(), &v, in, ctx, ctx.strictKeys());
  }
  static void VisitRefs(T& v, const RefVisitor& visit) {
    for (const FieldInfo& f : T::StaticType().fields)
      if (f.visitRefs) f.visitRefs(&v, visit);
  }
};

template <class T>
const TypeInfo* RefTargetType() {
  if constexpr (std::is_same_v<T, GameObject>) return nullptr;
  else return &T::StaticType();
}

// References: in scene data a path ("Board/Socket0") or "#id"; null when empty.
template <class T>
struct Codec<Ref<T>> {
  static constexpr bool kHasRefs = true;
  static void Write(const Ref<T>& v, Json& out) {
    // Record JSON has no object references; a set reference writes its id only.
    if (v) out = Json{{"instanceID", static_cast<std::int64_t>(v.id().index)}};
    else out = nullptr;
  }
  static Status Read(Ref<T>& v, const Json& in, ReadContext& ctx) {
    if (in.is_null()) {
      v = nullptr;
      return {};
    }
    if (!ctx.allowsReferences()) {
      v = nullptr;
      return {};
    }
    Result<Object*> o = ctx.Resolve(in, RefTargetType<T>());
    if (!o) return o.status();
    v = Ref<T>(static_cast<T*>(*o));
    return {};
  }
  static void VisitRefs(Ref<T>& v, const RefVisitor& visit) {
    Object* object = static_cast<Object*>(v.get());
    if (!object) return;
    visit(object);
    v = Ref<T>(static_cast<T*>(object));
  }
};

// Compact JSON text with every float in the shortest form that reads back to the
// same single-precision value (whole floats keep a ".0"; NaN and infinities are the texts
// "NaN", "Infinity" and "-Infinity", which the float reader takes). Bytes of a text that
// are not UTF-8 become U+FFFD; DumpJsonStrict refuses such a text instead.
std::string DumpJson(const Json& value);
Result<std::string> DumpJsonStrict(const Json& value);

template <class T>
Json ToJsonValue(const T& value) {
  Json j;
  Codec<T>::Write(value, j);
  return j;
}

// Every JSON text the game reads comes through here. Text nested deeper than
// kMaxJsonDepth is refused like text that does not parse (no file the game writes comes near).
inline constexpr int kMaxJsonDepth = 200;
Result<Json> ParseJson(const std::string& text);

}  // namespace engine
