// The parts of a batch run that touch no widget: preparing the output folder,
// listing the photos of the source folder, stamping one photo and wording the
// closing report. Plain C++ without Qt, so they run without a display; the
// folder calls themselves go through the engine's file layer
// (archivos/archivo.h), which holds what differs between the systems.
//
// Paths are byte strings: on Linux whatever bytes the file system holds, on
// Windows UTF-8. They are neither validated nor normalised; a relative path
// refers to the working folder. Joins use the platform's path separator.
#ifndef LOTE_LOTE_H_
#define LOTE_LOTE_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "archivos/archivo.h"
#include "estampado/overlay.h"
#include "estampado/presupuesto_memoria.h"
#include "leyenda/opciones_leyenda.h"
#include "metadatos/fecha_rumbo.h"
#include "metadatos/posicion.h"

namespace stamping {
class CatalogoFuentes;
}

namespace lote {

// The credit mark every caption ends with, in the window and the command.
inline constexpr char kCopyright[] = "© Peltaron";

// What a run says when its set-up fails, before the ErrorCarpeta's text, and
// when the source holds no photo.
inline constexpr char kFalloCarpetaSalida[] = "No se pudo crear la carpeta de salida:";
inline constexpr char kFalloCarpetaOrigen[] = "No se pudo leer la carpeta de origen:";
inline constexpr char kSinArchivos[] = "No hay imágenes en la carpeta seleccionada.";

// A folder that a run could not prepare: the output folder could not be made
// or the source folder could not be listed. what() is "<carpeta>: <motivo>".
class ErrorCarpeta : public std::runtime_error {
 public:
  ErrorCarpeta(std::string carpeta, const std::error_code& causa);

  const std::string& carpeta() const noexcept { return carpeta_; }
  const std::string& motivo() const noexcept { return motivo_; }
  // Which step of a run's set-up failed (kFalloCarpetaSalida or
  // kFalloCarpetaOrigen), as preparar_lote says; empty otherwise.
  std::string_view paso() const noexcept { return paso_; }
  void poner_paso(std::string_view paso) noexcept { paso_ = paso; }

