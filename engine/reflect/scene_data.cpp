/*
 * Turns a scene's JSON text into live objects in two passes. BuildObject first creates the tree of
 * objects and components and queues each component's field values; LoadText then reads that queue,
 * once everything a reference could name exists. SceneReadContext carries the ids and roots of the
 * first pass into the second, and the queue points into the parsed document, which must outlive
 * it. A failure in either pass destroys the roots made so far. InvokeByName and MethodBinding
 * separately turn a "Type.Operation" text into a call through the reflected methods.
 */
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

// Both pointers are borrowed: `fields` points into the document LoadText parsed, so that document
// must stay in place and unchanged until the queue is read. The path is kept for error messages.
struct PendingFields {
  Component* component;
  const Json* fields;
  std::string objectPath;
};

// The base context refuses every reference; this one resolves them, so it is passed only when
// fields are read, after all objects exist. BuildObject reads transforms with a plain context
// instead.
class SceneReadContext : public ReadContext {
 public:
  std::map<std::string, GameObject*> ids;
  // Filled at the moment a root is created, not when it is complete, so a half-built one is also
  // found by the clean-up in LoadText.
  std::vector<GameObject*> roots;

  bool allowsReferences() const override { return true; }
  bool strictKeys() const override { return true; }

  // A null componentType asks for the object itself. JSON null is not a string and fails here, so
  // the caller must deal with it beforehand.
  Result<Object*> Resolve(const Json& value, const TypeInfo* componentType) override {
    if (!value.is_string()) return Status::Fail("a reference is a path text or null");
    const std::string text = value.get<std::string>();
    GameObject* go = Find(text);
    if (!go) return Status::Fail("no object at '" + text + "'");
    if (!componentType) return go;
    if (componentType == &Transform::StaticType()) return go->transform();
    Component* c = go->GetComponentOfType(*componentType);
    if (!c) return Status::Fail("object '" + text + "' has no " + componentType->name);
    return c;
  }

  // "#quorl" is looked up among the ids alone. "Board/Socket0" is split at its first slash:
  // "Board" must be a root's name, and the root's transform searches for "Socket0". Gives null
  // when nothing matches.
  GameObject* Find(const std::string& text) const {
    if (!text.empty() && text[0] == '#') {
      auto it = ids.find(text.substr(1));
      return it == ids.end() ? nullptr : it->second;
    }
    size_t slash = text.find('/');
    std::string first = text.substr(0, slash);
    // Roots of this file first, then any root already in the scene (survivors).
    std::vector<GameObject*> candidates = roots;
    // Roots of this load may turn up a second time here. That is harmless: a repeat gives the same
    // answer, and the order still favours this file.
    for (GameObject* r : RootObjects()) candidates.push_back(r);
    for (GameObject* r : candidates) {
      if (r->name != first) continue;
      if (slash == std::string::npos) return r;
      // A root with the right name but without the rest of the path does not end the search; a
      // later root of the same name may have it.
      if (Transform* t = r->transform()->Find(text.substr(slash + 1))) return t->gameObject();
    }
    return nullptr;
  }
};

Status Fail(const std::string& label, const std::string& path, const std::string& msg) {
  return Status::Fail(label + ": object '" + path + "': " + msg);
}

