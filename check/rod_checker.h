// A rope's tangle test: a chain of 0.1 x 0.1 boxes that follows the rope's particles;
// every 0.1 s, while testing is on and the rope sits still in its socket, the boxes
// ask the 2D physics world whether they touch another rope's boxes. A clear rope that
// is still clear 0.3 s later is reported free. The same component keeps the rope's
// material and draws its particles as impostors.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "check/checked_host.h"
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/log/profiler.h"
#include "engine/physics/physics2d.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/shader.h"
#include "engine/rope/impostors.h"
#include "engine/rope/rope_components.h"

namespace engine {
class MeshRenderer;
}

namespace quorl {

class RodCheckBoxCollider2D;

class RodChecker : public engine::Component {
  QUORL_COMPONENT(RodChecker, engine::Component)
 public:
  using Materials = std::vector<std::shared_ptr<engine::Material>>;
  // The theme's rope materials (MenuTheme's list), or null when the scene has no theme.
  // app/ links it, so check/ does not include menus/.
  static std::function<const Materials*()>& themeMaterials() {
    static std::function<const Materials*()> link;
    return link;
  }

  // Set in the rope template.
  engine::Ref<engine::GameObject> _box2DCheckPrefab;
  engine::Ref<CheckedHost> _hostRope;
  bool render = true;
  std::shared_ptr<engine::Shader> shader;
  engine::Color particleColor = engine::Color::White();
  float radiusScale = 1.0f;
  engine::Ref<engine::MeshRenderer> _meshRenderer;
  int materialIndex = 0;

  // The state of the test.
  bool isFree = false;  // the result of the latest confirmation
  int count = 0;
  int _rodCheckBoxCollider2DListCount = 0;
  engine::Vec3 shadownSize{0.1f, 0.1f, 0.1f};

  bool isCheckFree() const { return _isCheckFree; }
  void isCheckFree(bool on) { _isCheckFree = on; }

  void CreateListCheckBoxCollider();
  RodCheckBoxCollider2D* CreateBoxCollider2D();
  engine::Task UpdateColliderPosition();
  bool CheckFree();
  // The test starts over from now, as on a fresh board: the 0.1 s tick restarts and no
  // confirmation of an earlier board is still pending (isFree is left as it is).
  void RestartTest();
  engine::Task CheckFreeDelay(float amout);
  void DrawParticles(engine::RopeActorComponent& actor);

  // Particle drawing and the rope material. A theme choice is a set of patterns: under
  // choice c the rope wears pattern (materialIndex + c) of the theme's list, so ropes with
  // different materialIndex never share one, whatever the choice.
  void KelGameUtilities_OnChangeMaterialRope(int choice);
  static int PatternFor(int materialIndex, int choice, int patterns);
  void CreateMaterialIfNeeded();
  void DrawParticles();

  const std::vector<engine::RopeMesh>* ParticleMeshes() const;
  std::vector<engine::RopeMesh>* listMeshes();
  void setListMeshes(std::vector<engine::RopeMesh> meshes);
  engine::Material* ParticleMaterial() const { return material.get(); }
  const std::vector<engine::Ref<RodCheckBoxCollider2D>>& boxes() const { return _rodCheckBoxCollider2DList; }
  const engine::ImpostorMeshBuilder* impostorBuilder() const { return impostors.get(); }

  // Brackets each run of the interpolation callback (the game's design names this one), and
  // each collider update and test.
  static engine::ProfilerMarker& m_DrawParticlesPerfMarker();
  static engine::ProfilerMarker& updateCollidersPerfMarker();

  static constexpr float kUpdateInterval = 0.1f;
  static constexpr float kConfirmDelay = 0.3f;
  static constexpr float kBoxDepth = 5.0f;
  // A settled rope (its plug seated this long) marks the stretches where it still overlaps
  // another rope: a small pale stitch on every kMarkEvery-th box of the rope in such a stretch
  // (counted along the rope, so a box at a stretch's end coming and going moves no other stitch),
  // and on the first box of a stretch too short to hold one.
  static constexpr int kSettleTicks = 10;
  static constexpr int kMarkEvery = 2;
  static constexpr float kMarkSize = 0.055f;  // world units, under the rope's thickness

  // Where the marks are drawn now (world positions), empty while none shows.
  const std::vector<engine::Vec3>& overlapMarks() const { return _overlapMarks; }

 protected:
  void OnEnable() override;
  void Start() override;
  void OnDisable() override;

 private:
  static const Materials* ThemeMaterials();
  // Counts the boxes of other ropes that touch this rope's boxes; stops at the first
  // when stopAtFirst (a count of 1, whichever box it is).
  int CountForeignOverlaps(bool stopAtFirst);
  bool OverlapsForeign(RodCheckBoxCollider2D& box);
  // The marks of the board as it is now; none unless the rope has settled in play.
  void MarkOverlaps(const engine::RopeMesh& mesh);
  void AddMark(const engine::RopeMesh& mesh, int box);
  // A mark stays where it is drawn while it is within the solver's rest tolerance of where it is
  // now, as a rope at rest keeps its tube: a settled board's wander draws nothing new, and a
  // settling one only the marks that moved.
  void KeepStillMarks();
  // Counts a move of the board when a box of this rope left the rest tolerance of where it last
  // moved (or the chain changed): the marks of every rope are computed again after one.
  void NoteBoxMove(size_t box, const engine::Vec3& at);
  void DrawOverlapMarks();
  void ApplyStartMaterial();
  engine::RopeActorComponent* Body() const;

  std::shared_ptr<engine::Material> material;
  std::unique_ptr<engine::ImpostorMeshBuilder> impostors;
  bool _isCheckFree = false;
  std::vector<engine::Ref<RodCheckBoxCollider2D>> _rodCheckBoxCollider2DList;
  std::vector<engine::Ref<engine::BoxCollider2D>> colliders;
  size_t _lastOverlapBox = 0;
  std::vector<std::shared_ptr<engine::Mesh>> _drawMeshes;
  bool _impostorsChanged = true;  // since _drawMeshes were copied from them
  engine::TaskHandle _updateCorou;
  int _interpolationToken = 0;
  int _settledTicks = 0;
  std::vector<engine::Vec3> _overlapMarks;
  std::vector<int> _markBoxes;          // the box each of _overlapMarks is on
  std::vector<engine::Vec3> _marksNow;  // this tick's, before KeepStillMarks
  std::vector<int> _markBoxesNow;
  // Where each box last moved to, beyond the rest tolerance; and the board's moves when the marks
  // were last computed: while no box of any rope moved since, the stitches are as they were.
  std::vector<engine::Vec3> _boxRests;
  bool _boxMoved = false;
  bool _marksHeld = false;
  uint64_t _marksAtMove = 0;
  static inline uint64_t s_boardMoves = 0;
  std::shared_ptr<engine::Material> _markMaterial;
  std::shared_ptr<engine::Mesh> _markMesh;
  engine::Ref<engine::RopeActorComponent> _subscribedBody;
};

}  // namespace quorl
