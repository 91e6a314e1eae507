// The level tool's three commands; each returns the program's exit code.
#pragma once

#include "tools/levelgen/options.h"

namespace quorl::levelgen {

int Solve(const Options& o);   // solve.cpp: the shortest solution from the start (or --from)
int Make(const Options& o);    // make.cpp: an authored tangle, kept only when its proof holds
int Verify(const Options& o);  // verify.cpp: every stored solution replayed, --full proven again

}  // namespace quorl::levelgen
