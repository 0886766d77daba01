// Strict UTF-8 decoding, shared by the metadata reader (which refuses any
// invalid value), the caption layout (which must cut text only at code
// point boundaries, as HarfBuzz sees them) and the case folding of file
// names; and the encoding back, for the folding.
//
// Strict means: truncated sequences, stray continuation bytes, overlong
// forms, surrogates (U+D800..U+DFFF) and code points above U+10FFFF are all
// invalid. An invalid sequence counts as one byte, the way HarfBuzz turns it
// into one U+FFFD.
#ifndef ARCHIVOS_UTF8_H_
#define ARCHIVOS_UTF8_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace stamping {

struct PuntoCodigo {
  uint32_t cp;   // U+FFFD when invalid
  size_t largo;  // bytes taken, at least 1
  bool valido;
};

// The code point at the start of `s`, which must not be empty.
inline PuntoCodigo decodificar_utf8(std::string_view s) {
  constexpr PuntoCodigo kInvalido{0xFFFD, 1, false};
  const auto b0 = static_cast<unsigned char>(s[0]);
  if (b0 < 0x80) return {b0, 1, true};
  size_t largo;
  uint32_t cp, minimo;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    largo = 2, cp = b0 & 0x1Fu, minimo = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    largo = 3, cp = b0 & 0x0Fu, minimo = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    largo = 4, cp = b0 & 0x07u, minimo = 0x10000;
  } else {
    return kInvalido;  // continuation byte, C0/C1 overlong lead, or F5..FF
  }
  if (s.size() < largo) return kInvalido;
  for (size_t i = 1; i < largo; ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if ((b & 0xC0u) != 0x80u) return kInvalido;
    cp = (cp << 6) | (b & 0x3Fu);
  }
  if (cp < minimo || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kInvalido;
  return {cp, largo, true};
}

// Appends the UTF-8 form of `cp` to `destino`. `cp` must be a valid code
// point (not a surrogate, at most U+10FFFF), as decodificar_utf8() gives.
inline void codificar_utf8(uint32_t cp, std::string& destino) {
  if (cp < 0x80) {
    destino += static_cast<char>(cp);
    return;
  }
  char bytes[4];
  size_t largo;
  if (cp < 0x800) {
    largo = 2, bytes[0] = static_cast<char>(0xC0u | (cp >> 6));
  } else if (cp < 0x10000) {
    largo = 3, bytes[0] = static_cast<char>(0xE0u | (cp >> 12));
  } else {
    largo = 4, bytes[0] = static_cast<char>(0xF0u | (cp >> 18));
  }
  for (size_t i = 1; i < largo; ++i) {
    bytes[i] = static_cast<char>(0x80u | ((cp >> (6 * (largo - 1 - i))) & 0x3Fu));
  }
  destino.append(bytes, largo);
}

}  // namespace stamping

#endif  // ARCHIVOS_UTF8_H_
