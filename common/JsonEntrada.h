#pragma once
#include <nlohmann/json.hpp>

// JSON texts from outside (bus messages, device answers, command lines): parsed only when
// their nesting stays within a sane depth. Parsing follows the nesting without recursion, but
// copying, comparing and writing a parsed value recurse once per level, so a short line of
// "[[[[..." from a peer would otherwise exhaust the stack of whoever reads it. No message or
// answer of the system nests more than a handful of levels.
namespace velmor {

inline constexpr int kProfundidadeJsonMaxima = 256;

// True when no object or array of the text opens more than kProfundidadeJsonMaxima levels
// deep (brackets inside strings do not count).
bool profundidadeJsonAceita(const char *inicio, const char *fim);

// The text as JSON; a discarded value when it is not JSON or nests deeper than allowed.
// As the JSON library reads it, a NUL byte outside a string ends the text (a device may end
// its answer with one): nothing after it is read.
nlohmann::ordered_json lerJsonExterno(const char *inicio, const char *fim);

} // namespace velmor
