// The quick JSON reader against the JSON library's parser: whatever it takes, the library
// takes too and builds the very same value (types, key order, float bits); what it turns
// down still reaches the library through ParseJson, with the library's verdict.
#include "engine/reflect/json_reader.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/reflect/describe.h"
#include "tests/support/status.h"

using namespace engine;

namespace {

// Equal down to the value types and the float bits (Json's == takes 1 for 1u and 1.0f).
::testing::AssertionResult Same(const Json& a, const Json& b, const std::string& at = "$") {
  if (a.type() != b.type())
    return ::testing::AssertionFailure() << at << ": " << a.type_name() << " against " << b.type_name();
  switch (a.type()) {
    case Json::value_t::object: {
      if (a.size() != b.size())
        return ::testing::AssertionFailure() << at << ": " << a.size() << " keys against " << b.size();
      auto ib = b.begin();
      for (auto ia = a.begin(); ia != a.end(); ++ia, ++ib) {
        if (ia.key() != ib.key())
          return ::testing::AssertionFailure() << at << ": key " << ia.key() << " against " << ib.key();
        if (auto r = Same(ia.value(), ib.value(), at + "." + ia.key()); !r) return r;
      }
      return ::testing::AssertionSuccess();
    }
    case Json::value_t::array:
      if (a.size() != b.size())
        return ::testing::AssertionFailure() << at << ": " << a.size() << " items against " << b.size();
      for (size_t i = 0; i < a.size(); ++i)
        if (auto r = Same(a[i], b[i], at + "[" + std::to_string(i) + "]"); !r) return r;
      return ::testing::AssertionSuccess();
    case Json::value_t::number_float:
      if (std::bit_cast<uint32_t>(a.get<float>()) == std::bit_cast<uint32_t>(b.get<float>()))
        return ::testing::AssertionSuccess();
      return ::testing::AssertionFailure() << at << ": " << a.get<float>() << " against " << b.get<float>();
    default:
      if (a == b) return ::testing::AssertionSuccess();
      return ::testing::AssertionFailure() << at << ": " << a.dump() << " against " << b.dump();
  }
}

// The reader's promise on one text; `quick` says whether it must take the text itself.
void Check(const std::string& text, bool quick) {
  SCOPED_TRACE(text.size() < 200 ? text : text.substr(0, 200) + "...");
  Json mine;
  const bool took = ReadJsonQuickly(text, kMaxJsonDepth, &mine);
  const Json library = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (took) {
    ASSERT_FALSE(library.is_discarded()) << "taken, though the library refuses it";
    EXPECT_TRUE(Same(mine, library));
  }
  EXPECT_EQ(took, quick);
  Json parsed;
  const auto read = engine::test::Into(ParseJson(text), &parsed);
  EXPECT_EQ(read.ok(), !library.is_discarded()) << read.message();
  if (!library.is_discarded()) {
    EXPECT_TRUE(Same(parsed, library));
  }
}

std::string Nested(int depth) {
  return std::string(static_cast<size_t>(depth), '[') + std::string(static_cast<size_t>(depth), ']');
}

TEST(JsonReader, BuildsWhatTheLibraryBuildsAndLeavesItTheRest) {
  struct Case {
    std::string text;
    bool quick;  // taken by the quick reader (else by the library, or by nobody)
  };
  const std::vector<Case> cases = {
      // Values of every kind, and the number types the library picks.
      {R"({"a": 1, "b": -2, "c": 1.5, "d": -0.0, "e": 2e3, "f": 7E-2, "g": 0, "h": -0})", true},
      {R"([18446744073709551615, -9223372036854775808, 9223372036854775807])", true},
      {R"([18446744073709551616, -9223372036854775809, 123456789012345678901234567890])",
       true},  // floats past the range
      {R"([1e-45, 1e-50, 3.4028234e38, 0.1, 16777217])", true},
      {R"([true, false, null, "", {}, [], [[]], {"x": {}}])", true},
      {" \t\r\n {\"spaced\" :\n [ 1 , 2 ] } \n", true},
      {"42", true},
      {"\"top\"", true},
      // Keys: the order of the text; a repeated key keeps its first place and its last value.
      {R"({"z": 1, "a": 2, "z": 3, "m": {"q": 1, "q": [2]}})", true},
      // Strings: escapes, surrogate pairs, UTF-8 of every length, a NUL by escape.
      {R"(["\"\\\/\b\f\n\r\t", "\u00e9\u20AC\uD83D\uDE00", "\u0000", "caf\u00E9"])", true},
      {"[\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xED\x9F\xBF\xEF\xBF\xBF\xF4\x8F\xBF\xBF\"]", true},
      {Nested(kMaxJsonDepth), true},
      // Turned down here; the library takes them (a byte-order mark) or does not.
      {"\xEF\xBB\xBF{\"bom\": 1}", false},
      {"", false},
      {"   ", false},
      {"{", false},
      {"[1,]", false},
      {"{\"a\":1,}", false},
      {"{\"a\" 1}", false},
      {"{a: 1}", false},
      {"[01]", false},
      {"[1.]", false},
      {"[.5]", false},
      {"[1e]", false},
      {"[-]", false},
      {"[+1]", false},
      {"[1e39]", false},
      {"[-1e39]", false},
      {"[NaN]", false},
      {"[Infinity]", false},
      {"[0x10]", false},
      {"[tru]", false},
      {"[nulls]", false},
      {"[1] [2]", false},
      {"[\"tab\there\"]", false},
      {R"(["\x"])", false},
      {R"(["\u12"])", false},
      {R"(["\uD800"])", false},
      {R"(["\uD800\u0041"])", false},
      {R"(["\uDC00"])", false},
      {"[\"\xC0\xAF\"]", false},          // overlong
      {"[\"\xED\xA0\x80\"]", false},      // a surrogate in UTF-8
      {"[\"\xF4\x90\x80\x80\"]", false},  // past U+10FFFF
      {"[\"\xE2\x82\"]", false},          // cut short
      {"[\"\x80\"]", false},
      {"[\"unterminated]", false},
      {"// comment\n[1]", false},
  };
  for (const Case& c : cases) Check(c.text, c.quick);
}

