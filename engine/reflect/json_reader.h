// A quick reader for JSON text, in one pass over the characters, for the scene, level and
// asset files read at start-up. It takes only what the JSON library's parser takes, and
// builds exactly what that parser builds (the same value types, keys in their order, a
// repeated key's last value in its first place). Anything else it turns down (bad text,
// a byte-order mark, numbers out of range, nesting past the limit), and ParseJson then
// hands the text to the library for its verdict and message, as before.
#pragma once

#include <string_view>

#include "engine/core/type_info.h"

namespace engine {

// True with *out the text's value; false (and *out untouched) for anything it turns down.
// `maxDepth` bounds the nesting of arrays and objects (the outermost is at depth 1).
bool ReadJsonQuickly(std::string_view text, int maxDepth, Json* out);

}  // namespace engine
