// A level and its solution are one thing to the tool: a proven make replaces both or neither.
// The new pair is first written whole into a journal beside the level text (".LevelN.json.pair",
// a dot file the resource index passes over); once the journal stands, the level text and then
// the script are replaced from it and the journal goes. A run stopped anywhere leaves the old
// pair (no journal yet) or a journal, which the next run of the tool on the same folders plays
// to the end (FinishPairs) before it does anything else.
#pragma once

#include <string>
#include <vector>

#include "engine/core/type_info.h"
#include "tools/levelgen/options.h"

namespace quorl::levelgen {

// What a journal holds: the new texts, whole.
struct MadePair {
  QUORL_RECORD(MadePair)
 public:
  int level = -1;
  std::string levelText;
  std::string solution;
};

std::string JournalPath(const Options& o, int level);

// Replaces level `pair.level`'s text and solution script in o's folders; false with *error when a
// file cannot be written (what was replaced then is finished by the next run from the journal, or
// nothing was).
bool ReplacePair(const Options& o, const MadePair& pair, std::string* error);

// Finishes every pair a stopped make left in o's folders, and puts back a level an earlier make
// kept aside as "LevelN.json.before-make" (that make never finished: the text beside it is
// unproven). Says what it did in *done, one line each; false with *error when it cannot.
bool FinishPairs(const Options& o, std::vector<std::string>* done, std::string* error);

}  // namespace quorl::levelgen
