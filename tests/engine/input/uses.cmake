# The engine fixture (tests/support/engine_test.h) steps frames and keeps the preference store
# in memory; the tests describe components.
quorl_test_uses(engine/frame engine/reflect engine/io)
