/*
 * Replaces a level's text and its solution script as one change, with a journal on disk as the
 * record of a change under way. ReplacePair stores both new texts in the journal, then Finish puts
 * them in place and removes it. Until the journal is written the old pair stands; from then on the
 * change can be completed from the journal alone. FinishPairs does that for journals a stopped
 * make left in the level folder, so it must run before the levels are read, as main does.
 */
#include "tools/levelgen/pair.h"

#include <cstdio>
#include <filesystem>
#include <regex>

#include "engine/io/fault_points.h"
#include "engine/io/files.h"
#include "engine/reflect/describe.h"
#include "tools/levelgen/state.h"

namespace quorl::levelgen {

// These keys are the journal's form on disk: a journal left by an earlier run is read back through
// them.
QUORL_DESCRIBE(MadePair) {
  t.Field("level", &MadePair::level);
  t.Field("levelText", &MadePair::levelText);
  t.Field("solution", &MadePair::solution);
}

namespace {

namespace fs = std::filesystem;

// The journal's texts into their places, the level first; then the journal goes. Each replace is
// whole or not at all, so running this again after a stop anywhere in it ends the same.
bool Finish(const Options& o, const MadePair& pair, std::string* error) {
  // Each step runs only if the one before it succeeded, so the journal is removed only with both
  // texts in place; after a failure it stays for the next FinishPairs.
  engine::Status r = engine::Files::ReplaceAtomically(LevelPath(o, pair.level), pair.levelText);
  if (r) r = engine::Files::CreateDirectories(SolutionsDir(o));
  if (r) r = engine::Files::ReplaceAtomically(ScriptPath(o, pair.level), pair.solution);
  if (r) r = engine::Files::Delete(JournalPath(o, pair.level));
  engine::FaultPoints::Reached();  // the journal's removal is a step of its own
  if (!r) *error = r.message();
  return r.ok();
}

}  // namespace

// kJournal in FinishPairs has to match this name, .Level7.json.pair for level 7, or a stopped make
// would go unnoticed.
std::string JournalPath(const Options& o, int level) {
  return LevelsDir(o) + "/.Level" + std::to_string(level) + ".json.pair";
}

bool ReplacePair(const Options& o, const MadePair& pair, std::string* error) {
  // Converted before the disk is touched: a pair that cannot be turned into JSON changes nothing.
  engine::Result<std::string> text = engine::ToJsonStrict(pair);
  if (!text) {
    *error = text.message();
    return false;
  }
  // The solutions' folder first: a make that cannot place its script writes nothing at all.
  engine::Status r = engine::Files::CreateDirectories(SolutionsDir(o));
  if (r) r = engine::Files::ReplaceAtomically(JournalPath(o, pair.level), *text);
  if (!r) {
    *error = r.message();
    return false;
  }
  return Finish(o, pair, error);
}

bool FinishPairs(const Options& o, std::vector<std::string>* done, std::string* error) {
  static const std::regex kJournal(R"(\.Level([0-9]+)\.json\.pair)");
  static const std::regex kKeptAside(R"(Level([0-9]+)\.json\.before-make)");
  // Gathered first because the second loop renames and deletes files in the very folder being
  // listed.
  std::vector<std::pair<int, bool>> found;  // level, whether a journal (else a level kept aside)
  std::error_code ec;
  for (fs::directory_iterator it(LevelsDir(o), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::smatch m;
    int level = -1;
    const bool journal = std::regex_match(name, m, kJournal);
    if ((journal || std::regex_match(name, m, kKeptAside)) && ParseInt(m[1].str(), 0, 1000000, &level))
      found.emplace_back(level, journal);
  }
  for (const auto& [level, journal] : found) {
    const std::string levelName = "level " + std::to_string(level);
    if (!journal) {
      const std::string kept = LevelPath(o, level) + ".before-make";
      fs::rename(kept, LevelPath(o, level), ec);
      if (ec) {
        *error = levelName + ": cannot put back " + kept + ": " + ec.message();
        return false;
      }
      done->push_back(levelName + ": the text an earlier make kept aside as " + kept +
                      " is back (that make never finished)");
      continue;
    }
    const std::string path = JournalPath(o, level);
    engine::Result<std::string> text = engine::Files::ReadText(path);
    MadePair pair;
    std::string why = text.message();
    if (text) {
      // Finish takes its paths from the level inside the journal, so a file named for level 7 that
      // holds level 9 would overwrite level 9; hence the comparison that follows.
      if (engine::Status read = engine::FromJson(*text, pair); !read)
        why = "not a journal of a made level: " + read.message();
      else if (pair.level != level) why = "it names level " + std::to_string(pair.level);
    }
    // An empty reason means the journal can be played. Otherwise the work stops here with the
    // journal left on disk, and levels handled before it stay finished.
    if (!why.empty()) {
      *error = levelName + ": the journal " + path + " cannot be played (" + why +
               "); the level and its solution are as it left them";
      return false;
    }
    if (!Finish(o, pair, &why)) {
      *error = levelName + ": a stopped make's new level and solution cannot be written: " + why;
      return false;
    }
    done->push_back(levelName + ": the new level and solution a stopped make had proven are in place");
  }
  return true;
}

}  // namespace quorl::levelgen
