# The tests step frames.
# The main menu reaches the levels through the links app/ fills in.
quorl_test_uses(engine/frame app)
