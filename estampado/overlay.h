// The stamped copy of one photo: a translucent black band along the bottom
// (or, when asked, the top: estampado/banda.h) with one centred line of
// white text, written as an RGB JPEG at quality 95.
//
// The photo is first turned upright: one whose EXIF orientation
// (orientacion_exif, metadatos/exif_gps.h) is 2..8 is turned and mirrored
// as that value says (estampado/giro.h), so that the band runs along the
// bottom (or top) of the photo as a person sees it. Everything below is of
// the photo so seen: w x h are its seen width and height, and the copy is
// that size with no orientation of its own.
//
// Geometry for a photo of w x h pixels:
//   banner_h  = h / 20 (rounded down); 0 for photos under 20 px tall;
//               with the size "grande", h * 8 / 100 (rounded down): 1.6
//               times h / 20, taken once (40 px for a 512 px tall photo,
//               where h / 20 is 25; 0 under 13 px);
//   font_size = 2 * banner_h / 5 (rounded down), of that banner_h;
//   the band's rows are the bottom banner_h, from band_top = h - banner_h,
//   or with the place "arriba" the top banner_h, from band_top = 0; it
//   darkens every channel of them to 85/255;
//   with the caption's ink box (left, top, right, bottom) from its drawing
//   point, the caption is drawn at
//     tx = floor((w - (right - left)) / 2)
//     ty = band_top + floor((banner_h - (bottom - top)) / 2) - top
//   so the box sits centred in the band (shifted right by `left`); whatever
//   falls outside the image is clipped.
// A caption whose ink, so placed, would come closer than banner_h / 2 to
// either side edge is laid out at a smaller whole pixel size instead (see
// componer_leyenda): the largest that keeps that margin, never below
// kTamanoMinimoLeyenda px, centred by the same formulas.
// With a logo (OpcionesBanda::logo): margin = banner_h / 10 and
//   logo_h = banner_h - 2 * margin (no logo is drawn when that is under 1),
//   the logo scaled to logo_h rows, its aspect kept
//   (Logotipo::a_altura), sits at column banner_h / 2 and row
//   band_top + margin, cut at the photo's right edge, blended over the
//   darkened band by its own transparency; the caption, centred as above,
//   keeps banner_h / 2 clear of the logo's right edge as it keeps it clear
//   of the photo's edges (the same fit rule, the logo's width taken off
//   the left), and where even kTamanoMinimoLeyenda px would come closer,
//   the logo keeps its place and the caption's ink is cut at that margin.
//
// A photo that needs no turn (orientation 1, none, or one that can't be
// read or lies outside 1..8) is streamed: its rows pass from the decoder to
// the encoder one batch at a time, as stored, and no full frame is held (a
// band at the top is stamped on the first rows as they come). A
// photo to be turned is decoded whole into one picture first (w * h * 3
// bytes, its rows padded to whole cache lines: estampado/giro.h; taken from
// the memory allowance with the rest of the photo's share, in the block a
// batch's worker keeps from photo to photo: EsperaMemoria::bloque), from
// which each seen row is gathered as it is stamped and encoded. Greyscale,
// CMYK and YCCK sources come out RGB.
//
// The source's embedded ICC profile (its "ICC_PROFILE" APP2 segments, in
// one or several parts) is carried into the copy, so that its colours mean
// what they meant, when it describes the copy's colour space: RGB, or grey
// for a greyscale photo whose coded data is kept. A grey or CMYK photo's
// profile is left out of its RGB copy (colour-managed readers refuse a
// profile of another space), and InformeCopia says so; a damaged or
// incomplete one (DecodificadorJpeg::perfil_icc) is left out silently. The
// photo is stamped all the same. The source's EXIF and XMP are carried over only when asked
// (OpcionesCopia); nothing else of its metadata (thumbnails, other
// segments). After the JFIF header the copy holds a comment asked for, its
// EXIF, its XMP (APP1) and its ICC profile (APP2), in that order, those it
// has. A photo with neither an orientation to apply nor a profile, copied
// with no metadata or comment asked, gives the very bytes it gave before
// either was read.
//
// The output is written to a temporary file in the output folder and renamed
// over "<stem>_overlay.jpg" only once complete and flushed, so a failure
// never leaves a partial file under that name nor harms an earlier output.
#ifndef ESTAMPADO_OVERLAY_H_
#define ESTAMPADO_OVERLAY_H_

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "archivos/archivo.h"
#include "archivos/motivos.h"
#include "estampado/banda.h"
#include "estampado/presupuesto_memoria.h"
#include "estampado/reductor.h"
#include "leyenda/texto.h"

