#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/reflect/describe.h"
#include "engine/reflect/json_reader.h"

namespace engine {

Result<Object*> ReadContext::Resolve(const Json&, const TypeInfo*) {
  return Status::Fail("references cannot be read here");
}

void WriteFields(const TypeInfo& type, const void* obj, Json& out) {
  out = Json::object();
  for (const FieldInfo& f : type.fields) {
    Json j;
    f.write(obj, j);
    out[f.name] = std::move(j);
  }
}

Status ReadFields(const TypeInfo& type, void* obj, const Json& in, ReadContext& ctx, bool strictKeys) {
  if (!in.is_object())
    return Status::Fail(std::string("expected an object for ") + type.name + ", found " + in.type_name());
  if (strictKeys)
    for (auto it = in.begin(); it != in.end(); ++it)
      if (!type.FindField(it.key()))
        return Status::Fail("field '" + it.key() + "': " + type.name + " has no such field");
  for (const FieldInfo& f : type.fields) {
    auto it = in.find(f.name);
    if (it == in.end()) continue;  // a missing key keeps the default
    if (Status read = f.read(obj, *it, ctx); !read) return Status::Fail("field '" + f.name + "': " + read.message());
  }
  return {};
}

namespace {
// The fewest significant digits that read back to f, written plainly for everyday
// magnitudes (1.5, 0.001, 136605392.0) and in exponent form beyond them.
// The shortest scientific text of f; libc++ before 14 (the browser build's) has no
// floating-point to_chars, so there the digits grow until the text reads back to f.
std::string_view ShortestScientific(float f, char (&buf)[48]) {
#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
  int n = 0;
  // Precision counts the digits after the point, so this tries one to nine significant digits;
  // nine are enough for every finite float. 0.1f stops at the first try, with 1e-01.
  for (int precision = 0; precision < 9; ++precision) {
    n = std::snprintf(buf, sizeof buf, "%.*e", precision, static_cast<double>(f));
    if (std::strtof(buf, nullptr) == f) break;
  }
  return {buf, static_cast<size_t>(n)};
#else
  // to_chars writes no terminating zero, so the length must come from result.ptr.
  auto result = std::to_chars(buf, buf + sizeof buf, f, std::chars_format::scientific);
  return {buf, static_cast<size_t>(result.ptr - buf)};
#endif
}

void AppendShortestFloat(float f, std::string& out) {
  char buf[48];
  std::string_view sci = ShortestScientific(f, buf);
  const size_t e = sci.find('e');
  std::string_view mantissa = sci.substr(0, e);
  const int exponent = std::atoi(std::string(sci.substr(e + 1)).c_str());
  std::string digits;
  bool negative = false;
  for (char c : mantissa) {
    if (c == '-') negative = true;
    else if (c >= '0' && c <= '9') digits += c;
  }
  if (exponent < -5 || exponent >= 16) {
    out += sci;
    return;
  }
  if (negative) out += '-';
  const int n = static_cast<int>(digits.size());
  if (exponent < 0) {
    out += "0.";
    out.append(static_cast<size_t>(-exponent - 1), '0');
    out += digits;
  } else if (exponent + 1 >= n) {
    out += digits;
    out.append(static_cast<size_t>(exponent + 1 - n), '0');
    out += ".0";
  } else {
    out.append(digits, 0, static_cast<size_t>(exponent) + 1);
    out += '.';
    out.append(digits, static_cast<size_t>(exponent) + 1, std::string::npos);
  }
}

void DumpTo(const Json& j, std::string& out, Json::error_handler_t handler) {
  switch (j.type()) {
    case Json::value_t::object: {
      out += '{';
      bool first = true;
      for (auto it = j.begin(); it != j.end(); ++it) {
        if (!first) out += ',';
        first = false;
        out += Json(it.key()).dump(-1, ' ', false, handler);
        out += ':';
        DumpTo(*it, out, handler);
      }
      out += '}';
      break;
    }
    case Json::value_t::array: {
      out += '[';
      for (size_t i = 0; i < j.size(); ++i) {
        if (i) out += ',';
        DumpTo(j[i], out, handler);
      }
      out += ']';
      break;
    }
    case Json::value_t::number_float: {
      const float f = j.get<float>();
      if (!std::isfinite(f)) {
        // JSON has no such numbers: written as the texts the float reader takes back.
        out += std::isnan(f) ? "\"NaN\"" : f > 0 ? "\"Infinity\"" : "\"-Infinity\"";
        break;
      }
      AppendShortestFloat(f, out);
      break;
    }
    default: out += j.dump(-1, ' ', false, handler);  // strings (escaped), integers, booleans, null
  }
}
}  // namespace

std::string DumpJson(const Json& value) {
  std::string out;
  DumpTo(value, out, Json::error_handler_t::replace);
  return out;
}

Result<std::string> DumpJsonStrict(const Json& value) {
  try {
    std::string text;
    DumpTo(value, text, Json::error_handler_t::strict);
    return text;
  } catch (const std::exception& e) {
    return Status::Fail(std::string("a text is not UTF-8: ") + e.what());
  }
}

namespace {
// The deepest nesting of arrays and objects, found without building anything; counting
// stops past `limit`. The JSON library recurses per level, so deep text must never reach it.
int NestingDepth(std::string_view text, int limit) {
  int depth = 0, deepest = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      // Skips the escaped character, so that \" does not end the string and brackets after it are
      // not counted.
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
      continue;
    }
    if (c == '"') inString = true;
    else if (c == '[' || c == '{') {
      // One level past the limit settles the caller's question, so the rest of the text is not
      // scanned.
      if (++depth > deepest && (deepest = depth) > limit) return deepest;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}
}  // namespace

Result<Json> ParseJson(const std::string& text) {
  // Well-formed text, nearly all of it, is read in one quick pass (the scene file alone is
  // a good part of a start-up); the rest gets the library's verdict and message.
  if (Json quick; ReadJsonQuickly(text, kMaxJsonDepth, &quick)) return quick;
  if (NestingDepth(text, kMaxJsonDepth) > kMaxJsonDepth)
    return Status::Fail("not valid JSON: nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
  Json j = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (j.is_discarded()) {
    // Parse again with exceptions only to learn where it broke.
    try {
      Json again = Json::parse(text);
      (void)again;
    } catch (const std::exception& e) {
      return Status::Fail(std::string("not valid JSON: ") + e.what());
    }
    return Status::Fail("not valid JSON");
  }
  return j;
}

bool WriteFloatTuple(const float* f, const char* const* keys, int n, Json& out) {
  out = Json::object();
  for (int i = 0; i < n; ++i) out[keys[i]] = f[i];
  return true;
}

// Each component as a float field reads it, the writer's "NaN" and "Infinity" texts included.
Status ReadFloatTuple(float* f, const char* const* keys, int n, const Json& in) {
  ReadContext plain;
  if (in.is_array()) {
    if (in.size() != static_cast<size_t>(n)) return Status::Fail("expected " + std::to_string(n) + " numbers");
    for (int i = 0; i < n; ++i)
      if (!Codec<float>::Read(f[i], in[static_cast<size_t>(i)], plain)) return Status::Fail("expected numbers");
    return {};
  }
  if (!in.is_object()) return Status::Fail(std::string("expected an object, found ") + in.type_name());
  for (int i = 0; i < n; ++i) {
    auto it = in.find(keys[i]);
    if (it == in.end()) continue;
    if (!Codec<float>::Read(f[i], *it, plain)) return Status::Fail(std::string("expected a number for ") + keys[i]);
  }
  return {};
}

std::string RecordToJson(const TypeInfo& type, const void* record) {
  Json j;
  WriteFields(type, record, j);
  return DumpJson(j);
}

Result<std::string> RecordToJsonStrict(const TypeInfo& type, const void* record) {
  Json j;
  WriteFields(type, record, j);
  return DumpJsonStrict(j);
}

Status RecordFromJson(const std::string& text, const TypeInfo& type, void* record) {
  Result<Json> j = ParseJson(text);
  if (!j) return j.status();
  ReadContext ctx;
  return ReadFields(type, record, *j, ctx, ctx.strictKeys());
}

}  // namespace engine