// The run's report as JSON, written like the photos: to a temporary file
// beside the final one, renamed over it only once complete.
//
//   {
//     "origen": ORIGEN, "salida": "DESTINO/overlay",
//     "total": N, "estampadas": K, "ya_hechas": H, "fallidas": F,
//     "interrumpido": bool,
//     "leyenda": {"piezas": ["posicion", ... the pieces shown, in order],
//                 "texto": own text | null, "coordenadas": "decimal" | "gms",
//                 "unidades": "m" | "ft"},
//     "conservar_metadatos": bool, "calidad_original": bool,
//     "banda": {"posicion": "abajo" | "arriba", "tamano": "normal" | "grande",
//               "logo": the logo file as given | null,
//               "logo_huella": its bytes' hash, as the copies record it | null},
//     "omitir_hechas": bool,
//     "fotos": [ one entry per listed name, in the listing's order:
//       {"nombre": ..., "estampada": true, "ya_hecha": bool, "salida": path,
//        "lat": ..., "lon": ..., "alt_msl": ..., "rel_alt": ...,
//        "leyenda": the caption's text, ["fecha": ..., "rumbo": ...,]
//        ["metadatos_omitidos": [ with --conservar-metadatos, each block of
//          the source's metadata left out of the copy and why; not for a
//          copy already made ],]
//        ["calidad_original": bool, with --calidad-original: whether the
//          copy kept its source's JPEG data above the band; not for a copy
//          already made,
//         "calidad_original_motivo": why not (Spanish), when false,]
//        ["perfil_omitido": why the source's colour profile was left out of
//          the copy (Spanish: it describes another colour space than the
//          copy's); only then, and not for a copy already made,]
//        "procedencia": {"lat": "xmp" | "exif" | null, ... the same four
//                        [, "fecha": ..., "rumbo": ...]}}
//       {"nombre": ..., "estampada": false, "motivo": reason, four values}
//       {"nombre": ..., "estampada": false, "motivo": "no se llegó a procesar:
//        la ejecución se interrumpió", four values null}
//     ],
//     "carpetas_fallidas": [ {"carpeta": relative path, "motivo": reason} for
//       each sub-folder a run with -r could not read ],
//     "enlaces_omitidos": [ relative path of each link left out, never
//       followed: one named like a photo, and with -r one to a folder ],
//     "mapa": path of the map written (--mapa: DESTINO/overlay/mapa.kml) |
//       null when none was (not asked, no photo done, or it failed),
//     "sin_posicion_en_mapa": the photos done that the map leaves out for
//       want of a position (0 without a map)
//   }
//
// A photo whose copy was already made this way (--omitir-hechas) is not
// stamped again: it counts among the K "estampadas", and among the H
// "ya_hechas" of them, with "ya_hecha": true and its copy's path; its
// values and caption are those its copy's fingerprint records, the same
// as for one stamped now.
// The four values are those the caption shows ("N/A" where none was found);
// "procedencia" says where each came from: the XMP ("xmp"), EXIF GPS
// ("exif"), or nowhere (null, also for a photo never processed). "fecha"
// and "rumbo" are the capture date and heading as the caption writes them
// without their labels ("2024-06-13 15:12:08 UTC+02:00", "154° SE", "N/A"),
// there only when the caption shows them (null for a photo never
// processed); their "procedencia" names the tag they were read from
// (stamping::nombre_fuente: "exif:DateTimeOriginal", "xmp:GimbalYawDegree",
// ...) or is null. A photo never processed has a null "leyenda".
// Names and reasons that are not valid UTF-8 (a file name in another
// encoding) have each bad byte replaced by U+FFFD, since JSON text is UTF-8.
#ifndef CLI_INFORME_H_
#define CLI_INFORME_H_

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lote/lote.h"
#include "lote/mapa.h"
#include "lote/paralelo.h"

namespace stamping {
class SalidaAtomica;
}

namespace cli {

// `mapa`: what became of the run's map (lote::guardar_mapa).
std::string informe_json(const lote::Lote& lote,
                         const std::vector<std::optional<lote::Resultado>>& resultados,
                         const lote::MapaDelLote& mapa = {});

// A report's file, made (as a temporary file) when the run starts so that
// a path that can't be written is known before any photo is stamped.
// Destroying it unwritten leaves no file behind.
class ArchivoInforme {
 public:
  // Throws std::runtime_error naming the path and the cause.
  explicit ArchivoInforme(const std::string& ruta);
  ~ArchivoInforme();
  ArchivoInforme(const ArchivoInforme&) = delete;
  ArchivoInforme& operator=(const ArchivoInforme&) = delete;

  // Writes `texto` and puts the file in place. Throws std::runtime_error
  // naming the path and the cause, and then leaves no file.
  void escribir(const std::string& texto);

 private:
  std::string ruta_;
  std::unique_ptr<stamping::SalidaAtomica> salida_;
};

}  // namespace cli

#endif  // CLI_INFORME_H_
