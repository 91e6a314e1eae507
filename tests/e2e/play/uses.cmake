# The real binary, run on a data folder whose preference store the tests read
# (tests/support/quorl_run.h), and the level tool, whose hint the game's must match.
quorl_test_uses(engine/io)
quorl_test_runs(quorl levelgen)