TEST(JsonReader, NestingPastTheLimitKeepsItsOwnMessage) {
  Json out;
  EXPECT_FALSE(ReadJsonQuickly(Nested(kMaxJsonDepth + 1), kMaxJsonDepth, &out));
  std::string error;
  error = ParseJson(Nested(kMaxJsonDepth + 1)).message();
  EXPECT_FALSE(error.empty());
  EXPECT_NE(error.find("nested deeper than"), std::string::npos) << error;
}

TEST(JsonReader, EveryJsonFileOfTheGameIsReadQuicklyAsTheLibraryReadsIt) {
  int files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(QUORL_SOURCE_ASSETS)) {
    if (entry.path().extension() != ".json") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    SCOPED_TRACE(entry.path().string());
    Check(text.str(), true);
    ++files;
  }
  EXPECT_GT(files, 0);
}

// Damaged copies of a real file: a byte changed, dropped or repeated here and there. The
// reader never takes what the library refuses, and builds the same value from what it takes.
TEST(JsonReader, DamagedTextIsNeverTakenWhereTheLibraryRefusesIt) {
  const std::string sample =
      R"({"name": "Board", "position": [0.25, -1.1e1, 8], "active": true, "id": null, )"
      R"("components": [{"type": "Rope", "fields": {"color": [0.5, 1, 0, 1], "n": 18446744073709551615, )"
      R"("label": "caf\u00e9 \uD83D\uDE00 \"q\"", "empty": {}, "list": []}}]})";
  const char bytes[] = "{}[]\":,.-+eE0123456789 \\utfnaxl\x80\xC3\xFF";
  uint32_t state = 12345;
  auto next = [&] {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  int taken = 0;
  for (int i = 0; i < 3000; ++i) {
    std::string text = sample;
    for (int k = 1 + static_cast<int>(next() % 3); k > 0; --k) {
      const size_t at = next() % text.size();
      switch (next() % 3) {
        case 0: text[at] = bytes[next() % (sizeof bytes - 1)]; break;
        case 1: text.erase(at, 1); break;
        default: text.insert(at, 1, text[at]); break;
      }
    }
    Json mine;
    if (!ReadJsonQuickly(text, kMaxJsonDepth, &mine)) continue;
    ++taken;
    const Json library = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    ASSERT_FALSE(library.is_discarded()) << text;
    ASSERT_TRUE(Same(mine, library)) << text;
  }
  EXPECT_GT(taken, 100);  // the damage often leaves valid text, which is compared too
}

}  // namespace
