# The real binary, run on a data folder whose preference store the tests read
# (tests/support/quorl_run.h).
# The level it saves is loaded back into the whole game scene, wired as the binary wires it (app/).
quorl_test_uses(engine/io app engine/app)
quorl_test_runs(quorl)
