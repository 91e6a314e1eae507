// Record JSON: compact text in field order, floats in the shortest text that
// reads back to the same single-precision value, integers without a fraction,
// missing keys keep defaults, unknown keys are ignored, bad text is an error.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "engine/reflect/describe.h"
#include "engine/reflect/reflect.h"
#include "tests/support/status.h"

using namespace engine;

namespace {

// Runs ToJson, FromJson and ToJsonStrict over two small records: a leaf with two numbers and a
// float list, and an outer record that holds leaves singly and in a list beside text, integers of
// several widths, an enum and vector types. The descriptions tie each member to its JSON key, and
// their order is the order the writer follows. One helper builds a filled record that the round
// trip and the refused texts start from. Floats are mostly compared by their bits, and a failed
// read is judged by its message and by writing the record out again.
enum class RjShape { Round = 0, Square = 1, Star = 7 };

// Tests fill this by position, as in RjLeaf{9, 9, {9}}, so moving a member changes what those
// lists mean.
struct RjLeaf {
  QUORL_RECORD(RjLeaf)
 public:
  float f = 0;
  int i = 0;
  std::vector<float> fs;
};
// The order of these calls is the key order in the text and the index order in TypeInfo::fields:
// fields[0] is "f" and fields[2] is "fs". The tests check both.
QUORL_DESCRIBE(RjLeaf) {
  t.Field("f", &RjLeaf::f);
  t.Field("i", &RjLeaf::i);
  t.Field("fs", &RjLeaf::fs);
}

// Some defaults are not zero (the name, a count of 42, a white tint), so a test can tell a key
// that was missing from a field that was cleared.
struct RjRecord {
  QUORL_RECORD(RjRecord)
 public:
  std::vector<RjLeaf> leaves;
  RjLeaf single;
  std::string name = "default";
  bool flag = false;
  int count = 42;
  int64_t big = 0;
  uint32_t unsignedValue = 0;
  // Written as its number: the expected text has 0 for Round, and Sample's Star travels as 7.
  RjShape shape = RjShape::Round;
  Vec3 position{};
  // An untouched rotation is the identity: the expected text shows w as 1.0 and the rest as 0.0.
  Quat rotation{};
  Color tint{1, 1, 1, 1};
  std::vector<int> ints;
  std::vector<Vec3> points;
};
// Adding, renaming or moving a field here changes the whole-record text expected in
// WritesCompactTextInFieldOrder, which must then change with it.
QUORL_DESCRIBE(RjRecord) {
  t.Field("leaves", &RjRecord::leaves);
  t.Field("single", &RjRecord::single);
  t.Field("name", &RjRecord::name);
  t.Field("flag", &RjRecord::flag);
  t.Field("count", &RjRecord::count);
  t.Field("big", &RjRecord::big);
  t.Field("unsignedValue", &RjRecord::unsignedValue);
  t.Field("shape", &RjRecord::shape);
  t.Field("position", &RjRecord::position);
  t.Field("rotation", &RjRecord::rotation);
  t.Field("tint", &RjRecord::tint);
  t.Field("ints", &RjRecord::ints);
  t.Field("points", &RjRecord::points);
}

// Plain == takes -0.0f for 0.0f and never matches NaN with itself. The bit pattern tells the zeros
// apart: 0x80000000 against 0.
uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }

// Each value sits at an edge: the largest finite float, the smallest subnormal, negative zero, the
// largest int, a name with quotes and a two-byte UTF-8 letter. Keep such values when editing,
// since the round trip is only as strong as what is in here.
RjRecord Sample() {
  RjRecord r;
  r.leaves = {{0.1f, -3, {1e-7f, 3.4028235e38f, -0.0f}}, {1.0f, 0, {}}};
  r.single = {-2.5f, 2147483647, {std::numeric_limits<float>::denorm_min(), 16777216.0f, 0.3f}};
  r.name = "Quorl \"rope\" \xc3\xa9";
  r.flag = true;
  r.count = -7;
  // This is 2^53 + 1, which a double cannot hold. A reader or writer that went through double
  // would give back 9007199254740992.
  r.big = 9007199254740993LL;
  // Above 2147483647, so a path through a signed 32-bit integer would lose it.
  r.unsignedValue = 4000000000u;
  r.shape = RjShape::Star;
  r.position = {1.5f, -0.25f, 100.0f};
  r.rotation = {0, 0.70710677f, 0, 0.70710677f};
  r.tint = {0.2f, 0.4f, 0.6f, 1.0f};
  r.ints = {1, -2, 3};
  r.points = {{1, 2, 3}};
  return r;
}

