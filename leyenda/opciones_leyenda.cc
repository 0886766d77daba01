/*
 * Turns a photo's values and the user's choices into one caption line, checks the user's own text,
 * and maps the choices to and from words. Composing goes through the pieces in a fixed order,
 * formats the chosen ones and joins them. Conversions to degrees, feet or compass points read the
 * text as an exact decimal and round in integers, so no floating-point error reaches the caption.
 * The word functions share constant tables, which keeps reading and writing in step.
 */
#include "leyenda/opciones_leyenda.h"

#include <cstdint>
#include <cstdio>

#include "archivos/utf8.h"
#include "leyenda/direccion.h"
#include "leyenda/texto.h"
#include "metadatos/decimal.h"

namespace stamping {
namespace {

// |d| * por / entre rounded half away from zero, on the magnitude.
u128 escalar(const Decimal& d, u128 por, u128 entre) {
  // The value is d.digitos / d.escala, kept as a fraction of two integers until the single
  // division below. With 18 digits and a factor of 360000, 2 * num stays under 10^24.
  const u128 num = d.digitos * por, den = d.escala * entre;
  // Adding half the divisor rounds a half up: 0.01524 m in tenths of a foot is 1524 * 100000 over
  // 100000 * 3048, exactly one half, and gives 1. The sign is left to the caller.
  return (2 * num + den) / (2 * den);
}

std::string dos_cifras(unsigned v) {
  char b[4];
  std::snprintf(b, sizeof b, "%02u", v % 100);
  return b;
}

// A latitude or longitude read as a number within its range.
std::optional<Decimal> leer_coordenada(std::string_view valor, bool es_latitud) {
  const std::optional<Decimal> d = leer_decimal(valor);
  const unsigned maximo = es_latitud ? 90 : 180;
  // Compares magnitudes as integers, so the limit itself passes and the sign doesn't matter:
  // 90.0000001 is 900000001 against 10000000 * 90 and fails.
  if (!d || d->digitos > d->escala * maximo) return std::nullopt;
  return d;
}

// The separator depends on what is already there, so the first piece shown gets none, whichever it
// is.
void unir(std::string& leyenda, std::string_view pieza) {
  if (!leyenda.empty()) leyenda += " | ";
  leyenda += pieza;
}

}  // namespace

std::string texto_coordenada(std::string_view valor, bool es_latitud, FormatoCoordenadas formato) {
  if (formato == FormatoCoordenadas::kDecimal) return std::string(valor);
  const std::optional<Decimal> d = leer_coordenada(valor, es_latitud);
  if (!d) return std::string(kNoDisponible);
  // In hundredths of a second, rounded once: the carries follow.
  const auto centesimas = static_cast<uint64_t>(escalar(*d, 360000, 1));
  // The sign is judged after rounding: -0.000001 comes to 0.36 hundredths, so 0, and reads N,
  // while -0.000002 comes to 0.72, so 1, and reads S.
  const bool sur_u_oeste = d->negativo && centesimas != 0;
  // A degree holds 360000 hundredths of a second and a minute 6000. 46.842777 gives 16863400: 46
  // degrees, then 303400 left, which is 50 minutes and 3400 hundredths, or 34.00 seconds.
  std::string t = std::to_string(centesimas / 360000) + "°" +
                  dos_cifras(static_cast<unsigned>(centesimas / 6000 % 60)) + "'" +
                  dos_cifras(static_cast<unsigned>(centesimas / 100 % 60)) + "." +
                  dos_cifras(static_cast<unsigned>(centesimas % 100)) + "\"";
  t += es_latitud ? (sur_u_oeste ? 'S' : 'N') : (sur_u_oeste ? 'W' : 'E');
  return t;
}

std::optional<std::string> grados_decimales(std::string_view valor, bool es_latitud,
                                            int decimales) {
  const std::optional<Decimal> d = leer_coordenada(valor, es_latitud);
  if (!d) return std::nullopt;
  uint64_t escala = 1;
  for (int i = 0; i < decimales; ++i) escala *= 10;
  const auto total = static_cast<uint64_t>(escalar(*d, escala, 1));  // below 181e9
  std::string t = d->negativo && total != 0 ? "-" : "";
  t += std::to_string(total / escala);
  if (decimales > 0) {
    // Adding escala keeps the leading zeros that to_string would drop: 1 at 7 places becomes
    // 10000001, and cutting its first digit leaves 0000001.
    const std::string fraccion = std::to_string(total % escala + escala);  // "1" + the places
    t += "." + fraccion.substr(1);
  }
  return t;
}

std::string texto_altitud(std::string_view valor, UnidadAltitud unidades) {
  // "N/A" stands alone in every caption: a unit after it would read as
  // part of a value ("N/Am").
  if (valor == kNoDisponible) return std::string(kNoDisponible);
  if (unidades == UnidadAltitud::kMetros) return std::string(valor) + "m";
  const std::optional<Decimal> d = leer_decimal(valor);
  if (!d) return std::string(kNoDisponible);
  // Tenths of a foot: metres * 10 / 0.3048.
  const u128 decimas = escalar(*d, 100000, 3048);
  // 198.6 m is 6515.7 tenths, rounded to 6516 and split as 651.6.
  std::string t = d->negativo && decimas != 0 ? "-" : "";
  t += std::to_string(static_cast<uint64_t>(decimas / 10)) + "." +
       std::to_string(static_cast<unsigned>(decimas % 10)) + "ft";
  return t;
}

std::string texto_fecha(const std::optional<FechaCaptura>& fecha) {
  if (!fecha) return "DATE: N/A";
  char b[64];
  std::snprintf(b, sizeof b, "DATE: %04d-%02d-%02d %02d:%02d:%02d", fecha->anio % 10000,
                fecha->mes % 100, fecha->dia % 100, fecha->hora % 100, fecha->minuto % 100,
                fecha->segundo % 100);
  std::string t = b;
  if (fecha->desfase_min) {
    // Works on the magnitude, since / and % on a negative offset would give negative parts: -330
    // becomes 330, 5 hours and 30 minutes, written -05:30. A zero offset stops at UTC.
    const int m = *fecha->desfase_min;
    t += " UTC";
    if (m != 0) {
      const unsigned a = static_cast<unsigned>(m < 0 ? -m : m);
      t += (m < 0 ? "-" : "+") + dos_cifras(a / 60) + ":" + dos_cifras(a % 60);
    }
  }
  return t;
}

std::string texto_rumbo(const std::optional<RumboCamara>& rumbo) {
  const std::optional<Decimal> d = rumbo ? leer_decimal(rumbo->grados) : std::nullopt;
  if (!d) return "HEADING: N/A";
  // The value modulo 360 into [0, 360), exactly, then rounded: -90.5 is
  // 269.5 and reads 270.
  const u128 vuelta = d->escala * 360;
  u128 resto = d->digitos % vuelta;
  // A negative heading is measured back from a full turn: for -90.5, 905 tenths out of 3600 become
  // 2695.
  if (d->negativo && resto != 0) resto = vuelta - resto;
  // Rounding can reach 360, as 359.6 does, and the last remainder brings it back to 0.
  unsigned grados = static_cast<unsigned>((2 * resto + d->escala) / (2 * d->escala)) % 360;
  static constexpr const char* kPuntos[] = {"N", "NE", "E", "SE", "S", "SW", "W", "NW"};
  // Doubling the degrees keeps the 22.5° half-width of a point in integers: 22 gives 89 / 90 = 0,
  // N; 23 gives 91 / 90 = 1, NE; 338 gives 721 / 90 = 8, which wraps to N.
  std::string t = "HEADING: " + std::to_string(grados) + "° " + kPuntos[(grados * 2 + 45) / 90 % 8];
  if (rumbo->magnetico) t += " (magnetic)";
  return t;
}

std::string componer_texto(const ValoresLeyenda& valores, const OpcionesLeyenda& opciones,
                           std::string_view credito) {
  const MetadatosDji& datos = valores.datos;
  std::string t;
  t.reserve(96 + datos.lat.size() + datos.lon.size() + datos.alt_msl.size() +
            datos.rel_alt.size() + opciones.texto.size() + credito.size());
  if (opciones.posicion) {
    unir(t, "LAT: " + texto_coordenada(datos.lat, true, opciones.coordenadas));
    unir(t, "LON: " + texto_coordenada(datos.lon, false, opciones.coordenadas));
  }
  if (opciones.altitud) unir(t, "ALT (MSL): " + texto_altitud(datos.alt_msl, opciones.unidades));
  if (opciones.altitud_relativa)
    unir(t, "RELATIVE ALT: " + texto_altitud(datos.rel_alt, opciones.unidades));
  if (opciones.fecha) unir(t, texto_fecha(valores.fecha));
  if (opciones.rumbo) unir(t, texto_rumbo(valores.rumbo));
  if (opciones.texto_propio && !opciones.texto.empty()) unir(t, opciones.texto);
  if (opciones.credito) unir(t, credito);
  return t;
}

namespace {

// "«ש» (U+05E9)": the character as the user typed it and its code, for a
// message that must name it even where it can't be seen.
std::string nombrar_caracter(uint32_t cp) {
  std::string t = "«";
  codificar_utf8(cp, t);
  char codigo[24];
  std::snprintf(codigo, sizeof codigo, "» (U+%04X)", static_cast<unsigned>(cp));
  return t + codigo;
}

}  // namespace

// Stops at the first bad character. The length is judged after the loop, so a text that is both
// too long and has a bad character gets the message about the character.
std::optional<std::string> problema_texto_propio(std::string_view texto) {
  size_t caracteres = 0;
  for (size_t i = 0; i < texto.size(); ++caracteres) {
    const PuntoCodigo p = decodificar_utf8(texto.substr(i));
    if (!p.valido) return "El texto propio no es UTF-8 válido.";
    // Line breaks come before the control range because \n and \r fall in it too and would get the
    // less helpful message.
    if (p.cp == '\n' || p.cp == '\r' || p.cp == 0x2028 || p.cp == 0x2029)
      return "El texto propio debe ocupar una sola línea.";
    if (p.cp < 0x20 || (p.cp >= 0x7F && p.cp < 0xA0)) {
      char b[80];
      std::snprintf(b, sizeof b, "El texto propio lleva un carácter de control (U+%04X).",
                    static_cast<unsigned>(p.cp));
      return b;
    }
    if (de_derecha_a_izquierda(p.cp)) {
      return "El texto propio lleva " + nombrar_caracter(p.cp) +
             ", que se escribe de derecha a izquierda: la leyenda solo se escribe de "
             "izquierda a derecha y lo mostraría al revés.";
    }
    i += p.largo;
  }
  if (caracteres > kMaxTextoPropio) {
    return "El texto propio tiene " + std::to_string(caracteres) + " caracteres; el máximo es " +
           std::to_string(kMaxTextoPropio) + ".";
  }
  return std::nullopt;
}

std::optional<std::string> falta_de_glifos(std::string_view texto, CatalogoFuentes& fuentes) {
  const std::optional<uint32_t> cp = fuentes.primer_caracter_sin_glifo(texto);
  if (!cp) return std::nullopt;
  return "El texto propio lleva " + nombrar_caracter(*cp) +
         ", que la letra de la leyenda no tiene: se vería como un recuadro vacío.";
}

namespace {

// Ties a piece's word to its switch by a pointer to member, so one table serves listing and
// setting. A new piece needs a row below and its own step in componer_texto.
struct Pieza {
  std::string_view palabra;
  bool OpcionesLeyenda::*encendida;
};

// In the caption's order.
constexpr Pieza kPiezas[] = {
    {"posicion", &OpcionesLeyenda::posicion},
    {"altitud", &OpcionesLeyenda::altitud},
    {"altitud-relativa", &OpcionesLeyenda::altitud_relativa},
    {"fecha", &OpcionesLeyenda::fecha},
    {"rumbo", &OpcionesLeyenda::rumbo},
    {"texto", &OpcionesLeyenda::texto_propio},
    {"credito", &OpcionesLeyenda::credito},
};

constexpr std::pair<std::string_view, FormatoCoordenadas> kCoordenadas[] = {
    {"decimal", FormatoCoordenadas::kDecimal}, {"gms", FormatoCoordenadas::kGms}};
constexpr std::pair<std::string_view, UnidadAltitud> kUnidades[] = {
    {"m", UnidadAltitud::kMetros}, {"ft", UnidadAltitud::kPies}};

const Pieza* pieza(std::string_view palabra) {
  for (const Pieza& p : kPiezas) {
    if (p.palabra == palabra) return &p;
  }
  return nullptr;
}

template <typename T, std::size_t N>
std::optional<T> valor_de(const std::pair<std::string_view, T> (&tabla)[N], std::string_view palabra) {
  for (const auto& [p, v] : tabla) {
    if (p == palabra) return v;
  }
  return std::nullopt;
}

// An enumerator with no row gives an empty word, so a new one needs its row in the table.
template <typename T, std::size_t N>
std::string_view palabra_de(const std::pair<std::string_view, T> (&tabla)[N], T valor) {
  for (const auto& [p, v] : tabla) {
    if (v == valor) return p;
  }
  return {};
}

}  // namespace

std::vector<std::string> piezas_de_leyenda(const OpcionesLeyenda& opciones) {
  std::vector<std::string> v;
  for (const Pieza& p : kPiezas) {
    if (opciones.*p.encendida) v.emplace_back(p.palabra);
  }
  return v;
}

std::string palabras_de_piezas() {
  std::string todas;
  for (const Pieza& p : kPiezas) todas += (todas.empty() ? "" : ", ") + std::string(p.palabra);
  return todas;
}

std::optional<std::string> poner_piezas(std::string_view lista, OpcionesLeyenda& opciones) {
  // Works on a copy so that a bad word halfway leaves the caller's options untouched; the copy
  // also carries over the own text and the formats.
  OpcionesLeyenda nuevas = opciones;
  for (const Pieza& p : kPiezas) nuevas.*p.encendida = false;
  for (std::size_t inicio = 0;;) {
    const std::size_t coma = lista.find(',', inicio);
    // For the last word coma is npos, and substr clips the huge length to the end of the list.
    const std::string_view palabra = lista.substr(inicio, coma - inicio);
    const Pieza* p = pieza(palabra);
    // An empty list, a doubled comma or a trailing one yields an empty word, which names no piece.
    // The caller then gets "", so success must be tested as nullopt, not as an empty string.
    if (!p) return std::string(palabra);
    nuevas.*p->encendida = true;
    if (coma == std::string_view::npos) break;
    inicio = coma + 1;
  }
  opciones = std::move(nuevas);
  return std::nullopt;
}

std::string_view palabra_coordenadas(FormatoCoordenadas formato) {
  return palabra_de(kCoordenadas, formato);
}
std::string_view palabra_unidades(UnidadAltitud unidades) { return palabra_de(kUnidades, unidades); }
std::optional<FormatoCoordenadas> coordenadas_de_palabra(std::string_view palabra) {
  return valor_de(kCoordenadas, palabra);
}
std::optional<UnidadAltitud> unidades_de_palabra(std::string_view palabra) {
  return valor_de(kUnidades, palabra);
}

}  // namespace stamping
