// Turns a fresh press into a click: a ray from the main camera through the pressed
// point, and the IClickable on the object it hits. A finger is wider than a socket drawn on
// a small phone: a press that hits nothing takes the clickable nearest to it within
// kFingerReach points (a 44-point target), looking outwards. Also spawns the confetti bursts.
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/physics/physics3d.h"

namespace engine {
class Camera;
}
#include "persist/singleton.h"

namespace quorl {

class GameController : public TaviSingleton<GameController> {
  QUORL_COMPONENT(GameController, TaviSingleton<GameController>)
 public:
  bool isControllable = false;
  engine::Ref<engine::GameObject> _confettiPrefab;

  // One burst at pos, removed 4.5 s of real time later.
  void AddConfetti(engine::Vec3 pos);

  const engine::Ray& lastRay() const { return _ray; }
  const engine::RaycastHit& lastHit() const { return _hit; }

  static constexpr float kConfettiLifetime = 4.5f;
  static constexpr float kFingerReach = 22.0f;  // points (CSS pixels in the browser) from the press

 protected:
  void Update() override;

 private:
  // The hit of the ray through `pixel`, else the nearest clickable within reach.
  bool Pick(const engine::Camera& camera, engine::Vec2 pixel, engine::RaycastHit* hit);

  engine::Ray _ray;
  engine::RaycastHit _hit;
};

}  // namespace quorl
