#include "game/quorl_game.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "check/rod_checker.h"
#include "engine/core/game_object.h"
#include "engine/core/scene_manager.h"
#include "engine/log/log.h"
#include "engine/reflect/describe.h"
#include "engine/time/time.h"
#include "engine/ui/animator.h"
#include "game/board.h"
#include "game/game_controller.h"
#include "game/game_sounds.h"
#include "game/plug_place.h"
#include "game/plug_places_manager.h"
#include "game/rod_plugger.h"
#include "game/rope.h"
#include "game/rope_manager.h"
#include "persist/kel_game_utilities.h"

namespace quorl {

QUORL_DESCRIBE(QuorlGame) {
  t.Field("woman", &QuorlGame::woman);
  t.Field("clipIndexForPlugs", &QuorlGame::clipIndexForPlugs);
  t.Field("clipIndexForPrefabs", &QuorlGame::clipIndexForPrefabs);
  t.Field("clipChangedForPlugs", &QuorlGame::clipChangedForPlugs);
  t.Field("clipChangedForPrefabs", &QuorlGame::clipChangedForPrefabs);
  t.Method("StartGame", &QuorlGame::StartGame);
  t.Method("EditorMode", &QuorlGame::EditorMode);
  t.Method("EditorModeExit", &QuorlGame::EditorModeExit);
  t.Method("LoadNextLevel", &QuorlGame::LoadNextLevel);
  t.Method("RestartLevel", &QuorlGame::RestartLevel);
  t.Method("Undo", &QuorlGame::Undo);
  t.Method("Hint", &QuorlGame::Hint);
  t.Method("ResetGame", &QuorlGame::ResetGame);
  t.Method("ResetOriginRopes", &QuorlGame::ResetOriginRopes);
}

RopeManager* QuorlGame::ropeManager() { return RopeManager::instance(); }
PlugPlacesManager* QuorlGame::plugPlacesManager() { return PlugPlacesManager::instance(); }
LevelLoader* QuorlGame::levelsManager() {
  const auto& find = BoardLinks::Get().levelLoader;
  return find ? find() : nullptr;
}
GameController* QuorlGame::gameController() { return GameController::instance(); }

const LevelModel* QuorlGame::curLevelModel() const {
  LevelLoader* lm = levelsManager();
  return lm ? lm->curLevelModel() : nullptr;
}

int QuorlGame::RopeCount() const {
  RopeManager* rm = ropeManager();
  return rm ? static_cast<int>(rm->ropes().size()) : 0;
}

void QuorlGame::Start() {
  if (LevelLoader* lm = levelsManager()) _noLevel = lm->LoadLevel(KelGameUtilities::LevelCurrent()) < 0;
  ClipSystemForPlugs();
  ClipSystemForPrefabs();
}

void QuorlGame::StartGame() {
  // An empty board is no game: the main menu says why and stays.
  if (_noLevel) {
    engine::Log::Warning("Play not started: no level could be loaded");
    return;
  }
  _isPlayable = true;
  if (GameController* gc = gameController()) gc->isControllable = true;
  SetCheckersOn();
  engine::Time::setTargetFrameRate(60);
}

void QuorlGame::SetCheckersOn() {
  if (RopeManager* rm = ropeManager())
    for (const auto& rope : rm->ropes())
      if (rope && rope->rodChecker) rope->rodChecker->isCheckFree(true);
}

void QuorlGame::EditorMode() {
  ForgetMoves();  // the author's board is not the player's
  _isPlayable = true;
  _isEditing = true;
  if (GameController* gc = gameController()) gc->isControllable = true;
}

void QuorlGame::EditorModeExit() {
  ForgetMoves();
  _isPlayable = false;
  _isEditing = false;
  if (GameController* gc = gameController()) gc->isControllable = false;
}

bool QuorlGame::isInPlay() const {
  const int ropes = RopeCount();
  // An empty board would fail the comparison, 0 < 0, so it is let through separately. With three
  // ropes this turns false as the third comes free, before the end menu opens.
  return _isPlayable && !_isEditing && (ropes == 0 || _totalFree < ropes);
}

void QuorlGame::ClearBoard() {
  StopTask(_corou);
  _activeRodPlugger = nullptr;
  ForgetMoves();
  ResetCount();
  _totalFree = 0;
  _totalFreeDone = 0;
  // The old ropes leave the board now; the roster destroys them with the next load.
  if (RopeManager* rm = ropeManager())
    for (const auto& rope : rm->ropes())
      if (rope) {
        // Its socket is empty and shown again, as after a free sequence.
        if (PlugPlace* socket = rope->curPlugPlace.get()) Board::Release(*socket);
        rope->OnNextLevel();
        rope->gameObject()->SetActive(false);
      }
}

void QuorlGame::RestartLevel() {
  engine::Log::Info("@LOG RestartLevel");
  ClearBoard();
  if (LevelLoader* lm = levelsManager()) lm->LoadLevel(KelGameUtilities::LevelCurrent());
  if (_isPlayable && !_isEditing) SetCheckersOn();
}

void QuorlGame::OnRodPluggerClicked(RodPlugger* rodPlugger) {
  if (!rodPlugger) return;
  engine::Log::Info("OnRodPluggerClicked: " + rodPlugger->gameObject()->name);
  Rope* rope = rodPlugger->rodHost.get();
  if (!rope) return;
  if (rope->curRodState == RopeState::unplugged) {
    if (_activeRodPlugger == rodPlugger) PutBack(rope);
    else Ignored();
    return;
  }
  if (!_activeRodPlugger && !rope->isFree) {
    // The board before the move, should this lift become one; only play's moves can be undone.
    _liftedFrom = isInPlay() ? std::optional<BoardSnapshot>(Board::Capture()) : std::nullopt;
    rope->SetUnPlugged();
    _activeRodPlugger = rodPlugger;
    GameSounds::Play(GameSound::Lift);
  } else {
    Ignored();
  }
}

void QuorlGame::Ignored() {
  // The rules do nothing here; the lifted plug says so, the board does not change.
  Rope* lifted = _activeRodPlugger ? _activeRodPlugger->rodHost.get() : nullptr;
  if (!lifted) return;
  lifted->Shake();
  GameSounds::Play(GameSound::Ignored);
}

void QuorlGame::OnPlugSlotClicked(PlugPlace* plugPlace) {
  RodPlugger* plugger = _activeRodPlugger.get();  // a destroyed plug reads as none
  if (!plugger || !plugPlace) return;
  Rope* rope = plugger->rodHost.get();
  if (!rope) {
    _activeRodPlugger = nullptr;
    _liftedFrom.reset();
    return;
  }
  if (rope->curPlugPlace == plugPlace) {
    PutBack(rope);
    return;
  }
  if (plugPlace->curRodPlugger) {  // occupied: the plug stays lifted
    Ignored();
    return;
  }
  if (!rope->isFree) {
    SwapPlugPlace(plugger, plugPlace);
    GameSounds::Play(GameSound::Seat);
  }
  _activeRodPlugger = nullptr;
  _liftedFrom.reset();
}

void QuorlGame::PutBack(Rope* rope) {
  if (!rope->isFree) {
    rope->SetPlugged();
    GameSounds::Play(GameSound::Seat);
  }
  _activeRodPlugger = nullptr;
  _liftedFrom.reset();
}

void QuorlGame::SwapPlugPlace(RodPlugger* ropePlugger, PlugPlace* plugPlace) {
  Rope* rope = ropePlugger->rodHost.get();
  if (_liftedFrom) _undoBoards.push_back(std::move(*_liftedFrom));
  _liftedFrom.reset();
  if (isInPlay()) ++_moves;
  ForgetHint();  // the board it was for is gone
  Board::Seat(*rope, *plugPlace);
  rope->SetPlugged();
}

bool QuorlGame::canUndo() const { return isInPlay() && (_activeRodPlugger || !_undoBoards.empty()); }

void QuorlGame::Undo() {
  // A board written under a running plug motion would be overtaken by it, and a rope being
  // reeled in is freed already; both last a moment, and the next tap works.
  if (!isInPlay() || AnyPlugMoving() || AnyRopeFreeing()) return;
  if (RodPlugger* lifted = _activeRodPlugger.get()) {
    if (Rope* rope = lifted->rodHost.get()) PutBack(rope);
    engine::Log::Info("@LOG Undo: " + std::to_string(undoCount()));
    return;
  }
  if (_undoBoards.empty()) return;
  const BoardSnapshot before = std::move(_undoBoards.back());
  _undoBoards.pop_back();
  std::string error;
  if (!Board::Apply(before, &error)) {
    engine::Log::Warning("Undo refused: " + error);
    ForgetMoves();
    return;
  }
  // The restored board is tested as a fresh one: no confirmation of the board it replaced
  // is still pending.
  if (RopeManager* rm = ropeManager())
    for (const auto& rope : rm->ropes())
      if (rope && !rope->isFree && rope->rodChecker) rope->rodChecker->RestartTest();
  _moves = std::max(0, _moves - 1);
  ForgetHint();
  engine::Log::Info("@LOG Undo: " + std::to_string(undoCount()));
  GameSounds::Play(GameSound::Seat);
}

void QuorlGame::ResetCount() {
  _moves = 0;
  _hintsUsed = 0;
}

void QuorlGame::Hint() {
  // A board captured under a running plug motion or a free is about to change anyway.
  if (!isInPlay() || AnyPlugMoving() || AnyRopeFreeing()) return;
  if (_hint || _hintSearch) return;  // the hint on show (or on its way) still holds: no second charge
  PlugPlacesManager* sockets = plugPlacesManager();
  if (!sockets) return;
  // A lift is no move yet: the hint is for the board the lifted plug left.
  const BraidState state = StateOf(_liftedFrom ? *_liftedFrom : Board::Capture());
  _hintSearch = StartHint(state, static_cast<int>(sockets->plugPlaces.size()));
  if (hintFirstSeconds > 0 && _hintSearch->Run(hintFirstSeconds) != BoardSearch::Status::Running) {
    ShowHint(*_hintSearch);
    _hintSearch.reset();
    return;
  }
  engine::Log::Info("Hint: a deep board, searching on");
  _hintTask = StartTask(SearchOnForHint());
}

engine::Task QuorlGame::SearchOnForHint() {
  // A task runs at once up to its first wait: the tap has had its share already.
  do co_await engine::NextFrame{};
  while (_hintSearch && _hintSearch->Run(kHintSliceSeconds) == BoardSearch::Status::Running);
  if (!_hintSearch) co_return;
  ShowHint(*_hintSearch);
  _hintSearch.reset();
}

void QuorlGame::ForgetHint() {
  _hint.reset();
  StopTask(_hintTask);
  _hintSearch.reset();
}

void QuorlGame::ShowHint(const BoardSearch& search) {
  BoardMove move;
  const HintOutcome outcome = HintOf(search, &move);
  char searched[96];
  std::snprintf(searched, sizeof searched, "%ld states in %.1f ms", search.figures().states,
                1000.0 * search.figures().seconds);
  if (outcome != HintOutcome::Move) {
    engine::Log::Warning(
        std::string("Hint: none, ") +
        (outcome == HintOutcome::Solved ? "the board is solved" : "no solution within the search's bounds") + " (" +
        searched + ")");
    return;
  }
  if (!ChargeForHint()) return;
  ++_hintsUsed;
  _hint = move;
  _hintAt = engine::Time::time();
  engine::Log::Info("@LOG Hint: " + std::to_string(move.rope) + ":" + std::to_string(move.socket));
  engine::Log::Info(std::string("Hint searched ") + searched);
}

bool QuorlGame::ChargeForHint() {
  std::string refusal;
  if (KelGameUtilities::PayForHint(&refusal)) return true;
  engine::Log::Warning("Hint: " + refusal);
  return false;
}

Rope* QuorlGame::hintedRope() const {
  RopeManager* rm = ropeManager();
  if (!_hint || !rm || _hint->rope < 0 || _hint->rope >= static_cast<int>(rm->ropes().size())) return nullptr;
  return rm->ropes()[static_cast<size_t>(_hint->rope)].get();
}

PlugPlace* QuorlGame::hintedSocket() const {
  PlugPlacesManager* pm = plugPlacesManager();
  if (!_hint || !pm || _hint->socket < 0 || _hint->socket >= static_cast<int>(pm->plugPlaces.size())) return nullptr;
  return pm->plugPlaces[static_cast<size_t>(_hint->socket)].get();
}

bool QuorlGame::hintSocketShown() const {
  if (!_hint) return false;
  const Rope* lifted = _activeRodPlugger ? _activeRodPlugger->rodHost.get() : nullptr;
  return (lifted && lifted == hintedRope()) || engine::Time::time() - _hintAt >= kHintSocketDelay;
}

void QuorlGame::ForgetMoves() {
  _undoBoards.clear();
  _liftedFrom.reset();
  ForgetHint();
}

bool QuorlGame::AnyPlugMoving() const {
  if (RopeManager* rm = ropeManager())
    for (const auto& rope : rm->ropes())
      if (rope && rope->gameObject()->activeInHierarchy() && rope->isPluggerBusy) return true;
  return false;
}

bool QuorlGame::AnyRopeFreeing() const {
  if (RopeManager* rm = ropeManager())
    for (const auto& rope : rm->ropes())
      if (rope && rope->gameObject()->activeInHierarchy() && rope->isFree) return true;
  return false;
}

void QuorlGame::IsFree(Rope* rod) {
  if (!rod) return;
  ForgetMoves();  // a freed rope stays freed: no undo reaches back past it
  ++_totalFree;
  const int total = RopeCount();
  engine::Log::Info("@LOG IsFree: " + std::to_string(_totalFree) + "/" + std::to_string(total));
  rod->SetFree([this] { ++_totalFreeDone; });
  GameSounds::Play(GameSound::Free);
  if (const auto& vibrate = BoardLinks::Get().vibrate) vibrate();  // follows the player's vibration switch
  if (_totalFree == total) {
    engine::Log::Info("s");
    StopTask(_corou);
    _corou = StartTask(ShowWellDone());
  }
}

engine::Task QuorlGame::ShowWellDone() {
  engine::Log::Info("@LOG LoadNextLevel");
  if (engine::GameObject* figure = woman.get())
    if (auto* animator = figure->GetComponent<engine::Animator>()) animator->SetInteger("state", 1);
  co_await engine::WaitWhile([this] { return _totalFreeDone < RopeCount(); });
  co_await engine::WaitSeconds(1.0f);
  GameSounds::Play(GameSound::Complete);
  if (const auto& open = BoardLinks::Get().openWellDone) open();
}

// Runs through 0 to 28 and wraps: 27 gives 28, while 28 or anything larger gives 0.
int QuorlGame::NextLevelNumber(int level) { return level > 27 ? 0 : level + 1; }

void QuorlGame::LoadNextLevel() { LoadLevelAt(NextLevelNumber(KelGameUtilities::LevelCurrent())); }

void QuorlGame::LoadLevelAt(int level) {
  engine::Log::Info("@LOG LoadNextLevel");
  // Also mid-level (a replay chosen from the pause menu): the board is left as a restart leaves it.
  ClearBoard();
  _isPlayable = false;
  KelGameUtilities::SetLevelCurrent(level);
  if (LevelLoader* lm = levelsManager()) _noLevel = lm->LoadLevel(KelGameUtilities::LevelCurrent()) < 0;
  ClipSystemForPlugs();
  ClipSystemForPrefabs();
  if (const auto& open = BoardLinks::Get().openMainMenu) open();
}

void QuorlGame::ResetGame() { engine::Scenes::LoadScene(0); }

void QuorlGame::ResetOriginRopes() {
  RopeManager* rm = ropeManager();
  PlugPlacesManager* pm = plugPlacesManager();
  if (!rm || !pm) return;
  const auto& ropes = rm->ropes();
  for (size_t i = 0; i < ropes.size(); ++i) {
    Rope* rope = ropes[i].get();
    // More ropes than sockets cannot be seated; the editor keeps within the sockets.
    if (!rope || i >= pm->plugPlaces.size() || !pm->plugPlaces[i]) continue;
    Board::Seat(*rope, *pm->plugPlaces[i]);
    rope->SetPlugged();
  }
  // A plug lifted before the re-seat is back in a socket now (or its rope has left the
  // board): keeping it as the lifted plug would make every later tap go wrong.
  if (RodPlugger* lifted = _activeRodPlugger.get()) {
    Rope* host = lifted->rodHost.get();
    const bool onBoard = host && std::find(ropes.begin(), ropes.end(), engine::Ref<Rope>(host)) != ropes.end();
    if (!onBoard || host->curRodState != RopeState::unplugged) _activeRodPlugger = nullptr;
  }
}

// Bands of five levels, repeating every 15: 0 to 4 give 0, 5 to 9 give 1, 10 to 14 give 2. Level
// 22 becomes 7 and gives 1.
int QuorlGame::ClipIndexForPlugs(int level) { return (level < 15 ? level : level % 15) / 5; }

int QuorlGame::ClipIndexForPrefabs(int level) {
  // Counts from the following level, so the bands change one level earlier than for the plugs:
  // level 4 becomes 5 and gives 1, level 14 becomes 15 and wraps to 0.
  const int64_t k = level != 0 ? static_cast<int64_t>(level) + 1 : 0;  // the last level number has a successor too
  return static_cast<int>((k < 15 ? k : k % 15) / 5);
}

void QuorlGame::ClipSystemForPlugs() {
  // Raised on each call, even if the index comes out the same as before.
  clipChangedForPlugs = true;
  clipIndexForPlugs = ClipIndexForPlugs(KelGameUtilities::LevelCurrent());
}

void QuorlGame::ClipSystemForPrefabs() {
  clipChangedForPrefabs = true;
  const int level = KelGameUtilities::LevelCurrent();
  engine::Log::Info(std::to_string(level));
  clipIndexForPrefabs = ClipIndexForPrefabs(level);
}

}  // namespace quorl