namespace stamping {

inline constexpr int kCalidadJpeg = 95;

// What a copy carries besides the pixels; by default nothing.
struct OpcionesCopia {
  // The source's EXIF and XMP, patched to the copy (its orientation upright,
  // its size the copy's, no thumbnail: metadatos/copia_metadatos.h).
  bool conservar_metadatos = false;
  // A JPEG comment (a COM segment) written first after the JFIF header,
  // before any metadata; none when empty. At most 65,533 bytes: a longer
  // one fails the photo. A batch records there how the copy was made
  // (lote/huella.h). It changes no pixel.
  std::string comentario;
  // The photo's own coded data kept outside the band: only the iMCU rows
  // that hold a row of the band or of the caption's ink (from the one
  // that holds the first down, for a band at the bottom; from the top
  // down to the one that holds the last, for a band at the top) are
  // decoded, stamped and coded again, with the photo's own quantization
  // tables and sampling; every other block keeps its coefficients, so it
  // loses nothing more and the copy stays about the photo's size. A photo that can't be treated so (arithmetic coding,
  // CMYK or another colour space, a sampling libjpeg can't code, one to be
  // turned upright first) is stamped the ordinary way, and InformeCopia
  // says why.
  bool calidad_original = false;
  // When above 0, the copy's picture is also made smaller as its rows are
  // written (estampado/reductor.h), its longer side at most this many
  // pixels, and InformeCopia::reducida carries it as JPEG: a document's
  // picture of the copy at no second decode. A copy that keeps the photo's
  // coded data makes it from the coefficients it holds
  // (estampado/reduccion_coeficientes.h). Changes no byte of the copy.
  int lado_reducida = 0;
  // Where the band runs and how tall it is; by default along the bottom,
  // a twentieth of the photo's height.
  OpcionesBanda banda;
  bool operator==(const OpcionesCopia&) const = default;
};

// The choices of `copia` that shape the copy, as "clave=valor" joined by
// "; ": "metadatos=0" or "metadatos=1", then "calidad=original" when
// asked (absent otherwise, so that copies made before the choice existed
// still match a run without it), then the band's (palabras_de_banda:
// none for the default band). What a copy's fingerprint records
// of them; `comentario` is not one (it is where the fingerprint goes). A
// field added to OpcionesCopia stops this from compiling until it is
// either given its word here or said to be none.
std::string palabras_de_copia(const OpcionesCopia& copia);

// What became of a copy's metadata: the blocks asked for but left out, and
// why, in Spanish, one line each.
struct InformeCopia {
  std::vector<std::string> metadatos_omitidos;
  // With OpcionesCopia::calidad_original, why the photo's coded data could
  // not be kept and it was stamped the ordinary way (Spanish, e.g.
  // "codificación aritmética"); empty when it was kept, or not asked.
  std::string calidad_no_conservada;
  // Why the source's ICC profile was left out of the copy (Spanish, e.g.
  // "perfil de color para GRAY, y la copia es RGB"); empty when it was
  // carried, or there was none.
  std::string perfil_omitido;
  // With OpcionesCopia::lado_reducida, the copy's picture made smaller;
  // its JPEG is empty when none was made.
  ImagenReducida reducida;
};
inline constexpr const char* kSufijoSalida = "_overlay.jpg";

// Failure to stamp one photo. what() is "<ruta>: <technical text>";
// motivo() is the reason as the user reads it (see motivo_legible).
class ErrorOverlay : public std::runtime_error {
 public:
  ErrorOverlay(const std::string& ruta, Causa causa, const std::string& tecnico)
      : std::runtime_error(ruta + ": " + tecnico),
        causa_(causa),
        motivo_(motivo_legible(causa, tecnico)) {}

  Causa causa() const noexcept { return causa_; }
  const std::string& motivo() const noexcept { return motivo_; }

