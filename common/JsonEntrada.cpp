/*
 * Measures bracket depth in one pass over the bytes, and only text that passes reaches the parser.
 */
#include "JsonEntrada.h"

namespace velmor {

bool profundidadeJsonAceita(const char *inicio, const char *fim)
{
    int nivel = 0;
    bool emTexto = false;
    bool escape = false;
    for (const char *p = inicio; p < fim; ++p) {
        const char c = *p;
        if (emTexto) {
            if (escape)
                escape = false;
            else if (c == '\\')
                escape = true;
            else if (c == '"')
                emTexto = false;
        } else if (c == '"') {
            emTexto = true;
        } else if (c == '{' || c == '[') {
            // With the limit at 256, the 256th nested opener passes and the 257th ends the scan.
            if (++nivel > kProfundidadeJsonMaxima)
                return false;
        } else if (c == '}' || c == ']') {
            // Stray closers can take this below zero; the parser itself rejects such text.
            --nivel;
        }
    }
    return true;
}

nlohmann::ordered_json lerJsonExterno(const char *inicio, const char *fim)
{
    if (!profundidadeJsonAceita(inicio, fim))
        return nlohmann::ordered_json(nlohmann::ordered_json::value_t::discarded);
    // The false turns parse exceptions off, so bad syntax also returns a discarded value.
    return nlohmann::ordered_json::parse(inicio, fim, nullptr, false);
}

} // namespace velmor
