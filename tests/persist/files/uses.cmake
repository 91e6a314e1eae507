# The tests step frames.
quorl_test_uses(engine/frame)
