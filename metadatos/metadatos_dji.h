// Flight metadata of one drone photo, scraped from the XMP attributes that
// the drone writes into the file.
//
// The reader does not parse JPEG segments or XML: it scans the raw bytes for
//   <Name>="<value>"   or   <Name>='<value>'
// where <Name> is one of the four attribute names below (ASCII, case
// sensitive, matched also as the tail of a longer, namespaced name), the
// equals sign and the opening quote follow at once, and <value> is one or more
// bytes up to the next quote of the same kind (line breaks and any other byte
// included). An empty value, or an opening quote never closed, is passed over
// and the scan goes on. The first complete occurrence in double quotes in the
// file wins; only when there is none does the first complete one in single
// quotes (XML allows either; drones write double ones).
//
// A value longer than kMaxValorDji bytes counts as not found, like one never
// closed, and the scan goes on past it: no drone writes one, and the limit
// lets a file be read in pieces with bounded memory, whatever its size.
//
// The four searches run in a fixed order: rel_alt, alt_msl, lat, lon. A value
// that is not strictly valid UTF-8 (truncated or overlong sequences, stray
// continuation bytes, surrogates, code points above U+10FFFF) ends the reading
// there: that field and every field searched after it stay "N/A". A file that
// can't be opened or read (missing, a folder, not a regular file, no
// permission, a link where a run's photo was: archivos/archivo.h's
// ArchivoOrigen) gives all four "N/A". No failure leaves the reader.
#ifndef METADATOS_METADATOS_DJI_H_
#define METADATOS_METADATOS_DJI_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "archivos/archivo.h"

namespace stamping {

// What a value not found reads, in the caption and in every report.
inline constexpr char kNoDisponible[] = "N/A";

// Plain value; each text is UTF-8, exactly as the file holds it (sign, digits
// and spacing kept). kNoDisponible means not found.
struct MetadatosDji {
  std::string lat = kNoDisponible;      // GpsLatitude
  std::string lon = kNoDisponible;      // GpsLongitude
  std::string alt_msl = kNoDisponible;  // AbsoluteAltitude
  std::string rel_alt = kNoDisponible;  // RelativeAltitude

  bool operator==(const MetadatosDji&) const = default;
};

inline constexpr std::size_t kMaxValorDji = 64 * 1024;

// Reads the file `archivo`, in pieces, and scrapes its four values. The
// reading stops once all four are found.
MetadatosDji obtener_metadatos_dji(const ArchivoOrigen& archivo) noexcept;

// The same, leaving in `inicio` the file's first `largo_inicio` bytes (all of
// a shorter file) for the steps that complete what this one misses; only the
// bytes read are guaranteed there when all four values are found. Empty when
// the file can't be read. When `corte` is given it is asked, each time more
// bytes join `inicio`, how many of them those steps need whatever follows;
// once it answers, `inicio` is cut to that many and grows no more, so that
// a photo whose metadata is short costs no more memory than that.
MetadatosDji obtener_metadatos_dji(
    const ArchivoOrigen& archivo, std::string& inicio, std::size_t largo_inicio,
    std::optional<std::size_t> (*corte)(std::string_view inicio) = nullptr) noexcept;

// The same scan over bytes already in memory.
MetadatosDji extraer_metadatos_dji(std::string_view bytes) noexcept;

// The file reader's piecewise scan over bytes in memory handed over `pieza`
// bytes at a time (0 counts as 1), for the tests and the fuzzer to hold the
// piecewise reading to extraer_metadatos_dji() at any piece size.
MetadatosDji extraer_metadatos_dji_por_piezas(std::string_view bytes,
                                              std::size_t pieza) noexcept;

// The value of the attribute `nombre` in `bytes`, by the matching rule of
// the four values above (the tail of a longer name too; an empty value, or
// one longer than kMaxValorDji, passed over; double quotes before single
// ones), for every other reader of XMP attributes: the other forms
// metadatos/posicion.h looks for, the date and heading of
// metadatos/fecha_rumbo.h. Not checked for UTF-8; nullopt when there is none.
std::optional<std::string_view> primer_atributo_dji(std::string_view bytes,
                                                    std::string_view nombre) noexcept;

// True when `bytes` is well-formed UTF-8 by the strict rules above.
bool es_utf8_valido(std::string_view bytes) noexcept;

}  // namespace stamping

#endif  // METADATOS_METADATOS_DJI_H_