TEST(RecordJson, WritesCompactTextInFieldOrder) {
  // 2.0f must keep its ".0" and -0.0f its sign. The last value, the smallest normal float, is
  // typed with nine digits but needs only eight: 1.1754944e-38.
  RjLeaf leaf{0.1f, 3, {1e-7f, 3.4028235e38f, -0.0f, 2.0f, 1.17549435e-38f}};
  EXPECT_EQ(ToJson(leaf), R"({"f":0.1,"i":3,"fs":[1e-07,3.4028235e+38,-0.0,2.0,1.1754944e-38]})");

  RjRecord r;
  r.leaves = {RjLeaf{}};
  r.count = 5;
  r.points = {{1, 2, 3}};
  // Fields still at their defaults are written too, and empty lists appear as [], so the text
  // always has every described key.
  EXPECT_EQ(ToJson(r), R"({"leaves":[{"f":0.0,"i":0,"fs":[]}],"single":{"f":0.0,"i":0,"fs":[]},"name":"default",)"
                       R"("flag":false,"count":5,"big":0,"unsignedValue":0,"shape":0,)"
                       R"("position":{"x":0.0,"y":0.0,"z":0.0},"rotation":{"x":0.0,"y":0.0,"z":0.0,"w":1.0},)"
                       R"("tint":{"r":1.0,"g":1.0,"b":1.0,"a":1.0},"ints":[],"points":[{"x":1.0,"y":2.0,"z":3.0}]})");
}

TEST(RecordJson, NestedRecordsAndListsReadBackBitIdentical) {
  const RjRecord in = Sample();
  const std::string text = ToJson(in);
  RjRecord out;
  out.leaves = {RjLeaf{9, 9, {9}}, RjLeaf{}, RjLeaf{}};  // a list is replaced, not merged
  std::string error;
  ASSERT_TRUE(engine::test::Ok(FromJson(text, out)));
  // Two leaves must stand where three were put in beforehand.
  ASSERT_EQ(out.leaves.size(), in.leaves.size());
  for (size_t k = 0; k < in.leaves.size(); ++k) {
    // Compared as bits because the sample holds -0.0f, which would pass for 0.0f under ==.
    EXPECT_EQ(Bits(out.leaves[k].f), Bits(in.leaves[k].f));
    EXPECT_EQ(out.leaves[k].i, in.leaves[k].i);
    ASSERT_EQ(out.leaves[k].fs.size(), in.leaves[k].fs.size());
    for (size_t j = 0; j < in.leaves[k].fs.size(); ++j) EXPECT_EQ(Bits(out.leaves[k].fs[j]), Bits(in.leaves[k].fs[j]));
  }
  ASSERT_EQ(out.single.fs.size(), 3u);
  for (size_t j = 0; j < 3; ++j) EXPECT_EQ(Bits(out.single.fs[j]), Bits(in.single.fs[j]));
  EXPECT_EQ(out.single.i, 2147483647);
  EXPECT_EQ(out.name, in.name);
  EXPECT_TRUE(out.flag);
  EXPECT_EQ(out.count, -7);
  EXPECT_EQ(out.big, in.big);
  EXPECT_EQ(out.unsignedValue, in.unsignedValue);
  EXPECT_EQ(out.shape, RjShape::Star);
  EXPECT_EQ(out.position, in.position);
  EXPECT_EQ(out.rotation, in.rotation);
  EXPECT_EQ(out.tint, in.tint);
  EXPECT_EQ(out.ints, in.ints);
  EXPECT_EQ(out.points, in.points);
  EXPECT_EQ(ToJson(out), text);  // a second trip changes nothing
}

// Significant digits of a printed number ("1.25e-07" has 3).
int SignificantDigits(const std::string& text) {
  // Cutting the exponent off first keeps its digits out of the count. The sign and the point drop
  // out in the loop, then zeros at both ends are ignored: "100.0" gives "1000" and counts 1,
  // "0.70710677" counts 8.
  std::string mantissa = text.substr(0, text.find_first_of("eE"));
  std::string digits;
  for (char c : mantissa)
    if (c >= '0' && c <= '9') digits += c;
  size_t first = digits.find_first_not_of('0');
  // Zero has no digit other than 0. Answering 1 makes the caller skip its search for a shorter
  // text.
  if (first == std::string::npos) return 1;
  size_t last = digits.find_last_not_of('0');
  return static_cast<int>(last - first + 1);
}

