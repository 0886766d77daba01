/*
 * Checks the case folding at three levels: single code points, whole names in UTF-8, and the
 * committed table against the Unicode data file. The first two use fixed cases and need nothing
 * installed. The third reads CaseFolding.txt and skips itself when that file is absent or of
 * another Unicode version.
 */
#include "archivos/plegado.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "archivos/plegado_tabla.h"

namespace stamping {
namespace {

// The cases sit mostly at edges: either side of A-Z, inside and past a run, shifts up and down,
// and letters that only the full or Turkic foldings would change.
TEST(PlegarPunto, SoloElPlegadoSimple) {
  const struct {
    uint32_t cp, plegado;
    const char* que;
  } casos[] = {
      {'A', 'a', "ASCII capital"},
      {'Z', 'z', "last ASCII capital"},
      {'a', 'a', "small letter stays"},
      {'@', '@', "just before A"},
      {'[', '[', "just after Z"},
      {'/', '/', "separator"},
      {0x00D1, 0x00F1, "Ñ"},
      {0x00C9, 0x00E9, "É"},
      {0x00D7, 0x00D7, "× inside the Latin-1 capitals' block, not a letter"},
      {0x00DF, 0x00DF, "ß: only the full folding makes it ss"},
      {0x1E9E, 0x00DF, "ẞ capital sharp s"},
      {0x0130, 0x0130, "İ: only the Turkic mapping folds it"},
      {0x0131, 0x0131, "ı dotless i"},
      {0x0049, 0x0069, "I folds to i, not to ı"},
      {0x03A3, 0x03C3, "Σ"},
      {0x03C2, 0x03C3, "final ς"},
      {0x0416, 0x0436, "Ж"},
      {0x0401, 0x0451, "Ё"},
      {0x0100, 0x0101, "Ā, alternating run"},
      {0x0101, 0x0101, "ā, between two of that run"},
      {0x212A, 'k', "KELVIN SIGN folds to ASCII"},
      {0x017F, 's', "long s folds to ASCII"},
      {0x212B, 0x00E5, "ANGSTROM SIGN"},
      {0xAB70, 0x13A0, "Cherokee folds to its capitals"},
      {0x13F8, 0x13F0, "and its few small letters the other way"},
      {0x10400, 0x10428, "Deseret, beyond the BMP"},
      {0x1E921, 0x1E943, "Adlam, the last run"},
      {0x1E943, 0x1E943, "past the last run"},
      {0x10FFFF, 0x10FFFF, "last code point"},
      {0, 0, "NUL"},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(plegar_punto(c.cp), c.plegado) << c.que;
  }
}

// Expected values are spelled in bytes, so a change of length shows: U+1E9E takes 3 bytes and its
// folding 2. Literals are split after an escape such as "\x91" because a hex escape would
// otherwise swallow the "a" that follows.
TEST(PlegarCaso, NombresDeRutaPorPuntoDeCodigoSinNormalizar) {
  const struct {
    std::string texto, plegado;
    const char* que;
  } casos[] = {
      {"", "", "empty"},
      {"DJI_0001.JPG", "dji_0001.jpg", "ASCII"},
      {"\xC3\x91" "and\xC3\xBA.jpg", "\xC3\xB1" "and\xC3\xBA.jpg", "Ñandú"},
      {"VUELO_\xC3\x89/A.jpg", "vuelo_\xC3\xA9/a.jpg", "every path segment"},
      {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x83", "ΟΔΟΣ"},
      {"\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x83", "οδος, final sigma"},
      {"STRA\xE1\xBA\x9E" "E", "stra\xC3\x9F" "e", "STRAẞE: 3 bytes become 2"},
      {"stra\xC3\x9F" "e", "stra\xC3\x9F" "e", "straße stays"},
      {"\xE2\x84\xAA", "k", "KELVIN SIGN: 3 bytes become 1"},
      {"E\xCC\x81", "e\xCC\x81", "decomposed É: the mark stays apart"},
      {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8", "4 bytes"},
      {"\xD1" "A.jpg", "\xD1" "a.jpg", "Latin-1 Ñ: kept, the rest folded"},
      {"\xC3", "\xC3", "truncated sequence at the end"},
      {"\xC3" "A", "\xC3" "a", "truncated sequence before a letter"},
      {"\xE2\x84" "K", "\xE2\x84" "k", "cut KELVIN SIGN is not a letter"},
      {"\xC0\x81", "\xC0\x81", "overlong A"},
      {"\xED\xA0\x80", "\xED\xA0\x80", "surrogate"},
      {"\x80\xBF", "\x80\xBF", "stray continuation bytes"},
      {"\xF4\x90\x80\x80", "\xF4\x90\x80\x80", "above U+10FFFF"},
      {std::string("A\0B", 3), std::string("a\0b", 3), "NUL passes"},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(plegar_caso(c.texto), c.plegado) << c.que;
  }
}

// The committed table against the Unicode data it was made from, where the
// machine has it (Debian's unicode-data): every code point folds as
// CaseFolding.txt's C and S lines say, and no other one folds.
TEST(PlegarPunto, IgualQueCaseFoldingTxt) {
  // The path is a macro that has to be defined when this test is compiled.
  std::ifstream archivo(OVERLAY_CASEFOLDING);
  if (!archivo) GTEST_SKIP() << OVERLAY_CASEFOLDING << " missing: install unicode-data";
  std::string linea;
  std::getline(archivo, linea);
  // The file's first line names its version. Comparing it first keeps a newer or older Unicode
  // release from being reported as errors in the table.
  const std::string version = std::string("# CaseFolding-") + plegado_tabla::kVersionUnicode;
  if (!linea.starts_with(version)) {
    GTEST_SKIP() << "the installed table is \"" << linea << "\", the committed one "
                 << plegado_tabla::kVersionUnicode << ": regenerate with scripts/tabla-plegado.py";
  }
  std::map<uint32_t, uint32_t> mapeos;
  while (std::getline(archivo, linea)) {
    // Blank lines and comments carry no mapping, and std::stoul would throw on an empty code.
    if (linea.empty() || linea[0] == '#') continue;
    std::istringstream campos(linea);
    std::string codigo, estado, destino;
    std::getline(campos, codigo, ';');
    // Fields are separated by "; ", so std::ws drops the space. "0041; C; 0061;" gives "0041", "C"
    // and "0061"; without it the status would be " C" and match nothing.
    std::getline(campos >> std::ws, estado, ';');
    std::getline(campos >> std::ws, destino, ';');
    // F lines map to several code points and T lines are the Turkic ones; neither belongs to the
    // simple folding.
    if (estado == "C" || estado == "S") {
      mapeos[static_cast<uint32_t>(std::stoul(codigo, nullptr, 16))] =
          static_cast<uint32_t>(std::stoul(destino, nullptr, 16));
    }
  }
  // A different count ends the test before the sweep below.
  ASSERT_EQ(mapeos.size(), static_cast<size_t>(plegado_tabla::kMapeos));
  int distintos = 0;
  for (uint32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    const auto it = mapeos.find(cp);
    // A code point without a mapping must fold to itself, so the sweep also catches extra
    // foldings.
    const uint32_t esperado = it == mapeos.end() ? cp : it->second;
    // `distintos` grows only on a mismatch, and only the first ten are printed. With 25
    // mismatches, ten are listed and the final check still shows 25.
    if (plegar_punto(cp) != esperado && ++distintos <= 10) {
      ADD_FAILURE() << std::hex << "U+" << cp << " folds to U+" << plegar_punto(cp)
                    << ", CaseFolding.txt says U+" << esperado;
    }
  }
  EXPECT_EQ(distintos, 0);
}

}  // namespace
}  // namespace stamping
