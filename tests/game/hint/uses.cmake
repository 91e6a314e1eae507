# The tests step frames.
# The whole game scene, wired as the binary wires it (app/).
quorl_test_uses(engine/frame app)
