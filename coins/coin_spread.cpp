/*
 * Moves a coin between world positions in a task and, in LateUpdate, puts its picture at the
 * matching screen point. Both flights interpolate from a start position read once, then set the
 * exact target, raise _isDone and call onDone. They share one task handle, so a new flight
 * replaces the running one.
 */
#include "coins/coin_spread.h"

#include "engine/core/transform.h"
#include "engine/reflect/describe.h"
#include "engine/render/camera.h"
#include "persist/game_manager.h"

namespace quorl {

QUORL_DESCRIBE(CoinSpread) {
  t.Field("_rectTransform", &CoinSpread::_rectTransform);
  t.Field("_coinImage", &CoinSpread::_coinImage);
}

namespace {
// How far in front of the main camera a world point lies (0 without a camera).
float DepthOf(engine::Vec3 world) {
  engine::Camera* camera = engine::Camera::main();
  return camera ? camera->WorldToScreenPoint(world).z : 0.0f;
}
}  // namespace

void CoinSpread::LerpTo(engine::Vec3 tarPos, float timeMul, std::function<void()> onDone) {
  // The replaced flight is cut off at its wait, so its onDone is not called.
  StopTask(lerpCorou);
  lerpCorou = StartTask(LerpToIE(tarPos, timeMul, std::move(onDone)));
}

void CoinSpread::LerpToGoldIcon(engine::Ref<engine::RectTransform> goldIcon, float timeMul,
                                std::function<void()> onDone) {
  StopTask(lerpCorou);
  lerpCorou = StartTask(LerpToGoldIconIE(goldIcon, timeMul, std::move(onDone)));
}

engine::Vec3 CoinSpread::IconDestination(const engine::RectTransform& goldIcon, float depth) {
  const engine::Vec2 screen = goldIcon.screenPosition();
  engine::Camera* camera = engine::Camera::main();
  // Without a camera the pixel coordinates themselves serve as the world point.
  return camera ? camera->PixelToWorld({screen.x, screen.y, depth}) : engine::Vec3{screen.x, screen.y, depth};
}

engine::Task CoinSpread::LerpToIE(engine::Vec3 tarPos, float timeMul, std::function<void()> onDone) {
  _isDone = false;
  const engine::Vec3 cur = transform()->position();
  engine::MotionProgress progress(1.0f);
  progress.rate = timeMul;
  while (!progress.done()) {
    // Measured from the fixed start, so steps do not add up errors: from x 0 to 10, a progress of
    // 0.25 gives 2.5.
    transform()->setPosition(cur + (tarPos - cur) * progress.value());
    progress.advance();
    co_await GameManager::waitForEndOfFrame();
  }
  transform()->setPosition(tarPos);
  _isDone = true;
  if (onDone) onDone();
}

engine::Task CoinSpread::LerpToGoldIconIE(engine::Ref<engine::RectTransform> goldIcon, float timeMul,
                                          std::function<void()> onDone) {
  _isDone = false;
  const engine::Vec3 cur = transform()->position();
  // The coin keeps its distance from the camera: on screen it lands on the icon.
  const float depth = DepthOf(cur);
  engine::Vec3 destination = cur;
  engine::MotionProgress progress(1.0f);
  progress.rate = timeMul;
  while (!progress.done()) {
    // If the widget goes away in flight, the coin heads for its last known place. With no widget
    // from the start it stays where it is, yet still finishes and calls onDone.
    if (goldIcon) destination = IconDestination(*goldIcon, depth);
    transform()->setPosition(cur + (destination - cur) * progress.value());
    progress.advance();
    co_await GameManager::waitForEndOfFrame();
  }
  // The widget may have moved during the last wait, so the landing point is worked out once more.
  if (goldIcon) destination = IconDestination(*goldIcon, depth);
  transform()->setPosition(destination);
  _isDone = true;
  if (onDone) onDone();
}

void CoinSpread::LateUpdate() { ShowWherePositionIsSeen(); }

void CoinSpread::ShowWherePositionIsSeen() {
  engine::Camera* camera = engine::Camera::main();
  engine::RectTransform* rect = _rectTransform.get();
  if (!camera || !rect) return;
  const engine::Vec3 seen = camera->WorldToScreenPoint(transform()->position());
  // A point behind the camera would project to a mirrored place, so the picture then keeps its
  // last one.
  if (seen.z > 0) rect->SetScreenPosition({seen.x, seen.y});
}

}  // namespace quorl
