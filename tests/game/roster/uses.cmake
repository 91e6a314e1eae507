# The tests step frames.
# The board fixture (tests/game/board_fixture.h) wires the game as the binary does (app/: its
# setup and the links between the game's folders).
quorl_test_uses(engine/frame app)
