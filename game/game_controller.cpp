#include "game/game_controller.h"

#include "engine/core/instantiate.h"
#include "engine/core/lifecycle.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/reflect/describe.h"
#include "engine/render/camera.h"
#include "engine/render/particle_system.h"
#include "engine/tasks/timer.h"
#include "game/board_links.h"
#include "game/clickable.h"

namespace quorl {

QUORL_DESCRIBE(GameController) {
  t.Field("isControllable", &GameController::isControllable);
  t.Field("_confettiPrefab", &GameController::_confettiPrefab);
}

void GameController::Update() {
  if (!isControllable || !engine::Input::PointerWentDown()) return;
  // A tap on a menu (or under one that slides) is the menu's, never the board's.
  if (const auto& menus = BoardLinks::Get().menusOwnScreen; menus && menus()) return;
  engine::Camera* camera = engine::Camera::main();
  if (!camera) return;
  _ray = camera->PixelToRay(engine::Input::pointerPosition());
  engine::RaycastHit hit;
  if (!engine::Physics::Raycast(_ray, &hit)) return;
  _hit = hit;
  engine::GameObject* target = hit.gameObject.get();
  if (!target) return;
  // The hit object itself only: a clickable parent does not take the tap.
  if (IClickable* clickable = target->GetComponent<IClickable>()) clickable->OnClicked();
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
  engine::Ref<engine::GameObject> handle(copy);
  engine::Timer::DelayedCall(kConfettiLifetime, [handle] {
    if (engine::GameObject* go = handle.get()) engine::DestroyImmediate(go);
  });
}

}  // namespace quorl
