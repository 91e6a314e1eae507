# The level tool, run as a program, and the game, run on the scripts it writes
# (tests/support/quorl_run.h) with a level stored in its preference store.
quorl_test_uses(engine/io)
quorl_test_runs(levelgen quorl)
