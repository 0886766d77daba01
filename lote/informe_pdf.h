// The run's PDF report (informe/informe_pdf.h), "informe.pdf" in the run's
// output folder, written as the run ends when it asks for it
// (Lote::informe_pdf), by the window and the command alike.
//
// It shows every photo done (stamped now, or skipped as already made, so a
// resumed run's report covers the whole card) with the values its caption
// was made from, and lists the photos that failed with their reasons;
// photos never begun (a stopped run) are in neither. Each photo's date and
// heading are shown whether or not its caption shows them: those the
// caption did not ask for are read from the photo's metadata then.
// Coordinates and altitudes are written as the caption's choices write
// them; the overview's scale is in feet and miles when its altitudes are.
// An empty title is the source folder's last name (nombre_de_origen).
#ifndef LOTE_INFORME_PDF_H_
#define LOTE_INFORME_PDF_H_

#include <optional>
#include <string>
#include <vector>

#include "informe/informe_pdf.h"
#include "lote/lote.h"
#include "lote/mapa.h"
#include "lote/paralelo.h"

namespace lote {

// The report's file name in the output folder.
inline constexpr char kNombreInformePdf[] = "informe.pdf";

// What the report shows of a run over `lote` whose results are
// `resultados` (one per listed name, as estampar_en_paralelo returns
// them): a photo for each one begun, in the listing's order. Reads the
// dates and headings the captions did not ask for.
std::vector<informe::FotoInforme> fotos_del_informe(
    const Lote& lote, const std::vector<std::optional<Resultado>>& resultados);

// What became of a run's report.
struct InformePdfDelLote {
  std::optional<std::string> ruta;  // the report's path, when one was written
  std::string error;  // why it could not be written, a Spanish sentence; or empty
};

// The rule both front ends follow at the end of a run, stopped or not (a
// run that could not go on has no results and so no report): when
// `lote.informe_pdf` and at least one photo is done, writes the report to
// "<carpeta_salida>/informe.pdf" as every output is written (complete, or
// an earlier one left whole). Nothing otherwise, and an earlier report is
// then left as it is. Never throws: a failure is in `error`, "No se pudo
// guardar el informe: " and the technical text, which names the path and
// the reason.
InformePdfDelLote guardar_informe_pdf(const Lote& lote,
                                      const std::vector<std::optional<Resultado>>& resultados);

}  // namespace lote

#endif  // LOTE_INFORME_PDF_H_
