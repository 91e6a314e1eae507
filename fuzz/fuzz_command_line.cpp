// The command line: the input's NUL-separated words are the arguments; any of them is
// accepted, asks for the usage, or is refused with a message and exit code 2.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/app/app.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  quorl::fuzz::QuietWorld();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> words{"quorl"};
  std::string word;
  for (size_t i = 0; i < size && words.size() < 64; ++i) {
    if (data[i] == 0) {
      words.push_back(word);
      word.clear();
    } else {
      word += static_cast<char>(data[i]);
    }
  }
  if (!word.empty()) words.push_back(word);
  std::vector<const char*> argv;
  for (const std::string& w : words) argv.push_back(w.c_str());
  argv.push_back(nullptr);
  engine::AppOptions options;
  std::string message;
  const int code = engine::ParseCommandLine(static_cast<int>(words.size()), argv.data(), &options, &message);
  quorl::fuzz::Require(code == -1 || code == 0 || code == 2, "exit codes are run, done or bad command line");
  if (code == 2) quorl::fuzz::Require(!message.empty(), "a refused command line says why");
  if (code == -1) quorl::fuzz::Require(options.frames >= -1, "a frame count is a count");
  return 0;
}
