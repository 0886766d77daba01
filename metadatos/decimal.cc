/*
 * Reads a plain decimal into a sign, an integer and a power of ten. The text is trimmed, split at
 * the point and checked digit by digit before any arithmetic, and the yes-or-no check runs the
 * same parse, so the two always agree.
 */
#include "metadatos/decimal.h"

#include <cstddef>

namespace stamping {
namespace {

constexpr int kMaxDigitos = 18;

}  // namespace

std::optional<Decimal> leer_decimal(std::string_view t) noexcept {
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  Decimal d;
  if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
    d.negativo = t.front() == '-';
    t.remove_prefix(1);
  }
  const std::size_t punto = t.find('.');
  std::string_view entera = t.substr(0, punto);
  std::string_view fraccion = punto == std::string_view::npos ? "" : t.substr(punto + 1);
  if (entera.empty() && fraccion.empty()) return std::nullopt;
  for (const std::string_view parte : {entera, fraccion}) {
    for (const char c : parte)
      if (c < '0' || c > '9') return std::nullopt;
  }
  // Zeros that carry no value don't count against the limits.
  while (!entera.empty() && entera.front() == '0') entera.remove_prefix(1);
  while (!fraccion.empty() && fraccion.back() == '0') fraccion.remove_suffix(1);
  // Needed apart from the digit count below: ".0000000000000000001" has one significant digit but
  // 19 decimals.
  if (fraccion.size() > kMaxDigitos) return std::nullopt;
  int significativas = 0;
  for (const std::string_view parte : {entera, fraccion}) {
    for (const char c : parte) {
      // Zeros met while digitos is still 0 aren't counted: "0.05" uses one digit and gives 5 over
      // 100.
      if ((d.digitos != 0 || c != '0') && ++significativas > kMaxDigitos) return std::nullopt;
      d.digitos = d.digitos * 10 + static_cast<unsigned>(c - '0');
    }
  }
  for (std::size_t i = 0; i < fraccion.size(); ++i) d.escala *= 10;
  return d;
}

bool es_decimal(std::string_view texto) noexcept { return leer_decimal(texto).has_value(); }

}  // namespace stamping
