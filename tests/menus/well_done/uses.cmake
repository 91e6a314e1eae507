# The tests step frames.
# Well done reads the coin figures through the links app/ fills in.
quorl_test_uses(engine/frame app)
