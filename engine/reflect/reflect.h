// Reflection for headers: the type descriptions (engine/core/type_info.h), the codec
// template that value kinds specialise, and record JSON for described records. Light
// on purpose: the JSON library and the codecs are in engine/reflect/describe.h, which
// only .cpp files include.
#pragma once

#include <string>
#include <utility>

#include "engine/core/type_info.h"

namespace engine {

// Specialise for new value kinds: Write(const T&, Json&), Read(T&, const Json&, ctx, err)
// and kHasRefs (with VisitRefs when true). The built-in ones are in codecs.h.
template <class T, class Enable = void>
struct Codec;

// Record JSON: a described record to and from its JSON text (compact, field order).
std::string RecordToJson(const TypeInfo& type, const void* record);
// As RecordToJson, but fails when a text is not UTF-8.
Result<std::string> RecordToJsonStrict(const TypeInfo& type, const void* record);
// Reads text into record. Missing keys keep their value, unknown keys are ignored.
// Fails saying why when the text does not parse or has the wrong shape.
Status RecordFromJson(const std::string& text, const TypeInfo& type, void* record);

template <class T>
std::string ToJson(const T& value) {
  return RecordToJson(T::StaticType(), &value);
}

template <class T>
Result<std::string> ToJsonStrict(const T& value) {
  return RecordToJsonStrict(T::StaticType(), &value);
}

template <class T>
Status FromJson(const std::string& text, T& value) {
  T read = value;  // fields are read one by one: a failure halfway must not leave half a record
  if (Status done = RecordFromJson(text, T::StaticType(), &read); !done) return done;
  value = std::move(read);
  return {};
}

}  // namespace engine
