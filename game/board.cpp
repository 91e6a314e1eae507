/*
 * Links ropes and rods to sockets and turns the live board into a snapshot and back. Capture and
 * Apply both walk the roster through Ropes(), so entry i of a snapshot belongs to rope i of the
 * roster. Apply works in three passes: it checks ropes and sockets, releases the sockets the ropes
 * name, then seats each rope or takes it off the board.
 */
#include "game/board.h"

#include "check/rod_checker.h"
#include "engine/core/game_object.h"
#include "game/plug_place.h"
#include "game/plug_places_manager.h"
#include "game/rod.h"
#include "game/rod_plugger.h"
#include "game/rope.h"
#include "game/rope_manager.h"

namespace quorl {

// A board without ropes does not count as solved.
bool BoardSnapshot::solved() const { return !ropes.empty() && ropesLeft() == 0; }

int BoardSnapshot::ropesLeft() const {
  int n = 0;
  for (const RopeSnapshot& r : ropes) n += r.gone ? 0 : 1;
  return n;
}

template <class State>
void Board::Seat(PlugHost<State>& body, PlugPlace& socket) {
  // Release leaves the rope naming its old socket, so another plug may sit there by now; the old
  // socket is cleared only while it still records this one.
  if (PlugPlace* old = body.curPlugPlace.get(); old && old != &socket && old->curRodPlugger == body.rodPlugger)
    old->curRodPlugger = nullptr;
  body.curPlugPlace = &socket;
  socket.curRodPlugger = body.rodPlugger;
}
template void Board::Seat(PlugHost<RopeState>&, PlugPlace&);
template void Board::Seat(PlugHost<RodState>&, PlugPlace&);

void Board::Release(PlugPlace& socket) {
  socket.curRodPlugger = nullptr;
  socket.SetUnPlugged();
}

namespace {
std::vector<Rope*> Ropes() {
  std::vector<Rope*> out;
  if (RopeManager* roster = RopeManager::instance())
    for (const auto& r : roster->ropes()) out.push_back(r.get());
  return out;
}
}  // namespace

BoardSnapshot Board::Capture() {
  BoardSnapshot b;
  PlugPlacesManager* sockets = PlugPlacesManager::instance();
  for (Rope* r : Ropes()) {
    RopeSnapshot s;
    s.gone = !r || r->isFree || !r->gameObject()->activeInHierarchy();
    if (!s.gone) {
      s.socket = sockets ? sockets->IndexOfPlugPlace(r->curPlugPlace.get()) : -1;
      s.confirmed = r->rodChecker && r->rodChecker->isFree;
      if (r->simRope) r->simRope->ReadParticles(s.particles);
    }
    // Gone ropes are kept too, with socket -1 and no particles, so the indices stay in step with
    // the roster.
    b.ropes.push_back(std::move(s));
  }
  return b;
}

bool Board::Apply(const BoardSnapshot& b, std::string* error) {
  const std::vector<Rope*> ropes = Ropes();
  PlugPlacesManager* sockets = PlugPlacesManager::instance();
  if (ropes.size() != b.ropes.size()) {
    *error = "the board has " + std::to_string(ropes.size()) + " ropes, the state " + std::to_string(b.ropes.size());
    return false;
  }
  // Without a manager the count is 0: any seated rope is then refused, while a snapshot of only
  // gone ropes still passes.
  const int socketCount = sockets ? static_cast<int>(sockets->plugPlaces.size()) : 0;
  for (size_t i = 0; i < ropes.size(); ++i) {
    const int socket = b.ropes[i].socket;
    if (!ropes[i] || (!b.ropes[i].gone && (socket < 0 || socket >= socketCount || !sockets->plugPlaces[socket]))) {
      *error = "rope " + std::to_string(i) + " names socket " + std::to_string(socket);
      return false;
    }
  }
  // A pass of its own: if ropes 0 and 1 swap sockets, releasing rope 1's old socket after rope 0
  // was seated there would wipe the new link.
  for (Rope* r : ropes)
    if (PlugPlace* old = r->curPlugPlace.get()) Release(*old);
  for (size_t i = 0; i < ropes.size(); ++i) {
    Rope* r = ropes[i];
    const RopeSnapshot& s = b.ropes[i];
    if (s.gone) {
      // As the end of its free sequence leaves it: socket released and shown, rope inactive.
      r->isFree = true;
      if (r->rodChecker) r->rodChecker->isCheckFree(false);
      r->gameObject()->SetActive(false);
      continue;
    }
    Seat(*r, *sockets->plugPlaces[s.socket]);
    r->SetPluggedAbs();
    if (r->rodChecker) r->rodChecker->isFree = s.confirmed;
    if (!r->simRope || !r->simRope->WriteParticles(s.particles)) {
      *error = "rope " + std::to_string(i) + "'s particles do not fit the board";
      return false;
    }
  }
  return true;
}

}  // namespace quorl
