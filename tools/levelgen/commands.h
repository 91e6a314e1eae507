// The level tool's commands; each returns the program's exit code.
#pragma once

#include "tools/levelgen/options.h"

namespace quorl::levelgen {

int Solve(const Options& o);   // solve.cpp: the shortest solution from the start (or --from)
int Make(const Options& o);    // make.cpp: an authored tangle, kept only when its proof holds
int Verify(const Options& o);  // verify.cpp: every stored solution replayed, --full proven again
int States(const Options& o);  // states.cpp: random play checks that equal keys behave alike
int Hint(const Options& o);    // solve.cpp: the first move of a shortest solution from --from

}  // namespace quorl::levelgen
