#include "engine/reflect/scene_data.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>

#include "engine/core/game_object.h"
#include "engine/core/lifecycle.h"
#include "engine/core/scene_manager.h"
#include "engine/core/transform.h"
#include "engine/log/log.h"
#include "engine/reflect/describe.h"

namespace engine {

QUORL_DESCRIBE(MethodBinding) {
  t.Field("target", &MethodBinding::target);
  t.Field("method", &MethodBinding::method);
  t.Field("argument", &MethodBinding::argument);
}

namespace {

struct PendingFields {
  Component* component;
  const Json* fields;
  std::string objectPath;
};

class SceneReadContext : public ReadContext {
 public:
  std::map<std::string, GameObject*> ids;
  std::vector<GameObject*> roots;

  bool allowsReferences() const override { return true; }
  bool strictKeys() const override { return true; }

  Object* Resolve(const Json& value, const TypeInfo* componentType, std::string* error) override {
    if (!value.is_string()) {
      if (error) *error = "a reference is a path text or null";
      return nullptr;
    }
    const std::string text = value.get<std::string>();
    GameObject* go = Find(text);
    if (!go) {
      if (error) *error = "no object at '" + text + "'";
      return nullptr;
    }
    if (!componentType) return go;
    if (componentType == &Transform::StaticType()) return go->transform();
    Component* c = go->GetComponentOfType(*componentType);
    if (!c && error) *error = "object '" + text + "' has no " + componentType->name;
    return c;
  }

  GameObject* Find(const std::string& text) const {
    if (!text.empty() && text[0] == '#') {
      auto it = ids.find(text.substr(1));
      return it == ids.end() ? nullptr : it->second;
    }
    size_t slash = text.find('/');
    std::string first = text.substr(0, slash);
    // Roots of this file first, then any root already in the scene (survivors).
    std::vector<GameObject*> candidates = roots;
    for (GameObject* r : RootObjects()) candidates.push_back(r);
    for (GameObject* r : candidates) {
      if (r->name != first) continue;
      if (slash == std::string::npos) return r;
      if (Transform* t = r->transform()->Find(text.substr(slash + 1))) return t->gameObject();
    }
    return nullptr;
  }
};

bool Fail(std::string* error, const std::string& label, const std::string& path, const std::string& msg) {
  if (error) *error = label + ": object '" + path + "': " + msg;
  return false;
}

bool BuildObject(const Json& j, Transform* parent, const std::string& parentPath, const std::string& label,
                 SceneReadContext& ctx, std::vector<PendingFields>& pending, std::string* error) {
  if (!j.is_object()) return Fail(error, label, parentPath, "an object entry must be a JSON object");
  if (j.contains("name") && !j["name"].is_string())
    return Fail(error, label, parentPath.empty() ? "?" : parentPath + "/?", "name must be a text");
  std::string name = j.value("name", std::string("GameObject"));
  std::string path = parentPath.empty() ? name : parentPath + "/" + name;
  static const char* kKeys[] = {"name",     "id",    "active",     "layer",    "position", "euler",
                                "rotation", "scale", "components", "children", "hideFlags"};
  for (auto it = j.begin(); it != j.end(); ++it) {
    bool known = false;
    for (const char* k : kKeys) known = known || it.key() == k;
    if (!known) return Fail(error, label, path, "unknown key '" + it.key() + "'");
  }
  GameObject* go = CreateGameObject(name, parent);
  if (!parent) ctx.roots.push_back(go);
  ReadContext plain;
  std::string err;
  if (j.contains("layer")) go->layer = j["layer"].is_number_integer() ? j["layer"].get<int>() : 0;
  if (j.contains("hideFlags") && j["hideFlags"].is_number_integer()) go->hideFlags = j["hideFlags"].get<uint32_t>();
  Vec3 v;
  if (j.contains("position")) {
    if (!Codec<Vec3>::Read(v, j["position"], plain, &err)) return Fail(error, label, path, "position: " + err);
    go->transform()->setLocalPosition(v);
  }
  if (j.contains("euler")) {
    if (!Codec<Vec3>::Read(v, j["euler"], plain, &err)) return Fail(error, label, path, "euler: " + err);
    go->transform()->setLocalRotation(Quat::Euler(v.x, v.y, v.z));
  }
  if (j.contains("rotation")) {
    Quat q;
    if (!Codec<Quat>::Read(q, j["rotation"], plain, &err)) return Fail(error, label, path, "rotation: " + err);
    go->transform()->setLocalRotation(q.Normalized());
  }
  if (j.contains("scale")) {
    v = {1, 1, 1};
    if (!Codec<Vec3>::Read(v, j["scale"], plain, &err)) return Fail(error, label, path, "scale: " + err);
    go->transform()->setLocalScale(v);
  }
  if (j.contains("id")) {
    if (!j["id"].is_string()) return Fail(error, label, path, "id must be a text");
    std::string id = j["id"].get<std::string>();
    if (ctx.ids.count(id)) return Fail(error, label, path, "id '" + id + "' is used twice");
    ctx.ids[id] = go;
  }
  if (j.contains("active")) {
    if (!j["active"].is_boolean()) return Fail(error, label, path, "active must be true or false");
    go->SetActive(j["active"].get<bool>());
  }
  if (j.contains("components")) {
    const Json& comps = j["components"];
    if (!comps.is_array()) return Fail(error, label, path, "components must be a list");
    for (const Json& c : comps) {
      if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
        return Fail(error, label, path, "a component needs a \"type\"");
      std::string typeName = c["type"].get<std::string>();
      const TypeInfo* type = Types::Find(typeName);
      if (!type) return Fail(error, label, path, "component '" + typeName + "': unknown type");
      if (!type->createComponent) return Fail(error, label, path, "component '" + typeName + "': cannot be created");
      for (auto it = c.begin(); it != c.end(); ++it)
        if (it.key() != "type" && it.key() != "enabled" && it.key() != "fields")
          return Fail(error, label, path, "component '" + typeName + "': unknown key '" + it.key() + "'");
      if (c.contains("enabled") && !c["enabled"].is_boolean())
        return Fail(error, label, path, "component '" + typeName + "': enabled must be true or false");
      Component* comp = go->AddComponent(type->createComponent());
      if (c.contains("enabled")) comp->setEnabled(c["enabled"].get<bool>());
      if (c.contains("fields")) pending.push_back({comp, &c["fields"], path});
    }
  }
  if (j.contains("children")) {
    if (!j["children"].is_array()) return Fail(error, label, path, "children must be a list");
    for (const Json& child : j["children"])
      if (!BuildObject(child, go->transform(), path, label, ctx, pending, error)) return false;
  }
  return true;
}

}  // namespace

bool SceneData::LoadText(const std::string& text, const std::string& label, std::string* error) {
  Json doc;
  std::string err;
  if (!ParseJson(text, &doc, &err)) {
    if (error) *error = label + ": " + err;
    return false;
  }
  if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array()) {
    if (error) *error = label + ": a scene file is an object with an \"objects\" list";
    return false;
  }
  CreationBatch batch;  // nothing wakes before every field is read
  SceneReadContext ctx;
  std::vector<PendingFields> pending;
  bool ok = true;
  for (const Json& o : doc["objects"])
    if (!BuildObject(o, nullptr, "", label, ctx, pending, error)) {
      ok = false;
      break;
    }
  // Fields are read once every object exists, so references can point anywhere.
  for (size_t i = 0; ok && i < pending.size(); ++i) {
    const PendingFields& p = pending[i];
    std::string ferr;
    if (!ReadFields(p.component->type(), p.component, *p.fields, ctx, &ferr, true)) {
      Fail(error, label, p.objectPath, "component '" + p.component->type().name + "': " + ferr);
      ok = false;
    }
  }
  if (!ok)
    for (GameObject* r : ctx.roots) DestroyImmediate(r);
  return ok;
}