TEST(RecordJson, EveryFloatPrintsShortestAndReadsBackToTheSameBits) {
  // A spread of finite floats over the whole range, both signs, subnormals included.
  std::vector<float> values = {0.1f, 1e-7f, 3.4028235e38f, -0.0f, 0.0f, 1.0f / 3.0f, 123456.789f, 0.70710677f};
  // 0x7f800000 is the bit pattern of infinity, so every pattern below it is a finite positive
  // float, and 1 is the smallest subnormal. The step gives 3186 patterns, each added with both
  // signs. The last sum stays far below 2^32, so the counter cannot wrap round and loop for ever.
  for (uint32_t bits = 1; bits < 0x7f800000u; bits += 0x000a3f1bu) {
    values.push_back(std::bit_cast<float>(bits));
    values.push_back(-std::bit_cast<float>(bits));
  }
  for (float v : values) {
    RjLeaf in{v, 0, {}};
    std::string text = ToJson(in);
    // The number is what lies between the first colon and the first comma. This works only because
    // "f" is the leaf's first field.
    const size_t start = text.find(':') + 1;
    const std::string number = text.substr(start, text.find(',') - start);
    RjLeaf out;
    ASSERT_TRUE(engine::test::Ok(FromJson(text, out))) << text;
    ASSERT_EQ(Bits(out.f), Bits(v)) << number;
    // Shortest: one digit fewer no longer reads back to the same float.
    const int digits = SignificantDigits(number);
    // Nine significant digits are enough to tell any two single-precision floats apart, so the
    // shortest text never needs more.
    EXPECT_LE(digits, 9) << number;
    // A one-digit number has nothing shorter to try: %g treats a precision of 0 as 1 and would
    // print the same digit again, failing the check below.
    if (digits > 1) {
      char shorter[400];
      // %g rounds to the nearest text of that length, so if this one misses the float, no nearer
      // text with as few digits exists.
      std::snprintf(shorter, sizeof shorter, "%.*g", digits - 1, static_cast<double>(v));
      EXPECT_NE(Bits(std::strtof(shorter, nullptr)), Bits(v)) << number << " could be " << shorter;
    }
  }
}

TEST(RecordJson, IntegersAreWrittenWithoutAFraction) {
  RjRecord r;
  r.count = 2000000000;
  // The negative of 2^53 + 1 shows that large integers are not written by way of a double.
  r.big = -9007199254740993LL;
  r.ints = {0, -1, 2147483647};
  std::string text = ToJson(r);
  EXPECT_NE(text.find(R"("count":2000000000,)"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("big":-9007199254740993,)"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("ints":[0,-1,2147483647])"), std::string::npos) << text;
}

TEST(RecordJson, MissingKeysKeepDefaultsAndUnknownKeysAreIgnored) {
  RjRecord r;
  std::string error;
  // Unknown keys are skipped with all they contain, at the top and inside "single". A nested
  // object changes just the members it names, so "position" with only y leaves x and z at 0.
  ASSERT_TRUE(engine::test::Ok(FromJson(R"({"count":3,"extra":{"deep":[1,2,{"x":null}]},"single":{"i":9,"what":true},)"
                                        R"("position":{"y":2}})",
                                        r)));
  EXPECT_EQ(r.count, 3);
  EXPECT_EQ(r.single.i, 9);
  EXPECT_EQ(r.single.f, 0.0f);
  EXPECT_EQ(r.name, "default");
  EXPECT_EQ(r.tint, (Color{1, 1, 1, 1}));
  EXPECT_EQ(r.position, (Vec3{0, 2, 0}));
  EXPECT_TRUE(r.leaves.empty());

  RjRecord empty;
  ASSERT_TRUE(engine::test::Ok(FromJson("{}", empty)));
  EXPECT_EQ(empty.count, 42);
}

TEST(RecordJson, WholeNumberTextReadsIntoAnIntegerField) {
  RjRecord r;
  std::string error;
  // 3.0 has no fractional part and fits an int field, while 3.5 is refused in the table of bad
  // texts below. The other way round, the integer text 2 reads into a float.
  ASSERT_TRUE(engine::test::Ok(FromJson(R"({"count":3.0,"leaves":[{"f":2}]})", r)));
  EXPECT_EQ(r.count, 3);
  ASSERT_EQ(r.leaves.size(), 1u);
  EXPECT_EQ(r.leaves[0].f, 2.0f);
}

