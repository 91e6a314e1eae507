# The tests step frames.
# The whole game scene, wired as the binary wires it (app/).
# The editor runs inside the app's loop.
quorl_test_uses(engine/frame app engine/app)
