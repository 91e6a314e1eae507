/*
 * Looks up type descriptions by name, and fields and methods within one. The registry stores
 * addresses, not copies, so a registered TypeInfo must stay alive as long as lookups can happen.
 */
#include "engine/core/type_info.h"

#include <map>

#include "engine/log/log.h"

namespace engine {
namespace {
std::map<std::string, const TypeInfo*>& Registry() {
  static std::map<std::string, const TypeInfo*> registry;
  return registry;
}
}  // namespace

bool Types::Register(const TypeInfo& info) {
  auto [it, added] = Registry().emplace(info.name, &info);
  if (added || it->second == &info) return true;
  Log::Error("type name " + info.name + " is described twice; the second description is refused");
  return false;
}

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

}  // namespace engine
