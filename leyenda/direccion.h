// Which characters are written right to left (Hebrew, Arabic, Syriac,
// Thaana, N'Ko, ... and the marks and controls that open a right-to-left
// run), so that a caption we can only lay out left to right never takes one:
// the caption is one line shaped as a single left-to-right run, so a Hebrew
// or Arabic word in it would be drawn with its letters backwards, and a
// reader of those scripts would read something else. Refusing such a text
// keeps the copy truthful; laying it out would take a bidirectional
// algorithm (a further library built for every platform) for a caption
// whose labels are English.
//
// The table (leyenda/direccion_tabla.h) is generated from the Unicode data by
// scripts/tabla-direccion.py and committed, so no build needs that data.
// Digits, punctuation, spaces and combining marks are neutral or weak and are
// not counted: "12:30" or an Arabic-Indic digit alone reads the same either
// way.
#ifndef LEYENDA_DIRECCION_H_
#define LEYENDA_DIRECCION_H_

#include <cstdint>

namespace stamping {

// Whether `cp`'s bidirectional class is R, AL, RLE, RLO or RLI.
bool de_derecha_a_izquierda(uint32_t cp) noexcept;

}  // namespace stamping

#endif  // LEYENDA_DIRECCION_H_
