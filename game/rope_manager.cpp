#include "game/rope_manager.h"

#include <string>

#include "engine/core/instantiate.h"
#include "engine/core/lifecycle.h"
#include "engine/core/transform.h"
#include "engine/log/log.h"
#include "engine/reflect/describe.h"
#include "game/board.h"
#include "game/plug_place.h"
#include "game/quorl_game.h"
#include "game/rope.h"
#include "game/spool_lead.h"

namespace quorl {

QUORL_DESCRIBE(RopeManager) {
  t.Field("ropes", &RopeManager::_ropes);
  t.Field("ropePref", &RopeManager::ropePref);
  t.Field("solver", &RopeManager::solver);
  t.Method("AddRope", &RopeManager::AddRope);
  t.Method("RemoveRope", &RopeManager::RemoveRope);
}

engine::Vec3 RopeManager::RopePosition(int index) { return {index * 0.4f - 0.75f, 0.0f, 2.11f}; }

// Under the front edge of the ledge, half as far apart again as the knots, in the knots' order
// so that no two leads cross.
engine::Vec3 RopeManager::SpoolPosition(int index) { return {index * 0.55f - 0.575f, -0.55f, 2.42f}; }

Rope* RopeManager::MakeRope(int index) {
  if (index < 0 || index >= static_cast<int>(ropePref.size()) || !ropePref[index]) {
    engine::Log::Warning("RopeManager: no rope template " + std::to_string(index) + " for rope " +
                         std::to_string(index));
    return nullptr;
  }
  engine::Transform* parent = solver ? solver->transform() : nullptr;
  engine::GameObject* copy = engine::Instantiate(ropePref[index].get(), parent);
  Rope* rope = copy ? copy->GetComponent<Rope>() : nullptr;
  if (!rope) {
    engine::Log::Warning("RopeManager: rope template " + std::to_string(index) + " has no Rope");
    if (copy) engine::DestroyImmediate(copy);
    return nullptr;
  }
  _ropes.push_back(rope);
  rope->transform()->setPosition(RopePosition(index));
  if (SpoolLead* lead = rope->lead.get()) lead->Lay(SpoolPosition(index));
  return rope;
}

void RopeManager::InstantiateNewRope(int numberRope) {
  for (const auto& rope : _ropes)
    if (rope) engine::Destroy(rope->gameObject(), kOldRopeLifetime);
  _ropes.clear();
  for (int i = 0; i < numberRope; ++i) MakeRope(i);
}

void RopeManager::ReleaseSockets() {
  for (const auto& rope : _ropes) {
    if (!rope) continue;
    if (PlugPlace* socket = rope->curPlugPlace.get()) Board::Release(*socket);
  }
}

void RopeManager::AddRope() {
  if (static_cast<int>(_ropes.size()) >= static_cast<int>(ropePref.size())) {
    engine::Log::Warning("RopeManager: every rope template is in use, no rope added");
    return;
  }
  // The sockets the ropes leave are released first: a socket no rope is seated in
  // afterwards must be empty and shown, not hidden with the record of a plug that left.
  ReleaseSockets();
  Rope* rope = MakeRope(static_cast<int>(_ropes.size()));
  if (!rope) {
    if (QuorlGame* game = QuorlGame::instance()) game->ResetOriginRopes();
    return;
  }
  // Templates are inactive scene objects, so a copy starts dark.
  rope->gameObject()->SetActive(true);
  if (QuorlGame* game = QuorlGame::instance()) game->ResetOriginRopes();
}

void RopeManager::RemoveRope() {
  if (_ropes.empty()) return;
  ReleaseSockets();
  if (Rope* last = _ropes.back().get()) {
    // Off the board at once: a plug motion still running would otherwise take its last
    // step before the end-of-frame destroy and hide the socket just released.
    last->gameObject()->SetActive(false);
    engine::Destroy(last->gameObject());
  }
  _ropes.pop_back();
  if (QuorlGame* game = QuorlGame::instance()) game->ResetOriginRopes();
}

}  // namespace quorl
