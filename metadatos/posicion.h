// The values the caption shows, for photos of every maker: the DJI reader's
// four values (metadatos/metadatos_dji.h), then, for each field it left "N/A"
// only, the first of these sources that has it:
//
//   1. the same DJI values written otherwise, in the metadata segments before
//      the first scan, with the reader's matching rules (the name also as the
//      tail of a prefixed name, case-sensitive, strictly valid UTF-8, the first
//      complete occurrence; each form below tried in this order):
//        - the attribute GpsLongtitude="…" (a misspelling of some firmware),
//          for the longitude; attributes are matched by the reader's own
//          scan (primer_atributo_dji), so one whose value is longer than
//          kMaxValorDji is passed over here too, and one in single quotes
//          counts when there is none in double quotes;
//        - the element form <prefix:Name>value</prefix:Name> of the four names
//          and of GpsLongtitude, as photo tools rewrite XMP; the value is the
//          text up to the next '<', not empty and not only white space;
//        - Parrot's relative altitude AboveGroundAltitude, as attribute or
//          element: a plain decimal ([+-]digits[.digits]) is shown verbatim,
//          a fraction n/d as a signed decimal with 2 places; anything else
//          is not a value;
//   2. EXIF GPS (metadatos/exif_gps.h) for latitude, longitude and altitude.
//
// The relative altitude has no EXIF tag: without an XMP value it stays
// "N/A". A value the reader found is never changed.
#ifndef METADATOS_POSICION_H_
#define METADATOS_POSICION_H_

#include <optional>
#include <string>
#include <string_view>

#include "metadatos/metadatos_dji.h"

namespace stamping {

// Where a value came from. kNinguna: nowhere, the field is "N/A".
enum class Procedencia { kNinguna, kXmp, kExif };

struct Procedencias {
  Procedencia lat = Procedencia::kNinguna;
  Procedencia lon = Procedencia::kNinguna;
  Procedencia alt_msl = Procedencia::kNinguna;
  Procedencia rel_alt = Procedencia::kNinguna;

  bool operator==(const Procedencias&) const = default;
};

// A photo's four values with where each came from. Plain value.
struct MetadatosFoto {
  MetadatosDji datos;
  Procedencias procedencia;

  bool operator==(const MetadatosFoto&) const = default;
};

// The value of the first element <prefix:nombre>value</prefix:nombre> in
// `xmp` (the element form above: an opening tag whose name ends in
// `nombre`, the text up to the next '<', not only white space), unchecked
// for UTF-8; nullopt when there is none.
std::optional<std::string_view> primer_elemento_xmp(std::string_view xmp,
                                                    std::string_view nombre) noexcept;

// "xmp", "exif", or "" for kNinguna.
std::string_view nombre_procedencia(Procedencia p) noexcept;

// Fills the fields of `datos` that are "N/A" from `bytes` (the photo's bytes
// from its start) as described above. The fields that hold a value count
// as the XMP's. Never fails outward: a field it can't fill stays "N/A".
MetadatosFoto completar_metadatos(MetadatosDji datos, std::string_view bytes) noexcept;

// The DJI reader on the file `archivo` and then completar_metadatos over the
// file's first 2 MiB, with memory bounded whatever the file's size; of
// those, only the bytes up to the end of the metadata segments are held
// once that end is known. A file that can't be read gives all four "N/A".
MetadatosFoto leer_metadatos_foto(const ArchivoOrigen& archivo) noexcept;

}  // namespace stamping

#endif  // METADATOS_POSICION_H_
