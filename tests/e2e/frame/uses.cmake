# The real binary, with the allocation counter preloaded into it (tests/support/quorl_run.h).
quorl_test_uses(engine/io)
quorl_test_runs(quorl quorl_allocation_counter)
