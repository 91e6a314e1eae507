# The real binary, run on a data folder whose preference store the tests read
# (tests/support/quorl_run.h); par is read from the shipped solution scripts as the game does.
quorl_test_uses(engine/io persist)
quorl_test_runs(quorl)