 private:
  Causa causa_;
  std::string motivo_;
};

// The output file name for a listed source name: its stem (the name less its
// last extension, unless only dots precede that dot) plus "_overlay.jpg".
// For a path relative to the source (parts joined by kSeparadorRuta) the
// folders are kept and only the last part is renamed, as if alone:
// "sub/.jpg" -> "sub/.jpg_overlay.jpg", as ".jpg" -> ".jpg_overlay.jpg". A
// batch names its outputs with lote::nombres_de_salida(), which starts from
// this and settles clashes.
std::string nombre_salida(std::string_view nombre);

int64_t calcular_banner_h(int64_t h, TamanoBanda tamano = TamanoBanda::kNormal);
// band_top: the band's first row.
int64_t calcular_inicio_banda(int64_t h, int64_t banner_h, PosicionBanda posicion);
int64_t calcular_font_size(int64_t banner_h);

struct Posicion {
  int64_t tx = 0, ty = 0;
  bool operator==(const Posicion&) const = default;
};
Posicion colocar_texto(int64_t w, int64_t h, int64_t banner_h, const Caja& caja,
                       PosicionBanda posicion = PosicionBanda::kAbajo);

// Whether the ink box `caja`, placed by colocar_texto on a photo `w` wide,
// keeps at least banner_h / 2 clear of both side edges, the left one
// moved in by the `ocupado` columns a logo takes. A box with no ink
// always does: there is nothing to cut.
bool deja_margen(int64_t w, int64_t banner_h, const Caja& caja, int64_t ocupado = 0);

// The smallest size the caption is lowered to; one still too wide there is
// centred and clipped equally at both ends.
inline constexpr int kTamanoMinimoLeyenda = 6;

// The caption `texto` laid out for a photo `w` wide with a band of
// `banner_h`: at calcular_font_size(banner_h) when it keeps deja_margen()
// there (exactly the line of that size), else at the largest whole size
// below it that does, found from the size the widths' ratio suggests and
// then one size at a time, or at kTamanoMinimoLeyenda when none does. Never
// larger than that first size: a caption first asked below the minimum
// stays as it is, and so does one drawn with the built-in face, which has
// one size.
LineaTexto componer_leyenda(CatalogoFuentes& fuentes, std::string_view texto, int64_t w,
                            int64_t banner_h, int64_t ocupado = 0);

// Stamps the photo at `ruta_origen` with `texto`, its caption laid out with
// the faces of `fuentes`, and writes `carpeta_salida`/nombre_salida(`nombre`),
// replacing any file of that name. Throws ErrorOverlay on any failure,
// having written nothing under the output name. Threads that each pass a
// catalogue of their own stamp in parallel, since nothing else the stamper
// uses is shared.
void generar_overlay(const std::string& ruta_origen, const std::string& nombre,
                     const std::string& texto, const std::string& carpeta_salida,
                     CatalogoFuentes& fuentes);

// The same for the photo `origen` (a batch's are read from below its
// source folder, never through a link: archivos/archivo.h), writing
// `carpeta_salida`/`archivo_salida`: a batch whose names would clash
// chooses other output names. The photo takes its memory as
// `espera` says (by default from the process's allowance, never giving
// up); when its run is stopped while it waits, it throws
// EsperaAbandonada: the photo was not begun and nothing was written. The
// copy carries what `copia` asks for.
InformeCopia generar_overlay_como(const ArchivoOrigen& origen, const std::string& texto,
                                  const std::string& carpeta_salida,
                                  const std::string& archivo_salida, CatalogoFuentes& fuentes,
                                  const EsperaMemoria& espera = {},
                                  const OpcionesCopia& copia = {});

// The stamped copy of the photo whose file's bytes are `jpeg`, with the
// caption `texto`, into `salida` (its contents replaced, its storage reused):
// the very bytes generar_overlay() writes, no file touched. What the stamper
// costs apart from the file layer (benchmarks). Throws ErrorOverlay naming
// "(en memoria)".
InformeCopia estampar_en_memoria(std::string_view jpeg, const std::string& texto,
                                CatalogoFuentes& fuentes, std::string& salida,
                                const OpcionesCopia& copia = {});

// The photo `origen` decoded for a preview, no file written: at
// the smallest reduced scale that still fills a box `ancho` x `alto`
// (DecodificadorJpeg::reducir), a fraction of a full decode's cost for a
// box a few hundred pixels wide, and turned upright as a copy is (the box
// is the seen picture's). Its memory is taken as `espera` says.
// Throws ErrorOverlay as generar_overlay_como does.
ImagenRgb decodificar_reducida(const ArchivoOrigen& origen, int ancho, int alto,
                              const EsperaMemoria& espera = {});

// Band and caption `texto` drawn on `imagen` by the rules above for its
// size, as a copy of that size with the band `banda` would have them.
void estampar_imagen(ImagenRgb& imagen, const std::string& texto, CatalogoFuentes& fuentes,
                     const OpcionesBanda& banda = {});

}  // namespace stamping

#endif  // ESTAMPADO_OVERLAY_H_
