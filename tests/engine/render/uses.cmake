# The engine fixture (tests/support/engine_test.h) steps frames and keeps the preference store
# in memory; the tests describe components.
# The camera's rays are cast against the physics' colliders (camera_test.cpp).
quorl_test_uses(engine/frame engine/reflect engine/io engine/physics)
