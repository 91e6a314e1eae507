# The level tool, run as a program.
quorl_test_runs(levelgen)
