/*
 * Checks the right-to-left lookup one code point at a time against a table of expected answers.
 * The cases pair strong right-to-left letters and controls with neighbours from the same scripts
 * that must not count, such as digits and combining marks, so a run drawn too wide fails as surely
 * as a missing one.
 */
#include "leyenda/direccion.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

namespace stamping {
namespace {

TEST(DireccionTest, LetrasDeDerechaAIzquierda) {
  // 'A' tests the lookup's second condition: the search stops at a run ending after it, which must
  // be rejected because it starts later.
  const struct {
    uint32_t cp;
    bool rtl;
    const char* que;
  } casos[] = {
      {0x05D0, true, "alef, Hebrew"},
      {0x05EA, true, "tav, last Hebrew letter"},
      {0x05BE, true, "maqaf, first run of the table"},
      {0x0627, true, "alef, Arabic (AL)"},
      {0xFEFC, true, "lam-alef final form, presentation forms B"},
      {0x0710, true, "olaf, Syriac"},
      {0x0780, true, "haa, Thaana"},
      {0x200F, true, "right-to-left mark"},
      {0x061C, true, "Arabic letter mark"},
      {0x202B, true, "right-to-left embedding"},
      {0x202E, true, "right-to-left override"},
      {0x2067, true, "right-to-left isolate"},
      {0x10800, true, "Cypriot syllable, outside the basic plane"},
      {0x1E900, true, "Adlam capital alif"},
      {'A', false, "Latin"},
      {0x00F1, false, "ñ"},
      {0x0416, false, "Ж"},
      {0x4E2D, false, "CJK"},
      {0x0660, false, "Arabic-Indic digit zero (AN, reads the same either way)"},
      {0x05B0, false, "Hebrew point sheva (a combining mark)"},
      {0x064B, false, "Arabic fathatan (a combining mark)"},
      {0x200E, false, "left-to-right mark"},
      {0xFEFF, false, "byte order mark, after the last Arabic form"},
      {0x10FFFF, false, "last code point"},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(de_derecha_a_izquierda(c.cp), c.rtl) << c.que;
  }
}

}  // namespace
}  // namespace stamping
