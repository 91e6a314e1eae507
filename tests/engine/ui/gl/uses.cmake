# The engine fixture (tests/support/engine_test.h) steps frames and keeps the preference store
# in memory; the tests describe components.
# These draw into a real window (GlfwWindow).
quorl_test_uses(engine/frame engine/reflect engine/io engine/app)