// Creates one entry and then its children, depth first. On failure it returns at once and leaves
// what it created in place; LoadText removes it through ctx.roots. ParseJson's nesting limit also
// bounds this recursion.
Status BuildObject(const Json& j, Transform* parent, const std::string& parentPath, const std::string& label,
                   SceneReadContext& ctx, std::vector<PendingFields>& pending) {
  if (!j.is_object()) return Fail(label, parentPath, "an object entry must be a JSON object");
  // Checked before j.value below, which throws when the key holds another type.
  if (j.contains("name") && !j["name"].is_string())
    return Fail(label, parentPath.empty() ? "?" : parentPath + "/?", "name must be a text");
  std::string name = j.value("name", std::string("GameObject"));
  std::string path = parentPath.empty() ? name : parentPath + "/" + name;
  static const char* kKeys[] = {"name",     "id",    "active",     "layer",    "position", "euler",
                                "rotation", "scale", "components", "children", "hideFlags"};
  // Unknown keys are refused before anything is created, so a misspelt "postion" is reported
  // instead of leaving the object silently at its default place.
  for (auto it = j.begin(); it != j.end(); ++it) {
    bool known = false;
    for (const char* k : kKeys) known = known || it.key() == k;
    if (!known) return Fail(label, path, "unknown key '" + it.key() + "'");
  }
  GameObject* go = CreateGameObject(name, parent);
  // Must come before the checks below that can fail, or a failed load would leave this object
  // behind.
  if (!parent) ctx.roots.push_back(go);
  ReadContext plain;
  if (j.contains("layer")) go->layer = j["layer"].is_number_integer() ? j["layer"].get<int>() : 0;
  if (j.contains("hideFlags") && j["hideFlags"].is_number_integer()) go->hideFlags = j["hideFlags"].get<uint32_t>();
  Vec3 v;
  if (j.contains("position")) {
    if (Status read = Codec<Vec3>::Read(v, j["position"], plain); !read)
      return Fail(label, path, "position: " + read.message());
    go->transform()->setLocalPosition(v);
  }
  if (j.contains("euler")) {
    if (Status read = Codec<Vec3>::Read(v, j["euler"], plain); !read)
      return Fail(label, path, "euler: " + read.message());
    go->transform()->setLocalRotation(Quat::Euler(v.x, v.y, v.z));
  }
  // Applied after "euler", so it wins when an entry has both. Normalizing makes up for digits
  // rounded in the text.
  if (j.contains("rotation")) {
    Quat q;
    if (Status read = Codec<Quat>::Read(q, j["rotation"], plain); !read)
      return Fail(label, path, "rotation: " + read.message());
    go->transform()->setLocalRotation(q.Normalized());
  }
  if (j.contains("scale")) {
    // Starting from ones, an axis that the read leaves untouched scales by 1 and not by a value
    // left over from an earlier key.
    v = {1, 1, 1};
    if (Status read = Codec<Vec3>::Read(v, j["scale"], plain); !read)
      return Fail(label, path, "scale: " + read.message());
    go->transform()->setLocalScale(v);
  }
  if (j.contains("id")) {
    if (!j["id"].is_string()) return Fail(label, path, "id must be a text");
    std::string id = j["id"].get<std::string>();
    // Ids are shared by the whole file, whatever the nesting, so a second use would make "#id"
    // ambiguous. They are stored without the '#', which Find strips.
    if (ctx.ids.count(id)) return Fail(label, path, "id '" + id + "' is used twice");
    ctx.ids[id] = go;
  }
  if (j.contains("active")) {
    if (!j["active"].is_boolean()) return Fail(label, path, "active must be true or false");
    go->SetActive(j["active"].get<bool>());
  }
  if (j.contains("components")) {
    const Json& comps = j["components"];
    if (!comps.is_array()) return Fail(label, path, "components must be a list");
    for (const Json& c : comps) {
      if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
        return Fail(label, path, "a component needs a \"type\"");
      std::string typeName = c["type"].get<std::string>();
      const TypeInfo* type = Types::Find(typeName);
      if (!type) return Fail(label, path, "component '" + typeName + "': unknown type");
      if (!type->createComponent) return Fail(label, path, "component '" + typeName + "': cannot be created");
      // Field values belong under "fields": {"type": "Camera", "depth": 1} fails here with unknown
      // key 'depth'.
      for (auto it = c.begin(); it != c.end(); ++it)
        if (it.key() != "type" && it.key() != "enabled" && it.key() != "fields")
          return Fail(label, path, "component '" + typeName + "': unknown key '" + it.key() + "'");
      if (c.contains("enabled") && !c["enabled"].is_boolean())
        return Fail(label, path, "component '" + typeName + "': enabled must be true or false");
      Component* comp = go->AddComponent(type->createComponent());
      if (c.contains("enabled")) comp->setEnabled(c["enabled"].get<bool>());
      // Only queued, as a reference in these fields may name an object further down the file. The
      // const operator[] needs the key to exist, hence the contains test.
      if (c.contains("fields")) pending.push_back({comp, &c["fields"], path});
    }
  }
  if (j.contains("children")) {
    if (!j["children"].is_array()) return Fail(label, path, "children must be a list");
    for (const Json& child : j["children"])
      if (Status built = BuildObject(child, go->transform(), path, label, ctx, pending); !built) return built;
  }
  return {};
}

}  // namespace

