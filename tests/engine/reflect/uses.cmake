# The engine fixture (tests/support/engine_test.h) steps frames and keeps the preference store
# in memory.
quorl_test_uses(engine/frame engine/io)
