/*
 * Turns a level number into a board of seated ropes and writes the current board back as a level
 * text. LoadLevel clamps the number and asks CheckLevel, which gets the parsed text from
 * LoadSaveLevel and tests it against the scene's rope templates and sockets. Only a level that
 * passes reaches BuildBoard, so a refused one leaves the ropes as they were and the next lower
 * number with a text is tried. BuildBoard relies on those tests, so a new requirement there needs
 * a matching test in CheckLevel.
 */
#include "levels/levels_manager.h"

#include <charconv>
#include <cmath>
#include <iterator>
#include <set>

#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/io/files.h"
#include "engine/io/folders.h"
#include "engine/io/resources.h"
#include "engine/log/log.h"
#include "engine/reflect/describe.h"
#include "engine/rope/rope_components.h"
#include "engine/ui/animator.h"
#include "game/board.h"
#include "game/plug_place.h"
#include "game/plug_places_manager.h"
#include "game/rod_plugger.h"
#include "game/rope.h"
#include "game/rope_manager.h"

namespace quorl {

QUORL_DESCRIBE(LevelsManager) {
  t.Field("woman", &LevelsManager::woman);
  t.Field("_maxLevel", &LevelsManager::_maxLevel);
}

namespace {

std::string LevelName(int level) { return "level " + std::to_string(level); }

// How many particles a rope made from this template starts with.
// Level texts are tens of kilobytes; one far larger is damaged, and parsing it would
// freeze the first frame and take memory many times its size.
constexpr size_t kMaxLevelTextBytes = 4u << 20;
// The board spans a few units around the origin and saved ropes lie still: anything
// beyond these is not a board a player can see, however finite.
constexpr float kBoardReach = 20.0f;
// One limit serves linear and angular velocities alike, and it applies to each component, not to
// the length of the vector.
constexpr float kMaxParticleSpeed = 50.0f;

// The index of the first vector with a component outside [-limit, limit] (NaN included), or -1.
int FirstBeyond(const std::vector<engine::Vec3>& values, float limit) {
  for (size_t i = 0; i < values.size(); ++i) {
    const engine::Vec3& v = values[i];
    // A comparison with NaN is false, so the negated test reports it, while a plain test for
    // greater than the limit would let it through.
    if (!(std::fabs(v.x) <= limit && std::fabs(v.y) <= limit && std::fabs(v.z) <= limit)) return static_cast<int>(i);
  }
  return -1;
}

// The same test over four components. An empty list gives -1, so a rope without orientations
// passes here and the list's length is judged separately in CheckLevel.
int FirstBeyond(const std::vector<engine::Quat>& values, float limit) {
  for (size_t i = 0; i < values.size(); ++i) {
    const engine::Quat& q = values[i];
    if (!(std::fabs(q.x) <= limit && std::fabs(q.y) <= limit && std::fabs(q.z) <= limit && std::fabs(q.w) <= limit))
      return static_cast<int>(i);
  }
  return -1;
}

// The numbers below `count` that have a level text in the resource store, read from its
// index once, so a walk down past missing levels costs one step per level that exists.
std::set<int> LevelsWithText(int count) {
  const std::string prefix = "Levels/Level";
  std::set<int> levels;
  for (const std::string& name : engine::Resources::Names()) {
    if (name.rfind(prefix, 0) != 0) continue;
    const std::string digits = name.substr(prefix.size());
    int n = -1;
    // An empty rest gives an error and leaves n at -1, and a rest such as "12b" stops before its
    // end, so neither is taken.
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    // "Level07" is no level's name: the loader asks for "Level7".
    if (error == std::errc() && end == digits.data() + digits.size() && n >= 0 && n < count &&
        std::to_string(n) == digits)
      levels.insert(n);
  }
  return levels;
}

// Samples the template's blueprint without making a rope, so a level can be checked while the old
// board still stands. The blueprint linked on the body is preferred over one found as a component
// beside it. Returns -1 when the template, its Rope, the simulated body or the blueprint is
// absent.
int TemplateParticleCount(engine::GameObject* ropeTemplate) {
  if (!ropeTemplate) return -1;
  auto* rope = ropeTemplate->GetComponent<Rope>();
  engine::RopeActorComponent* body = rope ? rope->simRope.get() : nullptr;
  if (!body) return -1;
  engine::RopeBlueprintComponent* blueprint =
      body->blueprint ? body->blueprint.get() : body->GetComponent<engine::RopeBlueprintComponent>();
  if (!blueprint) return -1;
  return static_cast<int>(engine::SampleBlueprint(blueprint->ToBlueprint()).positions.size());
}

}  // namespace

// Gives 0 when there is no manager, and the editor then refuses to save under any number.
int LevelsManager::maxLevel() {
  LevelsManager* lm = instance();
  return lm ? lm->_maxLevel : 0;
}

// error must not be null: each failure writes its reason there, and CheckLevel passes that on as
// the refusal.
std::optional<Level> LevelsManager::LoadSaveLevel(int level, std::string* error) {
  // Logged 1-based, so level number 4 with a count of 10 reads 5/10. The sum is done in 64 bits
  // because adding 1 to the largest int would overflow.
  engine::Log::Info("@LOG LevelsManager-LoadSaveLevel: " + std::to_string(static_cast<int64_t>(level) + 1) + "/" +
                    std::to_string(maxLevel()));
  if (level >= maxLevel()) {
    *error = "it is beyond the last level (" + std::to_string(maxLevel()) + " levels)";
    return std::nullopt;
  }
  std::string path = "Levels/Level" + std::to_string(level) + levelExtension();
  engine::Log::Info("LoadSaveLevel: " + path);
  // The extension served only the log line; the resource store is asked by name without it, as in
  // Levels/Level7.
  path.resize(path.size() - levelExtension().size());
  auto text = engine::Resources::LoadText(path, kMaxLevelTextBytes);
  if (!text) {
    // A text that is there but cannot be taken (too large, unreadable) says why in its message.
    *error = (engine::Resources::Exists(path) ? "its text cannot be read (" : "its text is missing (") +
             text.message() + ")";
    return std::nullopt;
  }
  engine::Log::Info("levelSaveJson: " + *text);
  // A text of just {} parses and keeps the defaults, 0 ropes; CheckLevel is what turns it down.
  Level parsed;
  if (engine::Status read = engine::FromJson(*text, parsed); !read) {
    *error = "its text does not parse (" + read.message() + ")";
    return std::nullopt;
  }
  return parsed;
}

// The order of the tests matters: the rope count is held against the entries and templates before
// the loop indexes both lists, and the particle count is found before the saved lists are compared
// with it. The first failure ends the check, and *out is written only when every test has passed.
// out may be null to get the verdict alone.
std::string LevelsManager::CheckLevel(int level, Level* out) {
  std::string error;
  std::optional<Level> parsed = LoadSaveLevel(level, &error);
  if (!parsed) return error;
  const Level& data = *parsed;
  RopeManager* roster = RopeManager::instance();
  PlugPlacesManager* sockets = PlugPlacesManager::instance();
  if (!roster || !sockets) return "the board has no rope roster or socket list";
  if (data._numberOfRope <= 0) return "it has no ropes";
  // More entries than ropes are accepted: only the first _numberOfRope are checked here, and
  // BuildBoard makes no rope for the rest.
  if (static_cast<int>(data._levelRod.size()) < data._numberOfRope)
    return "it lists " + std::to_string(data._levelRod.size()) + " rope entries for " +
           std::to_string(data._numberOfRope) + " ropes";
  // Rope i is copied from template i, so with 6 templates a level of 7 ropes would have none for
  // its last rope.
  if (data._numberOfRope > static_cast<int>(roster->ropePref.size()))
    return "it has " + std::to_string(data._numberOfRope) + " ropes but there are only " +
           std::to_string(roster->ropePref.size()) + " rope templates";
  std::set<int> used;
  for (int i = 0; i < data._numberOfRope; ++i) {
    const LevelRod& entry = data._levelRod[i];
    const int socket = entry._pluggerIndex;
    if (socket < 0 || socket >= static_cast<int>(sockets->plugPlaces.size()) || !sockets->plugPlaces[socket])
      return "rope " + std::to_string(i) + " names socket " + std::to_string(socket) + ", outside the " +
             std::to_string(sockets->plugPlaces.size()) + " sockets";
    // insert reports false for a number already in the set, so two ropes naming socket 3 fail at
    // the second one.
    if (!used.insert(socket).second)
      return "rope " + std::to_string(i) + " names socket " + std::to_string(socket) + ", which another rope holds";
    const int particles = TemplateParticleCount(roster->ropePref[i].get());
    if (particles < 0) return "rope template " + std::to_string(i) + " has no rope body";
    const ActorState& state = entry._actorState;
    // The saved shape is the whole rope, particle for particle: a longer list is as wrong as a
    // shorter one (it was captured from some other rope).
    if (static_cast<int>(state.positions.size()) != particles || static_cast<int>(state.velocities.size()) != particles)
      return "rope " + std::to_string(i) + " has " + std::to_string(state.positions.size()) +
             " particle positions and " + std::to_string(state.velocities.size()) + " velocities for " +
             std::to_string(particles) + " particles";
    if (int p = FirstBeyond(state.positions, kBoardReach); p >= 0)
      return "rope " + std::to_string(i) + " has particle " + std::to_string(p) + " outside the board";
    if (int p = FirstBeyond(state.velocities, kMaxParticleSpeed); p >= 0)
      return "rope " + std::to_string(i) + " has particle " + std::to_string(p) + " moving faster than a rope can";
    if (int p = FirstBeyond(state.angularVelocities, kMaxParticleSpeed); p >= 0)
      return "rope " + std::to_string(i) + " has particle " + std::to_string(p) + " spinning faster than a rod can";
    if (int p = FirstBeyond(state.orientations, 1.01f); p >= 0)  // unit quaternions, rounding allowed
      return "rope " + std::to_string(i) + " has particle " + std::to_string(p) + " with a broken orientation";
    // Both pointers can be followed untested, because a count of 0 or more from
    // TemplateParticleCount proves that the template has a Rope with a body. The lengths of the
    // rotation lists matter only for oriented bodies, since ToParticles leaves them out for
    // others.
    const bool oriented = roster->ropePref[i]->GetComponent<Rope>()->simRope->usesOrientedParticles();
    if (oriented && (static_cast<int>(state.orientations.size()) != particles ||
                     static_cast<int>(state.angularVelocities.size()) != particles))
      return "rope " + std::to_string(i) + " lacks orientations for its " + std::to_string(particles) + " particles";
  }
  // data refers into parsed, so nothing may read it after this move.
  if (out) *out = std::move(*parsed);
  return {};
}

int LevelsManager::LoadLevel(int level) {
  // With 10 levels last is 9, so a request for 12 starts at 9 and one for -3 at 0. With no levels
  // last is -1, yet candidate is raised to 0 so that CheckLevel refuses it and the reason is
  // logged before -1 is returned.
  const int last = maxLevel() <= 0 ? -1 : maxLevel() - 1;  // a negative count has no levels
  int candidate = level > last ? last : level;
  if (candidate < 0) candidate = 0;
  std::optional<std::set<int>> existing;  // looked up at the first refusal
  while (candidate >= 0) {
    Level data;
    std::string reason = CheckLevel(candidate, &data);
    if (reason.empty()) {
      BuildBoard(data);
      ChooseLevelModel(candidate);
      return candidate;
    }
    // The next try is the nearest lower level that has a text at all.
    if (!existing) existing = LevelsWithText(last + 1);
    // lower_bound finds the first listed number not below candidate, so the element before it is
    // the nearest lower one. With texts 0 to 7 and 9, a refused 9 leads to 7. With nothing lower
    // the result is -1 and the loop ends; each step goes strictly down, so no level is tried
    // twice.
    const auto below = existing->lower_bound(candidate);
    const int next = below == existing->begin() ? -1 : *std::prev(below);
    engine::Log::Warning("Level " + std::to_string(candidate) + " refused: " + reason +
                         (next >= 0 ? "; loading level " + std::to_string(next) + " instead" : ""));
    candidate = next;
  }
  engine::Log::Warning("No level could be loaded (asked for " + LevelName(level) + ")");
  return -1;
}

// Expects a level that CheckLevel has accepted: the managers and the socket entry are dereferenced
// without a test.
void LevelsManager::BuildBoard(const Level& level) {
  RopeManager* roster = RopeManager::instance();
  PlugPlacesManager* sockets = PlugPlacesManager::instance();
  // The old ropes leave the roster here but are destroyed only after kOldRopeLifetime, so ropes()
  // below holds just the new ones.
  roster->InstantiateNewRope(level._numberOfRope);
  if (engine::GameObject* figure = woman.get())
    if (auto* animator = figure->GetComponent<engine::Animator>()) animator->SetInteger("state", 2);
  const auto& ropes = roster->ropes();
  for (size_t i = 0; i < ropes.size() && i < level._levelRod.size(); ++i) {
    Rope* rope = ropes[i].get();
    if (!rope) continue;
    const LevelRod& entry = level._levelRod[i];
    rope->Reset();
    rope->gameObject()->SetActive(true);
    Board::Seat(*rope, *sockets->plugPlaces[entry._pluggerIndex]);
    rope->SetPluggedAbs();
    // The saved particles go in last, so that no earlier step of this loop can overwrite them.
    if (engine::RopeActorComponent* body = rope->simRope.get()) LoadActorState(*body, entry._actorState);
  }
}

void LevelsManager::ChooseLevelModel(int level) {
  LevelsDatabase* database = LevelsDatabase::instance();
  if (!database || database->levelModels().empty()) {
    engine::Log::Warning("The levels database has no level settings; level " + std::to_string(level) +
                         " takes the default settings (reward 0)");
    _curLevelModel = LevelModel();
  } else {
    const auto& models = database->levelModels();
    // Levels past the end of the list share its last entry: with 5 entries, level 7 takes entry 4.
    _curLevelModel = level < static_cast<int>(models.size()) ? models[level] : models.back();
  }
  // Set for the default settings as well, so curLevelModel is non-null after the first level is
  // built. It points at the member, so a pointer kept from an earlier load shows the new level's
  // settings.
  _hasLevelModel = true;
}

// The body, not the level text, decides whether rotations are written.
bool LevelsManager::LoadActorState(engine::RopeActorComponent& actor, const ActorState& state) {
  return actor.WriteParticles(state.ToParticles(actor.usesOrientedParticles()));
}

// A body whose particles cannot be read gives empty lists, with no error reported.
ActorState LevelsManager::SaveActorState(const engine::RopeActorComponent& actor) {
  engine::RopeParticleState particles;
  return actor.ReadParticles(particles) ? ActorState::FromParticles(particles) : ActorState{};
}

bool LevelsManager::SaveCurMeshState(int level) {
  const std::string dir = engine::Folders::AssetRoot() + saveLevelDirectory();
  engine::Log::Info("@LOG LevelsManager-SaveCurMeshState: " + dir);
  if (!engine::Files::DirectoryExists(dir)) {
    engine::Status made = engine::Files::CreateDirectories(dir);
    if (!made) {
      engine::Log::Warning("Level " + std::to_string(level) + " not saved: " + made.message());
      return false;
    }
  }
  Level data;
  RopeManager* roster = RopeManager::instance();
  PlugPlacesManager* sockets = PlugPlacesManager::instance();
  // One arm is a reference and the other a temporary, so the result is a copy of the roster's
  // list, kept alive by the const reference.
  const auto& ropes = roster ? roster->ropes() : std::vector<engine::Ref<Rope>>{};
  data._numberOfRope = static_cast<int>(ropes.size());
  for (size_t i = 0; i < ropes.size(); ++i) {
    Rope* rope = ropes[i].get();
    // A missing rope or socket list is recorded as -1, a number CheckLevel refuses.
    const int socket = rope && sockets ? sockets->IndexOfPlugPlace(rope->curPlugPlace.get()) : -1;
    ActorState state;
    if (rope && rope->simRope) state = SaveActorState(*rope->simRope);
    // Every roster slot gets an entry, even an empty one, so the entry count equals _numberOfRope
    // and entry i stays with roster position i.
    data._levelRod.emplace_back(std::move(state), static_cast<int>(i), socket);
  }
  const std::string text = engine::ToJson(data);
  const std::string path = dir + "Level" + std::to_string(level) + levelExtension();
  engine::Log::Info("@LOG LevelsManager-SaveCurMeshState path: " + path);
  engine::Status written = engine::Files::ReplaceAtomically(path, text);
  if (!written) {
    engine::Log::Warning("Level " + std::to_string(level) + " not saved: " + written.message());
    return false;
  }
  return true;
}

}  // namespace quorl
