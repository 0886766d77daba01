// Letter case folded the way case-insensitive disks compare file names:
// exFAT (most memory cards and USB sticks) and NTFS as Windows mounts it
// take "Ñandú.jpg" and "ñandú.jpg" for one file, so a batch must not give
// two outputs names that differ only so.
//
// The folding is Unicode's simple case folding (CaseFolding.txt's C and S
// mappings), one code point to one code point:
//   "A" -> "a", "Ñ" -> "ñ", "Σ" and "ς" -> "σ", "Ж" -> "ж", "ẞ" -> "ß",
//   U+212A KELVIN SIGN -> "k";
// but "ß" stays "ß" (only the full folding makes it "ss"), and the Turkish
// "İ" and "ı" stay as they are (only the Turkic mappings fold them).
// Nothing is normalised: a precomposed "é" and "e" + U+0301 stay apart.
// Bytes that are not valid UTF-8 (archivos/utf8.h's strict reading, a name
// from a Linux disk in Latin-1, say) are kept as they are, so they compare
// byte for byte, unfolded; what follows them is folded as usual. Separators
// and every other ASCII byte but A-Z pass unchanged, so a relative path
// folds segment by segment.
//
// The table (archivos/plegado_tabla.h) is generated from the Unicode data by
// scripts/tabla-plegado.py and committed, so no build needs that data.
#ifndef ARCHIVOS_PLEGADO_H_
#define ARCHIVOS_PLEGADO_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace stamping {

// The simple case folding of the code point `cp`: `cp` itself when it has
// none (lower-case letters, digits, marks, anything above U+10FFFF).
uint32_t plegar_punto(uint32_t cp) noexcept;

// `texto` with every valid code point folded by plegar_punto() and every
// invalid byte kept. Two names are the same on a case-insensitive disk
// exactly when their foldings are equal.
std::string plegar_caso(std::string_view texto);

}  // namespace stamping

#endif  // ARCHIVOS_PLEGADO_H_
