// A stamped copy's fingerprint, and whether a copy on disk is already the
// one a run would write, so that a run picking up where another ended
// stamps only what is missing.
//
// The fingerprint is one short line: the program and its version, then
// every choice that shapes the copy, each as "clave=valor", joined by "; ":
//   "generador-overlay 1.0.0; leyenda=posicion,altitud,altitud-relativa,credito;
//    coordenadas=decimal; unidades=m; metadatos=0"
// and, when the caption shows the own text, "; texto=<text>" last, as it
// is (UTF-8). Being last, the free text can't pass for another choice, so
// two runs' fingerprints are equal only when they would write the same
// caption pieces and formats, the same own text and the same segments with
// the same version. An own text that is not shown is not recorded: it
// changes nothing in the copy. The credit mark is the version's own and the
// caption's face the system's: neither is recorded. Every copy a batch
// writes carries its fingerprint as a JPEG comment, first after the JFIF
// header (stamping::OpcionesCopia::comentario).
#ifndef LOTE_HUELLA_H_
#define LOTE_HUELLA_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "archivos/archivo.h"
#include "estampado/overlay.h"
#include "leyenda/opciones_leyenda.h"

namespace lote {

// The program's version, "1.0.0": the project's, as the build sets it.
std::string_view version_programa();

// The longest fingerprint written. Today's options give a few hundred
// bytes at most (the own text is at most 120 characters); a longer one
// (an own text nobody checked) is not written, and its copies are never
// taken for done.
inline constexpr std::size_t kMaxHuella = 1024;

// The fingerprint of the copies made with `leyenda` and `copia` by the
// program at `version`; empty when it would be longer than kMaxHuella.
std::string huella_copia(const stamping::OpcionesLeyenda& leyenda,
                         const stamping::OpcionesCopia& copia,
                         std::string_view version = version_programa());

// Whether the file `ruta_copia` is already the copy of the photo `origen`
// (read from below its source, never through a link) that a run whose
// fingerprint is `huella` would write, so
// that it need not be stamped again. It is when all of these hold:
//   - it is a regular file written strictly after the source was (its
//     modification time is later: a source changed since, or in the same
//     tick of a coarse disk clock, is stamped again);
//   - it starts with the JPEG and JFIF headers and then the comment that
//     holds exactly `huella`, as a batch writes it;
//   - it ends with the JPEG end marker (FF D9), so it was not cut off;
//   - its header decodes, up to the first scan.
// Only the first segments, the header and the last two bytes are read, no
// pixel. An empty `huella`, a file missing or unreadable, or a source that
// can't be read is never done. Names are the caller's: the copy is looked
// for where this run would write it.
bool copia_ya_hecha(const stamping::ArchivoOrigen& origen, const std::string& ruta_copia,
                    std::string_view huella) noexcept;

}  // namespace lote

#endif  // LOTE_HUELLA_H_
