// Record JSON: any text either is refused with a message or reads into the record; a
// record that was read writes JSON that reads back to the same record.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/reflect/describe.h"
#include "engine/reflect/reflect.h"
#include "fuzz_support.h"

namespace {

// A record nested in FuzzRecord both directly and as list elements, so one input can reach a list
// inside an element of another list.
struct FuzzLeaf {
  QUORL_RECORD(FuzzLeaf)
 public:
  float f = 0;
  int i = 0;
  std::vector<float> fs;
};
QUORL_DESCRIBE(FuzzLeaf) {
  t.Field("f", &FuzzLeaf::f);
  t.Field("i", &FuzzLeaf::i);
  t.Field("fs", &FuzzLeaf::fs);
}

enum class FuzzShape { Round, Square };

// Mixes integer widths and signs, floating point, an enum, engine math types, nested records and
// lists, so that one input can exercise many value kinds at once.
struct FuzzRecord {
  QUORL_RECORD(FuzzRecord)
 public:
  std::vector<FuzzLeaf> leaves;
  FuzzLeaf single;
  std::string name = "default";
  bool flag = false;
  int count = 42;
  int64_t big = 0;
  uint32_t unsignedValue = 0;
  uint8_t small = 0;
  double wide = 0;
  FuzzShape shape = FuzzShape::Round;
  engine::Vec3 position{};
  engine::Quat rotation{};
  engine::Color tint{1, 1, 1, 1};
  std::vector<int> ints;
  std::vector<std::string> names;
};
QUORL_DESCRIBE(FuzzRecord) {
  t.Field("leaves", &FuzzRecord::leaves);
  t.Field("single", &FuzzRecord::single);
  t.Field("name", &FuzzRecord::name);
  t.Field("flag", &FuzzRecord::flag);
  t.Field("count", &FuzzRecord::count);
  t.Field("big", &FuzzRecord::big);
  t.Field("unsignedValue", &FuzzRecord::unsignedValue);
  t.Field("small", &FuzzRecord::small);
  t.Field("wide", &FuzzRecord::wide);
  t.Field("shape", &FuzzRecord::shape);
  t.Field("position", &FuzzRecord::position);
  t.Field("rotation", &FuzzRecord::rotation);
  t.Field("tint", &FuzzRecord::tint);
  t.Field("ints", &FuzzRecord::ints);
  t.Field("names", &FuzzRecord::names);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  quorl::fuzz::QuietWorld();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzRecord record;
  // A refusal is a normal outcome and returns 0; only a missing message counts against it. The
  // record is not looked at after a failed read.
  if (const engine::Status read = engine::FromJson(quorl::fuzz::Text(data, size), record); !read) {
    quorl::fuzz::Require(!read.message().empty(), "a refused record says why");
    return 0;
  }
  const std::string written = engine::ToJson(record);
  // Starts from the defaults, not from a copy of the first record, so a value lost in reading
  // shows: if a count of 7 were skipped, this one would keep 42 and the texts would differ.
  FuzzRecord again;
  quorl::fuzz::Require(engine::FromJson(written, again).ok(), "a written record reads back");
  // Compares with the first written text, not the input, whose spacing or key order may differ.
  // Comparing text also needs no operator== on the records.
  quorl::fuzz::Require(engine::ToJson(again) == written, "a record read back writes the same text");
  return 0;
}