// Text that does not parse or lacks an "objects" list is refused before any object is made. An
// empty list succeeds and adds nothing.
Status SceneData::LoadText(const std::string& text, const std::string& label) {
  Result<Json> parsed = ParseJson(text);
  if (!parsed) return Status::Fail(label + ": " + parsed.message());
  const Json& doc = *parsed;
  if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array())
    return Status::Fail(label + ": a scene file is an object with an \"objects\" list");
  CreationBatch batch;  // nothing wakes before every field is read
  SceneReadContext ctx;
  std::vector<PendingFields> pending;
  Status loaded;
  for (const Json& o : doc["objects"])
    if (!(loaded = BuildObject(o, nullptr, "", label, ctx, pending))) break;
  // Fields are read once every object exists, so references can point anywhere.
  for (size_t i = 0; loaded && i < pending.size(); ++i) {
    const PendingFields& p = pending[i];
    if (Status read = ReadFields(p.component->type(), p.component, *p.fields, ctx, true); !read)
      loaded = Fail(label, p.objectPath, "component '" + p.component->type().name + "': " + read.message());
  }
  // The batch is still open here, so a failed load is torn down before its components wake.
  if (!loaded)
    for (GameObject* r : ctx.roots) DestroyImmediate(r);
  return loaded;
}

Status SceneData::LoadFile(const std::string& path) {
  // One read at the file's size, straight into the text (a file stream would first set up
  // the C++ locales, and a string stream grow and copy the text several times).
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  // Only a regular file has a size that can be trusted to presize the text, so directories and
  // pipes are turned away.
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (fd >= 0) ::close(fd);
    return Status::Fail(path + ": cannot open the scene file");
  }
  std::string text(static_cast<size_t>(st.st_size), '\0');
  size_t got = 0;
  for (;;) {
    char chunk[4096];
    // For a file of 10 bytes that grows to 12, the first 10 go straight into the text and the
    // other 2 through chunk. At the expected size the next read also uses chunk, and its 0
    // confirms the end.
    char* into = got < text.size() ? text.data() + got : chunk;  // past the size: the file grew
    const size_t room = got < text.size() ? text.size() - got : sizeof chunk;
    const ssize_t n = ::read(fd, into, room);
    // A signal interrupted the read before any data came; this is no error, so it is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return Status::Fail(path + ": cannot read the scene file");
    }
    if (n == 0) break;
    if (into == chunk) text.append(chunk, static_cast<size_t>(n));
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  // If the file shrank after fstat, this cuts off the unused zero bytes, which would not parse as
  // JSON.
  text.resize(got);
  return LoadText(text, path);
}

// The path is copied into the builder, and the file is opened afresh at each call, so errors
// appear then and not here.
SceneBuilder SceneData::FileBuilder(const std::string& path) {
  return [path] { return LoadFile(path); };
}

// "MenuMain.PlayGame" splits at the last dot into type and operation. Without a dot, the first
// component that has the operation gets the call.
Status InvokeByName(GameObject* object, const std::string& method, int argument, const std::string& text) {
  if (!object) return Status::Fail("the bound object is gone");
  size_t dot = method.rfind('.');
  std::string typeName = dot == std::string::npos ? std::string() : method.substr(0, dot);
  std::string op = dot == std::string::npos ? method : method.substr(dot + 1);
  for (const auto& c : object->components()) {
    const TypeInfo& type = c->type();
    if (!typeName.empty()) {
      const TypeInfo* wanted = Types::Find(typeName);
      // IsA also accepts components of a derived type. An unknown type name matches nothing and
      // ends in the failure below.
      if (!wanted || !type.IsA(*wanted)) continue;
    }
    if (const MethodInfo* m = type.FindMethod(op)) {
      m->call(c.get(), argument, text);
      // Returning straight after the call means the loop never continues over a component list
      // that the operation may have changed.
      return {};
    }
  }
  return Status::Fail("no operation " + method + " on " + object->name);
}

bool MethodBinding::Invoke(const std::string& text) const {
  const Status called = InvokeByName(target.get(), method, argument, text);
  if (!called) Log::Warning("bound call " + method + " not made: " + called.message());
  return called.ok();
}

}  // namespace engine
