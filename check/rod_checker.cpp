/*
 * Lays a chain of 2D boxes along a rope and tests them against other ropes' boxes to tell when the
 * rope lies free. Each interpolation of the rope's body refreshes the impostor meshes and draws
 * them with the overlap marks; a timed task reads those meshes, moves a box for every four
 * vertices, renews the marks and runs the free test. A clear test needs a delayed second one
 * before the host is told. s_boardMoves links the checkers: moved boxes or a disabled checker
 * raise it, and held marks stand until it changes.
 */
#include "check/rod_checker.h"

#include <algorithm>
#include <cmath>

#include "check/rod_check_box_collider_2d.h"
#include "engine/core/instantiate.h"
#include "engine/core/lifecycle.h"
#include "engine/core/transform.h"
#include "engine/log/log.h"
#include "engine/reflect/describe.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_assets.h"
#include "engine/render/renderer.h"
#include "engine/render/rope_draw.h"
#include "persist/kel_game_utilities.h"

namespace quorl {

QUORL_DESCRIBE(RodChecker) {
  t.Field("_box2DCheckPrefab", &RodChecker::_box2DCheckPrefab);
  t.Field("_hostRope", &RodChecker::_hostRope);
  t.Field("render", &RodChecker::render);
  t.Field("shader", &RodChecker::shader);
  t.Field("particleColor", &RodChecker::particleColor);
  t.Field("radiusScale", &RodChecker::radiusScale);
  t.Field("_meshRenderer", &RodChecker::_meshRenderer);
  t.Field("materialIndex", &RodChecker::materialIndex);
}

engine::ProfilerMarker& RodChecker::m_DrawParticlesPerfMarker() {
  static engine::ProfilerMarker marker("DrawParticles");
  return marker;
}

engine::ProfilerMarker& RodChecker::updateCollidersPerfMarker() {
  static engine::ProfilerMarker marker("RodChecker.UpdateColliderPosition");
  return marker;
}

engine::RopeActorComponent* RodChecker::Body() const {
  CheckedHost* rope = _hostRope.get();
  return rope ? rope->checkedBody() : nullptr;
}

void RodChecker::OnEnable() {
  impostors = std::make_unique<engine::ImpostorMeshBuilder>();
  // Drawing follows the body on this same object, while Body() asks the host for one. The
  // subscribed body is remembered so that OnDisable unsubscribes from that very one, if it still
  // exists.
  if (auto* body = GetComponent<engine::RopeActorComponent>()) {
    _subscribedBody = body;
    _interpolationToken =
        body->SubscribeInterpolation([this](engine::RopeActorComponent& actor) { DrawParticles(actor); });
  }
  KelGameUtilities::OnChangeMaterialRope += IntHandler(this, &RodChecker::KelGameUtilities_OnChangeMaterialRope);
  _updateCorou = StartTask(UpdateColliderPosition());
}

void RodChecker::OnDisable() {
  if (engine::RopeActorComponent* body = _subscribedBody.get()) body->UnsubscribeInterpolation(_interpolationToken);
  _subscribedBody = nullptr;
  _interpolationToken = 0;
  KelGameUtilities::OnChangeMaterialRope -= IntHandler(this, &RodChecker::KelGameUtilities_OnChangeMaterialRope);
  // Its boxes leave the board's tests, and come back where they will be.
  ++s_boardMoves;
  // With no rests left, each box counts as moved when it is next placed, so the first tick after
  // enabling has marks searched again.
  _boxRests.clear();
  _marksHeld = false;
  if (impostors) impostors->Clear();
  material.reset();
  // The collider task is a task of this component: stopping it keeps one per enabling.
  StopTask(_updateCorou);
}

void RodChecker::Start() { CreateListCheckBoxCollider(); }

void RodChecker::CreateListCheckBoxCollider() {
  ApplyStartMaterial();
  engine::RopeActorComponent* body = Body();
  if (!body) return;
  const int particles = body->particleCount();
  const auto slots = body->solverIndices();
  for (int i = 0; i < particles; ++i) {
    RodCheckBoxCollider2D* box = CreateBoxCollider2D();
    if (!box) return;
    const engine::Vec3 p = i < static_cast<int>(slots.size()) ? body->GetParticlePosition(slots[i]) : engine::Vec3{};
    box->transform()->setPosition(p + engine::Vec3(0, 0, kBoxDepth));
  }
}

RodCheckBoxCollider2D* RodChecker::CreateBoxCollider2D() {
  engine::GameObject* prefab = _box2DCheckPrefab.get();
  if (!prefab) return nullptr;
  engine::GameObject* copy = engine::Instantiate(prefab, transform());
  if (!copy) return nullptr;
  copy->SetActive(true);
  auto* box = copy->GetComponent<RodCheckBoxCollider2D>();
  // A copy without the box component could not be placed or tested, so it is destroyed at once and
  // leaves no stray child.
  if (!box) {
    engine::DestroyImmediate(copy);
    return nullptr;
  }
  // OverlapsForeign compares this link to tell the rope's own boxes from those of another.
  box->setHostRope(_hostRope.get());
  if (engine::BoxCollider2D* collider = box->bc2D()) collider->setSize({shadownSize.x, shadownSize.y});
  _rodCheckBoxCollider2DList.push_back(box);
  return box;
}

engine::Task RodChecker::UpdateColliderPosition() {
  while (true) {
    co_await engine::WaitSeconds(kUpdateInterval);
    auto sample = updateCollidersPerfMarker().Auto();
    const engine::RopeMesh* shown = nullptr;
    _boxMoved = false;
    if (impostors) {
      for (const engine::RopeMesh& mesh : impostors->meshes()) {
        shown = &mesh;
        count = 0;
        // The count is taken before the walk because CreateBoxCollider2D appends to the list. With
        // 61 boxes and 256 vertices there are 64 quads, so quads 61, 62 and 63 each make a box.
        _rodCheckBoxCollider2DListCount = static_cast<int>(_rodCheckBoxCollider2DList.size());
        for (int v = 0; v < mesh.VertexCount(); v += 4) {
          RodCheckBoxCollider2D* box =
              count < _rodCheckBoxCollider2DListCount ? _rodCheckBoxCollider2DList[count].get() : CreateBoxCollider2D();
          const engine::Vec3& p = mesh.positions[v];
          if (box) box->transform()->setPosition({p.x, p.y, kBoxDepth});
          NoteBoxMove(static_cast<size_t>(count), p);
          ++count;
        }
      }
    }
    if (_boxRests.size() > static_cast<size_t>(count)) {
      _boxRests.resize(static_cast<size_t>(count));
      _boxMoved = true;
    }
    if (_boxMoved) ++s_boardMoves;
    CheckedHost* rope = _hostRope.get();
    const bool ready = _isCheckFree && rope && rope->readyForFreeTest();
    // One tick that is not ready puts the count back to 0: marks need kSettleTicks ready ticks in
    // a row.
    _settledTicks = ready ? _settledTicks + 1 : 0;
    const bool marking = shown && _settledTicks >= kSettleTicks;
    // Held marks stand until a box moves, which spares a still board the overlap queries. While
    // marking is off this branch runs every tick with empty lists, and KeepStillMarks thereby
    // removes the old marks.
    if (!marking || !_marksHeld || _marksAtMove != s_boardMoves) {
      _marksNow.clear();
      _markBoxesNow.clear();
      if (marking) MarkOverlaps(*shown);
      KeepStillMarks();
      _marksHeld = marking;
      _marksAtMove = s_boardMoves;
    }
    if (ready) {
      // While isFree is unset, a clear tick only starts the confirmation; the report waits for a
      // later tick that is clear too. The task then ends, so nothing is reported again until
      // OnEnable or RestartTest starts it anew.
      if (CheckFree() && isFree) {
        _overlapMarks.clear();
        _markBoxes.clear();
        rope->ReportFree();
        co_return;
      }
    }
  }
}

// Compares with the last noted place, not the last tick's, and leaves that place alone while
// within tolerance, so slow drift adds up. A box creeping 0.4 of the tolerance per tick along x
// counts as moved on the third tick, at 1.2.
void RodChecker::NoteBoxMove(size_t box, const engine::Vec3& at) {
  const float tolerance = engine::RopeSolver::kRestTolerance;
  if (box < _boxRests.size()) {
    const engine::Vec3 d = at - _boxRests[box];
    if (std::fabs(d.x) <= tolerance && std::fabs(d.y) <= tolerance && std::fabs(d.z) <= tolerance) return;
    _boxRests[box] = at;
  } else {
    _boxRests.resize(box + 1, at);
  }
  _boxMoved = true;
}

// A confirmation begun before the restart could otherwise still set isFree after it. Clearing
// _marksHeld makes the next tick renew the marks even on a still board.
void RodChecker::RestartTest() {
  _marksHeld = false;
  StopAllTasks();  // the tick and every confirmation under way
  _updateCorou = StartTask(UpdateColliderPosition());
}

// With 60 boxes and the last hit at 42, the search runs 42 to 59, then 0 to 41. The modulo also
// keeps an old index in range, and an empty list never reaches it. With stopAtFirst the result is
// 0 or 1, otherwise the number of touching boxes.
int RodChecker::CountForeignOverlaps(bool stopAtFirst) {
  int hits = 0;
  // Whether any box touches is the same in any order: the search starts at the box that touched
  // last time, where a still board's crossing still is.
  const size_t n = _rodCheckBoxCollider2DList.size();
  for (size_t k = 0; k < n; ++k) {
    const size_t i = (_lastOverlapBox + k) % n;
    RodCheckBoxCollider2D* box = _rodCheckBoxCollider2DList[i].get();
    if (!box || !box->gameObject()->activeInHierarchy() || !OverlapsForeign(*box)) continue;
    ++hits;
    if (stopAtFirst) {
      _lastOverlapBox = i;
      return hits;
    }
  }
  return hits;
}

// Each call refills the member list colliders, so its hits hold only until the next query.
// Neighbouring boxes of the same rope overlap too, and are passed over by comparing hosts.
bool RodChecker::OverlapsForeign(RodCheckBoxCollider2D& box) {
  CheckedHost* host = _hostRope.get();
  const engine::Vec3 p = box.transform()->position();
  engine::BoxCollider2D* own = box.bc2D();
  const engine::Vec2 size = own ? own->size() : engine::Vec2(shadownSize.x, shadownSize.y);
  engine::Physics2D::OverlapBox({p.x, p.y}, size, &colliders);
  // The query covers the box's own place and so finds its own collider; a crossing takes at least
  // a second hit.
  if (colliders.size() < 2) return false;
  for (const auto& hit : colliders) {
    engine::BoxCollider2D* collider = hit.get();
    auto* other = collider ? collider->GetComponent<RodCheckBoxCollider2D>() : nullptr;
    if (other && other->hostRope() != host) return true;  // a box of another rope
  }
  return false;
}

void RodChecker::MarkOverlaps(const engine::RopeMesh& mesh) {
  // Rounded up to match the tick's walk in steps of four: 10 vertices give 3 boxes, at vertices 0,
  // 4 and 8. The smaller count keeps AddMark inside the mesh.
  const int boxes = std::min(static_cast<int>(_rodCheckBoxCollider2DList.size()), (mesh.VertexCount() + 3) / 4);
  int stretch = -1;  // the first box of the stretch under way
  bool marked = false;
  // The extra turn at i == boxes has no box, and closes a stretch that runs to the rope's end.
  for (int i = 0; i <= boxes; ++i) {
    RodCheckBoxCollider2D* box = i < boxes ? _rodCheckBoxCollider2DList[static_cast<size_t>(i)].get() : nullptr;
    if (box && box->gameObject()->activeInHierarchy() && OverlapsForeign(*box)) {
      if (stretch < 0) {
        stretch = i;
        marked = false;
      }
      // Counted from the rope's start, not the stretch's, so marks keep their boxes when a stretch
      // grows or shrinks. Were kMarkEvery 5, boxes 3 to 11 would get marks at 5 and 10, while 6 to
      // 8, holding no multiple, would get one at 6 when the stretch ends.
      if (i % kMarkEvery == 0) {
        AddMark(mesh, i);
        marked = true;
      }
      continue;
    }
    if (stretch >= 0 && !marked) AddMark(mesh, stretch);
    stretch = -1;
  }
}

void RodChecker::AddMark(const engine::RopeMesh& mesh, int box) {
  // In front of the rope's middle, toward the camera, so it sits on the rope.
  _marksNow.push_back(mesh.positions[static_cast<size_t>(box) * 4] + engine::Vec3(0, 0, kMarkSize));
  // Entry n here names the box of mark n, and boxes are added in rising order; KeepStillMarks
  // relies on both.
  _markBoxesNow.push_back(box);
}

// A mark whose box was marked before keeps its old place if it moved no more than the tolerance,
// so small jitter does not show. With old boxes 5, 10, 15 and new ones 10, 20, box 10 finds its
// old mark and 20 has none.
void RodChecker::KeepStillMarks() {
  const float tolerance = engine::RopeSolver::kRestTolerance;
  // Both lists run along the rope: a walk through the old one finds each box's last mark.
  size_t old = 0;
  for (size_t i = 0; i < _marksNow.size(); ++i) {
    while (old < _markBoxes.size() && _markBoxes[old] < _markBoxesNow[i]) ++old;
    if (old == _markBoxes.size() || _markBoxes[old] != _markBoxesNow[i]) continue;
    const engine::Vec3 d = _marksNow[i] - _overlapMarks[old];
    if (std::fabs(d.x) <= tolerance && std::fabs(d.y) <= tolerance && std::fabs(d.z) <= tolerance)
      _marksNow[i] = _overlapMarks[old];
  }
  // Swapping hands the old lists back as buffers, which the tick clears before filling them again.
  _overlapMarks.swap(_marksNow);
  _markBoxes.swap(_markBoxesNow);
}

void RodChecker::DrawOverlapMarks() {
  if (_overlapMarks.empty()) return;
  if (!_markMesh) _markMesh = engine::RenderAssets::BuiltinMesh("Sphere");
  if (!_markMaterial) {
    auto loaded = engine::RenderAssets::LoadMaterial("Materials/OverlapMark");
    if (!loaded) {
      engine::Log::Warning("RodChecker: no overlap mark (" + loaded.message() + ")");
      // Without marks the next draw returns early, so a failed load is not tried and logged every
      // frame, only when a tick has found marks again.
      _overlapMarks.clear();
      _markBoxes.clear();
      return;
    }
    _markMaterial = *loaded;
  }
  const engine::Vec3 size(kMarkSize, kMarkSize, kMarkSize);
  for (const engine::Vec3& at : _overlapMarks)
    engine::Graphics::DrawMesh(_markMesh, engine::Mat4::TRS(at, engine::Quat::Identity(), size), _markMaterial,
                               gameObject()->layer);
}

// True means clear at this moment, not free: the verdict comes from the delayed recount, through
// isFree.
bool RodChecker::CheckFree() {
  if (CountForeignOverlaps(true) > 0) return false;
  StartTask(CheckFreeDelay(kConfirmDelay));
  return true;
}

// A crossing found by the recount leaves isFree as it was; the next clear tick starts another
// confirmation.
engine::Task RodChecker::CheckFreeDelay(float amout) {
  co_await engine::WaitSeconds(amout);
  if (CountForeignOverlaps(false) == 0) isFree = true;
}

// Update stands first in the || so that it runs even while an earlier change is still waiting to
// be copied. A body that is disabled or not loaded clears the impostors, which also leaves the
// tick no mesh to follow.
void RodChecker::DrawParticles(engine::RopeActorComponent& actor) {
  auto sample = m_DrawParticlesPerfMarker().Auto();
  const engine::RopeActor* simulated = actor.actor();
  if (isActiveAndEnabled() && actor.isActiveAndEnabled() && actor.isLoaded() && simulated && impostors) {
    CreateMaterialIfNeeded();
    // A still rope keeps its impostors, and its drawn copies with them.
    _impostorsChanged = impostors->Update(*simulated) || _impostorsChanged;
    DrawParticles();
    DrawOverlapMarks();
  } else if (impostors) {
    impostors->Clear();
  }
}

void RodChecker::CreateMaterialIfNeeded() {
  if (!shader) return;
  if (!shader->IsSupported()) engine::Log::Warning("Particle rendering shader not suported.");
  // The material is kept until the shader changes, so the per-frame call normally makes nothing.
  if (material && material->shader() == shader) return;
  material = std::make_shared<engine::Material>(shader);
  material->hideFlags = engine::kHideAndDontSave;
}

void RodChecker::DrawParticles() {
  if (!material) return;
  material->SetFloat("_RadiusScale", radiusScale);
  material->SetColor("_Color", particleColor);
  // Returning here leaves _impostorsChanged set, so changes made while render is off are copied
  // once it is on again.
  if (!render || !impostors) return;
  const auto& meshes = impostors->meshes();
  // The list only grows: when there are fewer meshes, the spare ones wait for reuse.
  if (_drawMeshes.size() < meshes.size()) _drawMeshes.resize(meshes.size());
  for (size_t i = 0; i < meshes.size(); ++i) {
    if (!_drawMeshes[i]) {
      _drawMeshes[i] = std::make_shared<engine::Mesh>();
      // A new mesh is empty, so it must be filled even if the rope has not changed.
      _impostorsChanged = true;
    }
    if (_impostorsChanged) engine::CopyToMesh(meshes[i], _drawMeshes[i].get());
    engine::Graphics::DrawMesh(_drawMeshes[i], engine::Mat4::Identity(), material, gameObject()->layer);
  }
  _impostorsChanged = false;
}

const RodChecker::Materials* RodChecker::ThemeMaterials() {
  const auto& link = themeMaterials();
  return link ? link() : nullptr;
}

void RodChecker::ApplyStartMaterial() {
  if (!_meshRenderer) _meshRenderer = GetComponent<engine::MeshRenderer>();
  // The stored choice, so a new level or a restarted game keeps it; a fresh profile has
  // choice 0, the set each rope's materialIndex names on its own.
  KelGameUtilities_OnChangeMaterialRope(KelGameUtilities::MaterialRopeCurrent());
}

// Shifts the rope's own index by the choice and wraps it: index 3 with choice 2 of 4 patterns
// gives 5 % 4 = 1, and index -1 with choice 0 gives 3. A choice out of range counts as 0, no
// patterns give -1, and the 64-bit sum cannot overflow.
int RodChecker::PatternFor(int materialIndex, int choice, int patterns) {
  if (patterns <= 0) return -1;
  const int64_t sum = static_cast<int64_t>(materialIndex) + (choice >= 0 && choice < patterns ? choice : 0);
  return static_cast<int>(((sum % patterns) + patterns) % patterns);
}

void RodChecker::KelGameUtilities_OnChangeMaterialRope(int choice) {
  engine::MeshRenderer* renderer = _meshRenderer.get();
  const Materials* theme = ThemeMaterials();
  if (!renderer || !theme) return;
  const int index = PatternFor(materialIndex, choice, static_cast<int>(theme->size()));
  // A theme with a gap in its list leaves the rope as it is.
  if (index < 0 || !(*theme)[index]) return;
  // The rope wears its own copy, so later changes to it do not reach the theme's material.
  auto copy = std::make_shared<engine::Material>(*(*theme)[index]);
  engine::Log::Info("RodChecker: " + gameObject()->name + " wears " + copy->name);
  // Cuts the renderer down to a single slot, so no earlier material stays in a further one.
  renderer->materials.assign(1, nullptr);
  renderer->SetMaterial(std::move(copy));
}

// Unlike listMeshes, this read-only view does not force the drawn meshes to be copied again.
const std::vector<engine::RopeMesh>* RodChecker::ParticleMeshes() const {
  return impostors ? &impostors->meshes() : nullptr;
}

std::vector<engine::RopeMesh>* RodChecker::listMeshes() {
  _impostorsChanged = true;  // the caller may write them
  return impostors ? &impostors->EditMeshes() : nullptr;
}

void RodChecker::setListMeshes(std::vector<engine::RopeMesh> meshes) {
  _impostorsChanged = true;
  if (impostors) impostors->SetMeshes(std::move(meshes));
}

}  // namespace quorl
