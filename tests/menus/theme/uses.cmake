# The tests step frames.
# The theme reaches the ropes' checkers through the links app/ fills in.
quorl_test_uses(engine/frame app)