TEST(RecordJson, BadTextGivesAnErrorAndLeavesTheRecordAsItWas) {
  struct Case {
    const char* text;
    const char* errorPart;
  };
  // Messages give the path from the outside in, with list positions counted from 0, so [1] is the
  // second leaf. Ranges follow the field's type: -2147483649 is one below the smallest int, and
  // 2^64 - 1 does not fit the signed "big". Several cases put a good value before the bad one,
  // which would show up if the reader wrote straight into the record.
  const Case cases[] = {
      {"", "not valid JSON"},
      {R"({"count":3)", "not valid JSON"},
      {R"({"count":3,})", "not valid JSON"},
      {"[1,2]", "expected an object"},
      {R"({"count":"three"})", "field 'count'"},
      {R"({"count":3.5})", "field 'count'"},
      {R"({"count":1e20})", "field 'count'"},
      {R"({"count":5000000000})", "field 'count': integer 5000000000 out of range"},
      {R"({"count":-2147483649})", "field 'count': integer -2147483649 out of range"},
      {R"({"unsignedValue":-1})", "field 'unsignedValue': integer -1 out of range"},
      {R"({"big":18446744073709551615})", "field 'big': integer 18446744073709551615 out of range"},
      {R"({"name":5})", "field 'name'"},
      {R"({"flag":"yes"})", "field 'flag'"},
      {R"({"leaves":{}})", "field 'leaves'"},
      {R"({"leaves":[{"f":1},{"f":"x"}]})", "field 'leaves': [1]: field 'f'"},
      {R"({"position":[1,2]})", "field 'position'"},
      {R"({"single":{"fs":[1,null]}})", "field 'single': field 'fs': [1]"},
      {R"({"name":"new","count":"x"})", "field 'count'"},
      {R"({"single":{"f":5,"i":"x"}})", "field 'single': field 'i'"},
      {R"({"position":{"x":5,"y":"bad"}})", "field 'position'"},
      {R"({"single":{"f":"Inf"}})", "field 'single': field 'f'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A filled record is used because a reader that reset fields to their defaults on failure
    // would go unnoticed on an empty one.
    RjRecord r = Sample();
    const std::string before = ToJson(r);
    std::string error;
    error = FromJson(c.text, r).message();
    EXPECT_FALSE(error.empty());
    EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
    // Comparing the written text covers all described fields at once, nested ones included.
    EXPECT_EQ(ToJson(r), before);
  }
}

// Nesting is bounded before the JSON library sees the text: it recurses per level.
TEST(RecordJson, TextNestedBeyondTheLimitIsRefusedAtAnyDepth) {
  // One level past the limit tests the boundary; the far larger depths would exhaust the stack if
  // anything recursed once per level.
  for (int depth : {kMaxJsonDepth + 1, 5000, 1000000}) {
    SCOPED_TRACE(depth);
    for (const auto& [open, close] : {std::pair{'[', ']'}, std::pair{'{', '}'}}) {
      std::string text = "{\"leaves\":";
      // An object level needs a key before its value, so each one adds {"a": where a list level
      // adds just a bracket. Both kinds must count towards the depth.
      for (int i = 0; i < depth; ++i) text += open == '{' ? "{\"a\":" : "[";
      text += "1";
      for (int i = 0; i < depth; ++i) text += close;
      text += "}";
      RjRecord r;
      std::string error;
      error = FromJson(text, r).message();
      EXPECT_FALSE(error.empty());
      EXPECT_NE(error.find("nested deeper than"), std::string::npos) << error;
    }
  }
  // Brackets inside texts are not nesting; the limit itself still parses.
  RjRecord r;
  std::string error;
  // The text ends in an escaped quote before the real one. A depth count that took the escaped
  // quote for the end of the string would lose track of what is inside it.
  EXPECT_TRUE(engine::test::Ok(FromJson("{\"name\":\"" + std::string(1000, '[') + "\\\"\"}", r)));
  EXPECT_EQ(r.name, std::string(1000, '[') + "\"");
  // The outer object is itself one level, so kMaxJsonDepth - 1 lists inside it reach the limit
  // exactly.
  std::string atLimit = "{\"extra\":" + std::string(kMaxJsonDepth - 1, '[') + std::string(kMaxJsonDepth - 1, ']') + "}";
  EXPECT_TRUE(engine::test::Ok(FromJson(atLimit, r)));
}

TEST(RecordJson, NonFiniteFloatsAndBrokenTextStillWriteJsonThatReadsBack) {
  RjRecord r;
  // JSON has no number for NaN or the infinities, so the writer puts them down as texts and the
  // reader turns those back into floats.
  r.single.f = std::numeric_limits<float>::quiet_NaN();
  r.single.fs = {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
  // The byte FF never occurs in UTF-8, and C3 opens a two-byte sequence that is cut off here. Each
  // is replaced on its own, so the name reads back as "a" and two U+FFFD.
  r.name = "a\xff\xc3";
  const std::string text = ToJson(r);
  EXPECT_NE(text.find(R"("f":"NaN")"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("fs":["Infinity","-Infinity"])"), std::string::npos) << text;
  RjRecord back;
  std::string error;
  ASSERT_TRUE(engine::test::Ok(FromJson(text, back)));
  EXPECT_TRUE(std::isnan(back.single.f));
  EXPECT_EQ(back.single.fs, r.single.fs);
  EXPECT_EQ(back.name, "a\xef\xbf\xbd\xef\xbf\xbd") << "each broken byte became U+FFFD";

  std::string strict = "untouched";
  // ToJsonStrict refuses the broken name that ToJson repairs.
  error = ToJsonStrict(r).message();
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(strict, "untouched");
  EXPECT_NE(error.find("not UTF-8"), std::string::npos) << error;
  r.name = "fine";
  // The record still holds NaN and the infinities, so strictness concerns the text's encoding and
  // not these floats. With a good name both writers agree.
  EXPECT_TRUE(engine::test::Ok(engine::test::Into(ToJsonStrict(r), &strict)));
  EXPECT_EQ(strict, ToJson(r));
}

// Vectors, quaternions, colours and lists of them read the writer's texts for values JSON
// numbers cannot hold, in objects and in the array form scene data may use.
TEST(RecordJson, NonFiniteValuesReadBackInEveryShapeOfFloats) {
  const float inf = std::numeric_limits<float>::infinity();
  // NaN is unequal even to itself, so it needs its own test; for the infinities == also checks the
  // sign.
  const auto same = [](float a, float b) { return std::isnan(a) ? std::isnan(b) : a == b; };
  for (const float odd : {std::numeric_limits<float>::quiet_NaN(), inf, -inf}) {
    SCOPED_TRACE(odd);
    RjRecord r;
    r.position = {odd, 1, 2};
    // The w of 1 must come back as it was written, so a reader that normalised the quaternion
    // would fail here.
    r.rotation = {0, odd, 0, 1};
    r.tint = {1, 1, odd, odd};
    r.points = {{odd, odd, odd}, {3, 4, 5}};
    const std::string text = ToJson(r);
    RjRecord back;
    const Status read = FromJson(text, back);
    ASSERT_TRUE(read) << read.message() << "\n" << text;
    EXPECT_TRUE(same(back.position.x, odd) && back.position.y == 1 && back.position.z == 2) << text;
    EXPECT_TRUE(same(back.rotation.y, odd) && back.rotation.w == 1);
    EXPECT_TRUE(same(back.tint.b, odd) && same(back.tint.a, odd));
    ASSERT_EQ(back.points.size(), 2u);
    EXPECT_TRUE(same(back.points[0].x, odd) && same(back.points[0].y, odd) && same(back.points[0].z, odd));
    EXPECT_EQ(ToJson(back), text) << "and writes the same text again";
  }
  RjRecord fromArray;
  // In the array form the position gives the member: x, y, then z.
  const Status read = FromJson(R"({"position":["NaN","Infinity","-Infinity"]})", fromArray);
  ASSERT_TRUE(read) << read.message();
  EXPECT_TRUE(std::isnan(fromArray.position.x));
  EXPECT_EQ(fromArray.position.y, inf);
  EXPECT_EQ(fromArray.position.z, -inf);
  // Only the writer's own spellings count as floats: "nan" in small letters, a quoted "1" and null
  // are each refused.
  for (const char* bad : {R"({"position":{"x":"nan"}})", R"({"position":["1",2,3]})", R"({"tint":{"r":null}})"})
    EXPECT_FALSE(FromJson(bad, fromArray)) << bad;
}

TEST(RecordJson, DescriptionListsFieldsInOrderOnce) {
  const TypeInfo& type = RjLeaf::StaticType();
  ASSERT_EQ(type.fields.size(), 3u);
  EXPECT_EQ(type.fields[0].name, "f");
  EXPECT_EQ(type.fields[2].name, "fs");
  // FindField hands back the address of the entry inside fields, or null for an unknown name. The
  // lookup by type name and a second StaticType call must likewise reach this one object.
  EXPECT_EQ(type.FindField("i"), &type.fields[1]);
  EXPECT_EQ(type.FindField("nope"), nullptr);
  EXPECT_EQ(Types::Find("RjLeaf"), &type);
  EXPECT_EQ(&RjLeaf::StaticType(), &type);
}

}  // namespace
