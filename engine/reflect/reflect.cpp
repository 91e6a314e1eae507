#include "engine/reflect/reflect.h"

#include <map>

namespace engine {
namespace {
std::map<std::string, const TypeInfo*>& Registry() {
  static std::map<std::string, const TypeInfo*> registry;
  return registry;
}
}  // namespace

void Types::Register(const TypeInfo& info) { Registry()[info.name] = &info; }

const TypeInfo* Types::Find(const std::string& name) {
  auto it = Registry().find(name);
  return it == Registry().end() ? nullptr : it->second;
}

const FieldInfo* TypeInfo::FindField(const std::string& field) const {
  for (const FieldInfo& f : fields)
    if (f.name == field) return &f;
  return nullptr;
}

const MethodInfo* TypeInfo::FindMethod(const std::string& method) const {
  // Later entries override earlier ones (a derived type's own operation wins).
  for (auto it = methods.rbegin(); it != methods.rend(); ++it)
    if (it->name == method) return &*it;
  return nullptr;
}

Object* ReadContext::Resolve(const Json&, const TypeInfo*, std::string* error) {
  if (error && error->empty()) *error = "references cannot be read here";
  return nullptr;
}

void WriteFields(const TypeInfo& type, const void* obj, Json& out) {
  out = Json::object();
  for (const FieldInfo& f : type.fields) {
    Json j;
    f.write(obj, j);
    out[f.name] = std::move(j);
  }
}

bool ReadFields(const TypeInfo& type, void* obj, const Json& in, ReadContext& ctx, std::string* error,
                bool strictKeys) {
  if (!in.is_object()) {
    if (error) *error = std::string("expected an object for ") + type.name + ", found " + in.type_name();
    return false;
  }
  if (strictKeys)
    for (auto it = in.begin(); it != in.end(); ++it)
      if (!type.FindField(it.key())) {
        if (error) *error = "field '" + it.key() + "': " + type.name + " has no such field";
        return false;
      }
  for (const FieldInfo& f : type.fields) {
    auto it = in.find(f.name);
    if (it == in.end()) continue;  // a missing key keeps the default
    std::string err;
    if (!f.read(obj, *it, ctx, &err)) {
      if (error) *error = "field '" + f.name + "': " + err;
      return false;
    }
  }
  return true;
}

bool ParseJson(const std::string& text, Json* out, std::string* error) {
  Json j = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (j.is_discarded()) {
    // Parse again with exceptions only to learn where it broke.
    try {
      Json again = Json::parse(text);
      (void)again;
    } catch (const std::exception& e) {
      if (error) *error = std::string("not valid JSON: ") + e.what();
      return false;
    }
    if (error) *error = "not valid JSON";
    return false;
  }
  *out = std::move(j);
  return true;
}

bool WriteFloatTuple(const float* f, const char* const* keys, int n, Json& out) {
  out = Json::object();
  for (int i = 0; i < n; ++i) out[keys[i]] = f[i];
  return true;
}

bool ReadFloatTuple(float* f, const char* const* keys, int n, const Json& in, std::string* err) {
  if (in.is_array()) {
    if (in.size() != static_cast<size_t>(n)) return codec_detail::Fail(err, "expected " + std::to_string(n) + " numbers");
    for (int i = 0; i < n; ++i) {
      if (!in[static_cast<size_t>(i)].is_number()) return codec_detail::Fail(err, "expected numbers");
      f[i] = in[static_cast<size_t>(i)].get<float>();
    }
    return true;
  }
  if (!in.is_object()) return codec_detail::Fail(err, std::string("expected an object, found ") + in.type_name());
  for (int i = 0; i < n; ++i) {
    auto it = in.find(keys[i]);
    if (it == in.end()) continue;
    if (!it->is_number()) return codec_detail::Fail(err, std::string("expected a number for ") + keys[i]);
    f[i] = it->get<float>();
  }
  return true;
}

}  // namespace engine
