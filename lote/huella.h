// A stamped copy's fingerprint, and whether a copy on disk is already the
// one a run would write, so that a run picking up where another ended
// stamps only what is missing.
//
// The fingerprint says how the copy was made and from what. Its first line
// is the run's: the program and its version, then every choice that shapes
// the copy, each as "clave=valor", joined by "; ":
//   "generador-overlay 1.0.0; leyenda=posicion,altitud,altitud-relativa,credito;
//    coordenadas=decimal; unidades=m; metadatos=0"
// and, when the caption shows the own text, "; texto=<text>" last, escaped
// as values are below. Being last, the free text can't pass for another
// choice, so two runs' first lines are equal only when they would write the
// same caption pieces and formats, the same own text and the same segments
// with the same version. An own text that is not shown is not recorded: it
// changes nothing in the copy. The credit mark is the version's own and the
// caption's face the system's: neither is recorded.
//
// Each line after it, "\n" before each, is the photo's:
//   origen=<bytes> <seconds> <hash>  the photo the copy was made from: its
//                                    size, its modification time in whole
//                                    seconds since 1970, rounded down (so
//                                    that Linux, Windows and a card copied
//                                    onto another disk agree), and FNV-1a 64
//                                    (stamping::fnv1a_64) of its first
//                                    kBytesResumen bytes, 16
//                                    lowercase hex digits
//   lat=<from> <value>               the four values as read, each with
//   lon=, alt_msl=, rel_alt=         where it came from: "xmp", "exif" or
//                                    "ninguna"
//   fecha=<source> <date>            only when a date was read: its source
//                                    (stamping::nombre_fuente) and the date,
//                                    "2024-06-13T15:12:08", then "+02:00"
//                                    when the photo gives its offset
//   rumbo=<source> <north> <degrees> only when a heading was read: its
//                                    source, "verdadero" or "magnetico",
//                                    and the degrees as read
// so that a copy found done tells what its caption, the run's report and
// its map were made from without the photo's metadata being read again. A
// value is written as the photo holds it but for '%', control characters
// (line breaks among them), DEL and each byte of a sequence that is not
// valid UTF-8, which are written "%XX" (uppercase hex): so a value stays on
// its line and reads back exactly, and the fingerprint is UTF-8 text
// whatever the photo holds.
//
// Every copy a batch writes carries its fingerprint as a JPEG comment, first
// after the JFIF header (stamping::OpcionesCopia::comentario); one that
// would be longer than kMaxHuella (values of hostile length) is not written,
// and such a copy is never taken for done.
#ifndef LOTE_HUELLA_H_
#define LOTE_HUELLA_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "archivos/archivo.h"
#include "estampado/overlay.h"
#include "leyenda/opciones_leyenda.h"
#include "metadatos/fecha_rumbo.h"
#include "metadatos/posicion.h"

namespace lote {

// The program's version, "1.0.0": the project's, as the build sets it.
std::string_view version_programa();

// The longest fingerprint written. A photo's usual values take about 250
// bytes and the run's choices a few hundred more (the own text is at most
// 120 characters), so this leaves room for long values, not for hostile
// ones: those, or an own text nobody checked, are not recorded.
inline constexpr std::size_t kMaxHuella = 4096;

// The first line of the fingerprint of the copies made with `leyenda` and
// `copia` by the program at `version`; empty when it would be longer than
// kMaxHuella.
std::string huella_copia(const stamping::OpcionesLeyenda& leyenda,
                         const stamping::OpcionesCopia& copia,
                         std::string_view version = version_programa());

// How much of a photo's start its fingerprint hashes: where its EXIF and XMP
// live, so that a photo geotagged or retouched with its modification time
// kept (exiftool -P) is not taken for the one it was.
inline constexpr std::size_t kBytesResumen = 64 * 1024;

// Which photo a copy was made from, as its fingerprint's "origen=" line says.
struct IdentidadOrigen {
  std::uint64_t tamano = 0;
  std::int64_t segundos = 0;
  std::uint64_t resumen = 0;

  bool operator==(const IdentidadOrigen&) const = default;
};

// The identity of the photo `origen` (read from below its source, never
// through a link): one question to the system for its size and time, and
// its first kBytesResumen bytes read. Nothing when it can't be read.
std::optional<IdentidadOrigen> identidad_origen(const stamping::ArchivoOrigen& origen) noexcept;

// What a photo's copy was made from: its four values with where each came
// from, and its date and heading (when the caption asked for them and they
// were found), as the batch read them.
struct ValoresCopia {
  stamping::MetadatosFoto metadatos;
  stamping::FechaRumbo fecha_rumbo;

  bool operator==(const ValoresCopia&) const = default;
};

// The whole fingerprint of the copy of the photo `origen`, with `valores`,
// made by the run whose first line is `huella_lote`; empty when that is
// empty or the whole would be longer than kMaxHuella.
std::string huella_foto(std::string_view huella_lote, const IdentidadOrigen& origen,
                        const ValoresCopia& valores);

// The photo's part of `comentario` when it is exactly a fingerprint that
// huella_foto() writes with `huella_lote` for some photo and values;
// nothing otherwise (another run's or version's first line, a line missing,
// added or written otherwise, one too long).
struct HuellaFoto {
  IdentidadOrigen origen;
  ValoresCopia valores;
};
std::optional<HuellaFoto> leer_huella_foto(std::string_view comentario,
                                           std::string_view huella_lote);

// The values recorded in the file `ruta_copia` when it is already the copy
// of the photo `origen` that a run whose first line is `huella_lote`
// would write, so that it need not be stamped again. It is when all of
// these hold:
//   - it is a regular file that starts with the JPEG and JFIF headers and
//     then a comment holding a fingerprint of this run (leer_huella_foto);
//   - the photo is the one that fingerprint names: same size, same time to
//     the second, same first kBytesResumen bytes (a photo replaced by
//     another of the same name, older or not, or changed since, is stamped
//     again; the copy's own times don't count, so a folder copied with its
//     photos keeps its copies);
//   - it ends with the JPEG end marker (FF D9), so it was not cut off;
//   - its header decodes, up to the first scan.
// Of the copy only its header, a few KiB at a time, and its last two bytes
// are read, no pixel; of the photo its first kBytesResumen bytes. An empty
// `huella_lote`, a file missing or unreadable, or a photo that can't be
// read is never done. Names are the caller's: the copy is looked for where
// this run would write it.
std::optional<ValoresCopia> copia_ya_hecha(const stamping::ArchivoOrigen& origen,
                                           const std::string& ruta_copia,
                                           std::string_view huella_lote) noexcept;

}  // namespace lote

#endif  // LOTE_HUELLA_H_
