// Plain decimals read exactly, not in floating point: the one rule for what
// a value of a photo counts as a number, shared by the readers that keep
// only numbers (the heading, metadatos/fecha_rumbo.h) and the caption's
// conversions that compute with them (leyenda/opciones_leyenda.h).
//
// A plain decimal is: spaces around, an optional sign, digits with an
// optional point and decimals ("12", "-0.5", "+46.8427776", "7.", ".5").
// Anything else (empty, "N/A", exponents, a comma, a point alone) is not
// one, nor is a value of more than 18 significant digits or more than 18
// decimals (zeros that carry no value, leading or trailing, don't count).
#ifndef METADATOS_DECIMAL_H_
#define METADATOS_DECIMAL_H_

#include <optional>
#include <string_view>

namespace stamping {

// At most 18 significant digits and 18 decimals times a six-digit factor
// stay far below 2^128.
__extension__ typedef unsigned __int128 u128;

// ±digitos / escala, escala being 10^decimals.
struct Decimal {
  bool negativo = false;
  u128 digitos = 0;
  u128 escala = 1;
};

// `texto` as a plain decimal, or nullopt when it is none.
std::optional<Decimal> leer_decimal(std::string_view texto) noexcept;

// Whether `texto` is a plain decimal.
bool es_decimal(std::string_view texto) noexcept;

}  // namespace stamping

#endif  // METADATOS_DECIMAL_H_
