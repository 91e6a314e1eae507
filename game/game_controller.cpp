#include "game/game_controller.h"

#include <cmath>

#include "engine/core/instantiate.h"
#include "engine/core/lifecycle.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/reflect/describe.h"
#include "engine/render/camera.h"
#include "engine/render/particle_system.h"
#include "engine/tasks/timer.h"
#include "engine/time/time.h"
#include "engine/ui/ui.h"
#include "game/board_links.h"
#include "game/clickable.h"

namespace quorl {

QUORL_DESCRIBE(GameController) {
  t.Field("isControllable", &GameController::isControllable);
  t.Field("_confettiPrefab", &GameController::_confettiPrefab);
}

void GameController::Update() {
  if (!isControllable || !engine::Input::PointerWentDown()) return;
  // A tap on a menu (or under one that slides) is the menu's, never the board's; while any
  // panel slides, the tap is nobody's.
  if (const auto& menus = BoardLinks::Get().menusOwnScreen; menus && menus()) return;
  if (!engine::UI::settled()) return;
  engine::Camera* camera = engine::Camera::main();
  if (!camera) return;
  _ray = camera->PixelToRay(engine::Input::pointerPosition());
  engine::RaycastHit hit;
  if (!Pick(*camera, engine::Input::pointerPosition(), &hit)) return;
  _hit = hit;
  engine::GameObject* target = hit.gameObject.get();
  if (!target) return;
  // The hit object itself only: a clickable parent does not take the tap.
  if (IClickable* clickable = target->GetComponent<IClickable>()) clickable->OnClicked();
}

bool GameController::Pick(const engine::Camera& camera, engine::Vec2 pixel, engine::RaycastHit* hit) {
  if (engine::Physics::Raycast(_ray, hit)) return true;
  // Rings of rays around the press, inner first; in the first ring that reaches a
  // clickable, the one seen nearest to the press wins (two sockets side by side).
  constexpr int kRings = 3, kDirections = 8;
  const float reach = kFingerReach * engine::Screen::pointScale();
  for (int ring = 1; ring <= kRings; ++ring) {
    const float radius = reach * static_cast<float>(ring) / kRings;
    float nearest = 0;
    bool found = false;
    for (int d = 0; d < kDirections; ++d) {
      const float angle = 6.2831853f * static_cast<float>(d) / kDirections;
      const engine::Vec2 at{pixel.x + radius * std::cos(angle), pixel.y + radius * std::sin(angle)};
      engine::RaycastHit h;
      if (!engine::Physics::Raycast(camera.PixelToRay(at), &h)) continue;
      engine::GameObject* target = h.gameObject.get();
      if (!target || !target->GetComponent<IClickable>()) continue;
      const engine::Vec3 seen = camera.WorldToScreenPoint(target->transform()->position());
      const float dx = seen.x - pixel.x, dy = seen.y - pixel.y;
      const float distance = dx * dx + dy * dy;
      if (!found || distance < nearest) {
        nearest = distance;
        *hit = h;
        found = true;
      }
    }
    if (found) return true;
  }
  return false;
}

void GameController::AddConfetti(engine::Vec3 pos) {
  engine::GameObject* prefab = _confettiPrefab.get();
  if (!prefab) return;
  engine::GameObject* copy = engine::Instantiate(prefab, nullptr);
  if (!copy) return;
  copy->SetActive(true);
  copy->transform()->setLocalScale({2, 2, 2});
  copy->transform()->setPosition(pos);
  if (auto* effect = copy->GetComponent<engine::ParticleSystem>()) effect->Play();
  // The copy may be destroyed before the timer fires; the handle then gives null.
  engine::Ref<engine::GameObject> handle(copy);
  engine::Timer::DelayedCall(kConfettiLifetime, [handle] {
    if (engine::GameObject* go = handle.get()) engine::DestroyImmediate(go);
  });
}

}  // namespace quorl
