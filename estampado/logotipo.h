// A company logo for the band: read once per run from a PNG or JPEG file,
// kept decoded and premultiplied, scaled once to each band height a run
// asks for, and blended over the band's rows.
//
// The file's kind is told by its first bytes, never by its name: a PNG
// (libpng, every colour type: grey, grey with alpha, palette with or
// without tRNS, RGB, RGBA; 1 to 16 bits; interlaced or not; its
// transparency kept, 16-bit samples scaled to 8 bits with rounding; gAMA
// and the other colour chunks are not applied: the samples are taken as
// stored, as the band's own colours are) or a JPEG (the photo codec of
// jpeg_io.h; opaque; its pixels as stored: the EXIF orientation is NOT
// applied, a logo is drawn upright by whoever made it).
//
// A file that can't be used is refused with ErrorLogotipo, whose what() is
// the reason in Spanish, for "No se puede leer el logotipo: <reason>":
//   - it can't be opened or read: the file layer's text with the system's
//     reason ("no se pudo abrir: No such file or directory");
//   - it is empty: "el archivo está vacío";
//   - it starts like neither: "no es una imagen PNG ni JPEG";
//   - wider or taller than kMaxLadoLogotipo, told from its header before
//     any pixel is decoded or any row allocated:
//     "mide 5000 × 300 px; el máximo es 4096 px de lado";
//   - it ends before its picture does: "el archivo está cortado: le falta
//     el final de la imagen";
//   - libpng or libjpeg finds it damaged: "PNG dañado (<library's text>)",
//     "JPEG dañado (<library's text>)", or for a JPEG this codec doesn't
//     decode (12 bits...), "JPEG no admitido (<library's text>)".
// libpng's errors come back through setjmp/longjmp in a leaf function
// with no C++ object live across it, as jpeg_io.cc does for libjpeg; its
// warnings (a damaged ancillary chunk, which it drops) are never printed.
//
// A Logotipo is immutable but for the cache of scaled pictures, which is
// guarded: any number of threads may ask a_altura() at once.
#ifndef ESTAMPADO_LOGOTIPO_H_
#define ESTAMPADO_LOGOTIPO_H_

#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "archivos/archivo.h"

namespace stamping {

// The longest side a logo may have: larger than any band it could sit in
// (a band is a few percent of a photo's height), small enough that its
// decoded picture stays under 64 MiB.
inline constexpr int kMaxLadoLogotipo = 4096;

// what() is the reason, in Spanish, without the leading sentence.
class ErrorLogotipo : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What a user is told of the logo file `ruta` that `e` refused:
// "No se puede leer el logotipo: <ruta>: <reason>".
std::string no_se_puede_leer_logotipo(const std::string& ruta, const ErrorLogotipo& e);

// A picture in 8-bit RGBA, premultiplied by its alpha (each colour sample
// at most its alpha), rows top to bottom, 4 * ancho bytes each, no padding.
struct ImagenRgba {
  int ancho = 0, alto = 0;
  std::vector<uint8_t> pixeles;

  const uint8_t* fila(int y) const {
    return pixeles.data() + static_cast<std::size_t>(y) * ancho * 4;
  }
};

class Logotipo {
 public:
  // Reads the file named by `archivo` (the program's path form: bytes on
  // Linux, UTF-8 on Windows) through the file layer, whole, and decodes it.
  // Throws ErrorLogotipo.
  static std::shared_ptr<const Logotipo> leer(const ArchivoOrigen& archivo);
  // The same from a file's bytes, which came from `ruta` (empty when from
  // no file). Throws ErrorLogotipo.
  static std::shared_ptr<const Logotipo> de_bytes(std::string_view bytes, std::string ruta = {});

  Logotipo(const Logotipo&) = delete;
  Logotipo& operator=(const Logotipo&) = delete;

  // The picture as decoded, premultiplied.
  const ImagenRgba& original() const { return original_; }

  // The file it was read from, as given; empty when read from bytes.
  const std::string& ruta() const { return ruta_; }

  // The FNV-1a 64 hash of the file's bytes as 16 lowercase hex digits: a
  // logo whose file changed gives another, so copies made with the old
  // one are not taken for done.
  const std::string& huella() const { return huella_; }

  // The width of the logo scaled to `alto` rows (at least 1): `alto` times
  // its width over its height, rounded to the nearest (halves up), at
  // least 1.
  int ancho_a_altura(int alto) const;

  // The logo scaled to `alto` rows (at least 1) and ancho_a_altura(alto)
  // columns, its aspect kept, cut to its first `ancho_maximo` columns when
  // wider: nothing past a photo's width is ever shown, and a long thin
  // logo scaled up to a tall band would otherwise take gigabytes. Premultiplied
  // RGBA. Each axis is filtered on its own: where it shrinks, each new
  // pixel is the area-weighted average of the pixels it covers; where it
  // grows, the bilinear blend of the two nearest (pixel centres aligned,
  // edges held), so a 1 x 1 logo gives a uniform block. Both work on
  // premultiplied samples, so fully transparent pixels, whatever colour
  // they hold, add none to their neighbours. Made once for each (alto,
  // cut width) and kept while the Logotipo lives; every caller asking the
  // same gets the same object. Thread-safe. Throws std::invalid_argument
  // for `alto` or `ancho_maximo` under 1, std::bad_alloc.
  std::shared_ptr<const ImagenRgba> a_altura(
      int alto, int ancho_maximo = std::numeric_limits<int>::max()) const;

 private:
  Logotipo(ImagenRgba original, std::string huella, std::string ruta)
      : original_(std::move(original)), huella_(std::move(huella)), ruta_(std::move(ruta)) {}

  const ImagenRgba original_;
  const std::string huella_;
  const std::string ruta_;
  mutable std::mutex mutex_;
  mutable std::map<std::pair<int, int>, std::shared_ptr<const ImagenRgba>> escalados_;
};

// Blends `ancho` pixels of a premultiplied RGBA row `logo` over the 8-bit
// RGB row `fila` of `ancho_fila` pixels, its first pixel at column `x0`;
// the pixels that fall before column 0 or from ancho_fila on are left out.
// Each colour sample becomes
//   s + (d * (255 - a) + 127) / 255       (integer division)
// that is s + d * (255 - a) / 255 rounded to the nearest, where s is the
// logo's premultiplied sample, a its alpha and d the row's sample: exactly
// the "over" operator in 8 bits. A premultiplied sample is at most its
// alpha, so the result never exceeds 255.
void mezclar_fila(const uint8_t* logo, int ancho, uint8_t* fila, int ancho_fila, int x0) noexcept;

}  // namespace stamping

#endif  // ESTAMPADO_LOGOTIPO_H_
