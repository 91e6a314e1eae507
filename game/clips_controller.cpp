/*
 * Keeps one decoration alternative active in every listed group, for plugs and for rope templates
 * alike. Start looks up the game on the object named "Quorl" and applies both current indices.
 * After that Update polls two changed flags on the game, reapplies the matching list and clears
 * the flag, so a change made between frames shows at the next Update. Without a game nothing is
 * switched.
 */
#include "game/clips_controller.h"

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/reflect/describe.h"
#include "game/quorl_game.h"

namespace quorl {

QUORL_DESCRIBE(ClipsController) {
  t.Field("clips", &ClipsController::clips);
  t.Field("prefabClips", &ClipsController::prefabClips);
}

void ClipsController::Start() {
  if (engine::GameObject* go = engine::GameObject::Find("Quorl")) quorlGame = go->GetComponent<QuorlGame>();
  OpeningNewClipForPlugs();
  OpeningNewClipForPrefabs();
}

void ClipsController::Update() {
  QuorlGame* game = quorlGame.get();
  if (!game) return;
  if (game->clipChangedForPlugs) {
    OpeningNewClipForPlugs();
    game->clipChangedForPlugs = false;
  }
  if (game->clipChangedForPrefabs) {
    OpeningNewClipForPrefabs();
    game->clipChangedForPrefabs = false;
  }
}

void ClipsController::ShowAlternative(engine::Transform* group, int index) {
  if (!group) return;
  for (int i = 0; i < group->childCount(); ++i) group->GetChild(i)->gameObject()->SetActive(false);
  // An index outside the group shows nothing rather than failing.
  if (index >= 0 && index < group->childCount()) group->GetChild(index)->gameObject()->SetActive(true);
}

// Child indices count from 0, so both levels need at least two children. For an entry with
// children A and B, where B holds C and D, the result is D. A null result makes ShowAlternative do
// nothing.
engine::Transform* ClipsController::PrefabAlternatives(engine::GameObject* entry) {
  if (!entry || entry->transform()->childCount() < 2) return nullptr;
  engine::Transform* first = entry->transform()->GetChild(1);
  return first->childCount() < 2 ? nullptr : first->GetChild(1);
}

void ClipsController::OpeningNewClipForPlugs() {
  if (!quorlGame) return;
  for (const auto& group : clips)
    if (group) ShowAlternative(group->transform(), quorlGame->clipIndexForPlugs);
}

void ClipsController::OpeningNewClipForPrefabs() {
  if (!quorlGame) return;
  for (const auto& entry : prefabClips)
    ShowAlternative(PrefabAlternatives(entry.get()), quorlGame->clipIndexForPrefabs);
}

}  // namespace quorl