bool SceneData::LoadFile(const std::string& path, std::string* error) {
  // One read at the file's size, straight into the text (a file stream would first set up
  // the C++ locales, and a string stream grow and copy the text several times).
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (fd >= 0) ::close(fd);
    if (error) *error = path + ": cannot open the scene file";
    return false;
  }
  std::string text(static_cast<size_t>(st.st_size), '\0');
  size_t got = 0;
  for (;;) {
    char chunk[4096];
    char* into = got < text.size() ? text.data() + got : chunk;  // past the size: the file grew
    const size_t room = got < text.size() ? text.size() - got : sizeof chunk;
    const ssize_t n = ::read(fd, into, room);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      if (error) *error = path + ": cannot read the scene file";
      return false;
    }
    if (n == 0) break;
    if (into == chunk) text.append(chunk, static_cast<size_t>(n));
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  text.resize(got);
  return LoadText(text, path, error);
}

SceneBuilder SceneData::FileBuilder(const std::string& path) {
  return [path](std::string* error) { return LoadFile(path, error); };
}

bool InvokeByName(GameObject* object, const std::string& method, int argument, const std::string& text,
                  std::string* error) {
  auto fail = [&](const std::string& m) {
    if (error) *error = m;
    return false;
  };
  if (!object) return fail("the bound object is gone");
  size_t dot = method.rfind('.');
  std::string typeName = dot == std::string::npos ? std::string() : method.substr(0, dot);
  std::string op = dot == std::string::npos ? method : method.substr(dot + 1);
  for (const auto& c : object->components()) {
    const TypeInfo& type = c->type();
    if (!typeName.empty()) {
      const TypeInfo* wanted = Types::Find(typeName);
      if (!wanted || !type.IsA(*wanted)) continue;
    }
    if (const MethodInfo* m = type.FindMethod(op)) {
      m->call(c.get(), argument, text);
      return true;
    }
  }
  return fail("no operation " + method + " on " + object->name);
}

bool MethodBinding::Invoke(const std::string& text) const {
  std::string err;
  if (InvokeByName(target.get(), method, argument, text, &err)) return true;
  Log::Warning("bound call " + method + " not made: " + err);
  return false;
}

}  // namespace engine
