// What the caption says: its pieces, each on or off, and the formats of its
// coordinates and altitudes; and the composition of its text from a photo's
// values. With the options left as they are (OpcionesLeyenda{}) the text is
// the caption the program always wrote, byte for byte:
//   "LAT: <lat> | LON: <lon> | ALT (MSL): <alt>m | RELATIVE ALT: <rel>m | <credit>"
//
// The pieces, always in this order and joined with " | ":
//   position           "LAT: <lat> | LON: <lon>"
//   altitude           "ALT (MSL): <alt>"
//   relative altitude  "RELATIVE ALT: <rel>"
//   date and time      "DATE: 2024-06-13 15:12:08", then " UTC" for a zero
//                      offset or " UTC+02:00" / " UTC-05:30" for another,
//                      nothing when the file gives none; "DATE: N/A"
//   heading            "HEADING: 154° SE", then " (magnetic)" when the
//                      file says so; "HEADING: N/A"
//   own text           the user's text, as it is (an empty one is left out)
//   credit             the credit mark
//
// Coordinates: kDecimal writes the texts as the photo holds them (even one
// that is no number); kGms writes the numeric value of each text in degrees,
// minutes and seconds, 46°50'34.00"N: whole degrees, minutes and seconds with
// two digits before the point, the total rounded half away from zero to
// hundredths of a second (so 59.995" carries into the minutes and on into
// the degrees), then the hemisphere letter: S or W below zero once rounded,
// else N or E (180 and -180 are 180°00'00.00"E and W).
//
// Altitudes: a value not found reads "N/A", with no unit, in either form.
// kMetros writes the text and "m" as the photo holds it; kPies writes the value in feet (1 ft
// = 0.3048 m) with one decimal, rounded half away from zero, a minus sign
// only when below zero once rounded, then "ft"; "N/A" with no unit.
//
// Heading: the value taken modulo 360 into [0, 360), rounded to whole degrees
// half away from zero (so 359.6 reads 0), then the 8-point compass letters
// of those degrees, each point 45° wide and centred on its direction (N for
// 338..22, NE for 23..67, ...).
//
// Numbers (gms, ft, heading) are read exactly, not in floating point, from
// plain decimals (metadatos/decimal.h: spaces around, an optional sign,
// digits with an optional point and decimals). Anything else (empty, "N/A",
// exponents, a comma), more than 18 significant digits or decimals, a
// latitude past ±90 or a longitude past ±180, reads "N/A".
#ifndef LEYENDA_OPCIONES_LEYENDA_H_
#define LEYENDA_OPCIONES_LEYENDA_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "metadatos/fecha_rumbo.h"
#include "metadatos/metadatos_dji.h"

namespace stamping {

enum class FormatoCoordenadas { kDecimal, kGms };
enum class UnidadAltitud { kMetros, kPies };

struct OpcionesLeyenda {
  bool posicion = true;
  bool altitud = true;
  bool altitud_relativa = true;
  bool fecha = false;
  bool rumbo = false;
  bool texto_propio = false;
  bool credito = true;
  std::string texto;  // the own text, shown when texto_propio
  FormatoCoordenadas coordenadas = FormatoCoordenadas::kDecimal;
  UnidadAltitud unidades = UnidadAltitud::kMetros;

  bool operator==(const OpcionesLeyenda&) const = default;
};

// A photo's values for the caption. Date and heading are read only when the
// options ask for them; nullopt is "N/A".
struct ValoresLeyenda {
  MetadatosDji datos;
  std::optional<FechaCaptura> fecha;
  std::optional<RumboCamara> rumbo;
};

// The caption's text for `valores` with the pieces and formats of
// `opciones`, ending (when the credit is on) in `credito`. Every piece off
// gives "".
std::string componer_texto(const ValoresLeyenda& valores, const OpcionesLeyenda& opciones,
                           std::string_view credito);

// The pieces one at a time, as componer_texto writes them.
std::string texto_coordenada(std::string_view valor, bool es_latitud, FormatoCoordenadas formato);
std::string texto_altitud(std::string_view valor, UnidadAltitud unidades);
std::string texto_fecha(const std::optional<FechaCaptura>& fecha);
std::string texto_rumbo(const std::optional<RumboCamara>& rumbo);

// The coordinate `valor` as a plain decimal with exactly `decimales` places
// (at most 9), rounded half away from zero, read as texto_coordenada reads
// it: "+46.8427776" gives "46.8427776" with 7, "-91.99" gives
// "-91.9900000"; a minus sign only when below zero once rounded. nullopt
// for a value that is no number or out of range (past ±90 for a latitude,
// ±180 for a longitude), "N/A" included. For the run's map (lote/mapa.h).
std::optional<std::string> grados_decimales(std::string_view valor, bool es_latitud,
                                            int decimales);

// The own text's longest length, in characters (code points).
inline constexpr std::size_t kMaxTextoPropio = 120;

// Why `texto` can't be the caption's own text, as a Spanish sentence for the
// user, or nullopt when it can: it must be valid UTF-8, one line without
// control characters, with no letter written right to left (leyenda/
// direccion.h: the caption is laid out left to right only, so a Hebrew or
// Arabic word would be drawn backwards), and at most kMaxTextoPropio
// characters. Whether the caption's face can draw it is the font
// catalogue's to say.
std::optional<std::string> problema_texto_propio(std::string_view texto);

class CatalogoFuentes;

// Why `texto` can't be the caption's own text with the faces of `fuentes`:
// the Spanish sentence naming its first character the caption's face has no
// glyph for (it would be drawn as an empty box), or nullopt.
std::optional<std::string> falta_de_glifos(std::string_view texto, CatalogoFuentes& fuentes);

// The caption's choices as words, the same in the command's options, its
// report and the window's remembered settings: the pieces
//   posicion, altitud, altitud-relativa, fecha, rumbo, texto, credito
// the coordinates "decimal" or "gms", the altitudes "m" or "ft".

// The words of the pieces `opciones` shows, in the caption's order.
std::vector<std::string> piezas_de_leyenda(const OpcionesLeyenda& opciones);
// "posicion, altitud, ...": every piece's word, for a message.
std::string palabras_de_piezas();
// Shows exactly the pieces the comma-separated `lista` names, in any order
// and repeated or not, and hides the others. Returns the first word that
// names no piece, leaving `opciones` unchanged, or nullopt.
std::optional<std::string> poner_piezas(std::string_view lista, OpcionesLeyenda& opciones);

std::string_view palabra_coordenadas(FormatoCoordenadas formato);
std::string_view palabra_unidades(UnidadAltitud unidades);
std::optional<FormatoCoordenadas> coordenadas_de_palabra(std::string_view palabra);
std::optional<UnidadAltitud> unidades_de_palabra(std::string_view palabra);

}  // namespace stamping

#endif  // LEYENDA_OPCIONES_LEYENDA_H_