 private:
  std::string carpeta_;
  std::string motivo_;
  std::string_view paso_;
};

// True when `nombre` ends in ".jpg" or ".jpeg", letters compared without
// case (stamping::plegar_caso; only ASCII letters can match). A name that is only the extension (".jpg") counts; a name
// without the dot ("jpg") does not, nor do ".jpe", ".jfif" or ".png".
bool es_nombre_jpeg(std::string_view nombre) noexcept;

// `carpeta` joined with `nombre` by the platform's separator.
std::string unir_ruta(const std::string& carpeta, const std::string& nombre);

// Makes "<ruta_destino>/overlay" with any missing parents and returns it. A
// folder already there is fine; the temporary files that a killed run left
// in it over an hour ago are removed (stamping::borrar_temporales_viejos). Throws ErrorCarpeta naming that folder when it
// can't be made (a parent is a regular file, no permission, ...).
std::string crear_carpeta_salida(const std::string& ruta_destino);

// The names of the entries of `ruta_origen` that es_nombre_jpeg() keeps, one
// level deep and in the order the listing returns them (no sorting). Entries
// of every kind but links are kept, folders named "x.jpg" too: the stamper
// turns those down later. A link or junction under such a name, whatever it
// leads to (a photo elsewhere, a folder, nothing), is never read: nothing
// outside the folder is. It is left out and its name added to
// `enlaces_omitidos`. The listing is read once, so whatever appears
// afterwards is not part of it. Throws ErrorCarpeta naming `ruta_origen`
// when it can't be listed (missing, not a folder, unreadable).
std::vector<std::string> listar_jpeg(const std::string& ruta_origen,
                                     std::vector<std::string>& enlaces_omitidos);
std::vector<std::string> listar_jpeg(const std::string& ruta_origen);  // links dropped unnamed

// Every photo under `ruta_origen`, at any depth, as a path relative to it
// (its parts joined by the platform's separator), for a run that takes
// sub-folders too (a memory card's DCIM/100MEDIA, 101MEDIA, one folder per
// flight...). The order is the same on every system and disk: each folder's
// entries sorted by their bytes, a sub-folder's photos at its place in that
// order (depth first). Nothing outside the tree is read: only real folders
// are entered, each opened from its parent without following a link (so a
// folder swapped for a link after its parent was listed is not entered
// either), and no link or junction is followed, to a folder (so no loop) or
// to a file. Such a link, when it leads to a folder or bears a photo's name
// (dangling or not), is named in `enlaces_omitidos` by its relative path;
// other links are no photos and pass unnamed. `carpeta_salida`, the run's
// output folder, is never entered, wherever it lies. A sub-folder that can't
// be listed is left out and named in `carpetas_fallidas` (its relative path
// and why), and the walk goes on. Throws ErrorCarpeta naming `ruta_origen`
// when the source itself can't be listed.
//
// At most a few dozen folders are held open at once, however deep the tree.
// `antes_de_abrir`, when given, is called with each sub-folder's relative
// path after its parent was listed and just before it is opened: a test's
// way to change the tree at that moment.
struct ListadoArbol {
  std::vector<std::string> archivos;
  std::vector<ErrorCarpeta> carpetas_fallidas;
  std::vector<std::string> enlaces_omitidos;
};
ListadoArbol listar_jpeg_arbol(
    const std::string& ruta_origen, const std::string& carpeta_salida,
    const std::function<void(const std::string& relativa)>& antes_de_abrir = {});

// The line that names a sub-folder the walk could not read, UTF-8:
// "<carpeta>: no se pudo leer la carpeta (<motivo>)".
std::string linea_carpeta_fallida(const ErrorCarpeta& error);

// The output file name of each of `archivos` (the names a run listed, or
// paths relative to the source), in the same order, as a path relative to
// the output folder: the one place where a run's outputs are named. Each
// gets stamping::nombre_salida() (a relative path keeps its folders) unless
// that name is taken: by the output of a name that sorts before it (by
// bytes), or by one of the run's own photos, when the source folder lies in
// the output folder (`origen_en_salida` is then its path relative to the
// output folder, empty for the output folder itself). It then gets the
// first free "<stem>_overlay (2).jpg", "(3)", ... Names are compared as
// case-insensitive disks (exFAT, NTFS) compare them, whole relative paths
// with stamping::plegar_caso(), so that "Ñandú.jpg" and "ñandú.jpg", or
// "VUELO_É/a.jpg" and "vuelo_é/a.jpg", get two files on every disk. So no
// output of a run replaces another, or one of its photos, whatever the
// order the photos are done in.
std::vector<std::string> nombres_de_salida(const std::vector<std::string>& archivos,
                                           const std::optional<std::string>& origen_en_salida);

// The same for `archivos` listed in `carpeta_origen`, written into
// `carpeta_salida`: whether, and where, the source lies in the output
// folder is found on disk, whichever way the two folders are spelt (a
// folder between them that can't be listed hides it).
std::vector<std::string> nombres_de_salida(const std::string& carpeta_origen,
                                           const std::vector<std::string>& archivos,
                                           const std::string& carpeta_salida);

// "<nombre>: guardada como <archivo_salida>" when `archivo_salida` is not
// the name the photo would get without a clash; empty otherwise.
std::string nota_de_salida(const std::string& nombre, const std::string& archivo_salida);

// The room in memory a run gives its photos' reduced pictures
// (Resultado::jpeg_reducido) while it goes on: about 240 pictures of a
// detailed 12 MP photo at two a page. Past it they go to the run's scratch
// file (lote/reducidas.h), so that a run of thousands of photos holds no
// more than this.
inline constexpr std::size_t kMemoriaReducidas = std::size_t{64} << 20;

// A reduced picture put in a run's scratch file: its bytes from `desde`.
// The file goes once no result refers to it.
struct ReducidaEnDisco {
  std::shared_ptr<stamping::ArchivoTemporal> archivo;
  std::uint64_t desde = 0;
  std::size_t largo = 0;
};

// What came of stamping one photo: `salida` is the stamped copy's path when
// `hecho`; `motivo` explains a failure in a Spanish sentence for the user
// (stamping::motivo_legible), UTF-8. `datos` holds the four values read
// ("N/A" for those that could not be, and all of them when the photo could
// not be read at all) and `procedencia` where each came from; `leyenda` the
// caption composed for it, and `fecha_rumbo` its capture date and heading
// with their sources, when the caption asks for them (empty otherwise, and
// when the photo could not be read).
struct Resultado {
  bool hecho = false;
  // Done without stamping: the copy was already the one this run would
  // write (Lote::omitir_hechas, copia_ya_hecha in lote/huella.h). `salida`
  // is its path; the values, their sources and the caption are those its
  // fingerprint records, which a photo stamped afresh would give;
  // `metadatos_omitidos` is left empty, as it is not known.
  bool ya_hecha = false;
  std::string motivo;
  std::string salida;
  stamping::MetadatosDji datos;
  stamping::Procedencias procedencia;
  std::string leyenda;
  stamping::FechaRumbo fecha_rumbo;
  // The source's metadata blocks the copy was asked to carry but could not
  // (stamping::InformeCopia), one Spanish line each.
  std::vector<std::string> metadatos_omitidos;
  // Why the copy was stamped the ordinary way though its source's quality
  // was to be kept (stamping::InformeCopia); empty otherwise.
  std::string calidad_no_conservada;
  // Why the source's colour profile was left out of the copy
  // (stamping::InformeCopia); empty otherwise, and for a copy already made.
  std::string perfil_omitido;
  // The copy's picture made smaller for the run's report, JPEG, made as the
  // copy was written (stamping::OpcionesCopia::lado_reducida): only when a
  // report is asked for, the copy was stamped in this run and the run's
  // room for such pictures was not full (kMemoriaReducidas). Past that
  // room, `reducida_en_disco` holds it instead. With neither, the report
  // reduces the copy itself.
  std::string jpeg_reducido;
  std::optional<ReducidaEnDisco> reducida_en_disco;
};

// Puts `metadatos` and `fecha_rumbo` into `resultado` and composes its
// caption from them with `leyenda`, ending in `copyright`: `resultado`'s
// datos, procedencia, fecha_rumbo and leyenda.
void poner_valores(stamping::MetadatosFoto metadatos, stamping::FechaRumbo fecha_rumbo,
                   const stamping::OpcionesLeyenda& leyenda, std::string_view copyright,
                   Resultado& resultado);

// Reads the values the caption of the photo `foto` shows (its flight
// metadata, and its date and heading only when `leyenda` shows them) and
// puts them into `resultado` with poner_valores(), as estampar_foto() does.
void leer_leyenda(const stamping::ArchivoOrigen& foto, const stamping::OpcionesLeyenda& leyenda,
                  std::string_view copyright, Resultado& resultado);

// Stamps the photo `nombre` of `carpeta_origen` into `carpeta_salida` as
// `archivo_salida`, the name nombres_de_salida() chose for it (it may name
// sub-folders of `carpeta_salida`: they are made as needed): reads its
// flight metadata (stamping::leer_metadatos_foto), and its date and heading
// only when `leyenda` shows them (stamping::leer_fecha_rumbo_foto), builds
// the caption with the pieces and formats of `leyenda` (by default the
// caption of every run so far), ending in `copyright`, with the faces of
// `fuentes`, and writes the stamped copy, which carries what `copia` asks
// for and its fingerprint (huella_foto: huella_copia of `leyenda` and
// `copia`, the photo's identity, taken before its values are read, and the
// values read; in place of any comment `copia` names).
// The photo is read from below `carpeta_origen`, never through a link
// (stamping::ArchivoOrigen): one swapped for a link since the listing, or
// whose folder was, fails with the reason of Causa::kEnlace, no value read
// through it and nothing written.
// Every failure of the stamper is caught and returned with its reason; none
// leaves this function. Threads that each pass their own catalogue may
// stamp at the same time, and the outputs are byte for byte the same
// whatever the thread.
//
// The photo waits for its memory as `espera` says (estampado/
// presupuesto_memoria.h). When `espera.parar` is set while it waits, the
// photo is not begun: stamping::EsperaAbandonada, the one exception that
// leaves this function, says so, and nothing was written.
Resultado estampar_foto(const std::string& carpeta_origen, const std::string& nombre,
                        std::string_view copyright, const std::string& carpeta_salida,
                        stamping::CatalogoFuentes& fuentes, const std::string& archivo_salida,
                        const stamping::EsperaMemoria& espera = {},
                        const stamping::OpcionesLeyenda& leyenda = {},
                        const stamping::OpcionesCopia& copia = {});

// The closing report of a run over `total` kept names, UTF-8:
//   no failure:  "Se han procesado <total> imágenes."
//   failures:    "Se han procesado <K> de <total> imágenes.\n"
//                "No se pudieron procesar: <a>, <b>, ..."
// where K = total - fallidas.size(). At most kMaxNombresCierre names are
// listed, in the order given; when there are more, ", …" follows them.
inline constexpr std::size_t kMaxNombresCierre = 10;
std::string texto_cierre(std::size_t total, const std::vector<std::string>& fallidas);

// The same for a run that stopped early: `hechas` photos were stamped out of
// `total`, and some of the others may never have been tried. The first line
// reads "Se han procesado <hechas> de <total> imágenes." unless hechas is
// total.
//
// A run over sub-folders adds, for those it could not read, a line
// "No se pudieron leer las carpetas: <a>, <b>, ..." and a run that left
// links out (listar_jpeg, listar_jpeg_arbol) a last line
// "Se omitieron los enlaces: <a>, <b>, ..." (at most kMaxNombresCierre names
// each).
std::string texto_cierre(std::size_t hechas, std::size_t total,
                         const std::vector<std::string>& fallidas,
                         const std::vector<std::string>& carpetas_fallidas = {},
                         const std::vector<std::string>& enlaces_omitidos = {});

}  // namespace lote

#endif  // LOTE_LOTE_H_
