// A photo turned upright: the picture a person is meant to see of one stored
// with an EXIF orientation (metadatos/exif_gps.h, orientacion_exif), made
// from the stored rows.
//
// For a stored picture of ancho x alto pixels, each seen pixel (x, y) is the
// stored pixel
//   1  (x, y)                          as stored
//   2  (ancho-1-x, y)                  mirrored left to right
//   3  (ancho-1-x, alto-1-y)           turned 180 degrees
//   4  (x, alto-1-y)                   mirrored top to bottom
//   5  (y, x)                          transposed
//   6  (y, alto-1-x)                   turned 90 degrees clockwise
//   7  (ancho-1-y, alto-1-x)           transversed
//   8  (ancho-1-y, x)                  turned 90 degrees anticlockwise
// and the seen picture is alto x ancho for 5..8. Any other value is taken
// as 1: nothing is turned.
#ifndef ESTAMPADO_GIRO_H_
#define ESTAMPADO_GIRO_H_

#include <cstddef>
#include <cstdint>

namespace stamping {

// Seen rows made at a time from a stored picture: at 64, a quarter turn
// reads 192 bytes of a stored row for each seen column of a batch (three
// whole cache lines) and runs three times as fast as at 16 on a 20 MP photo.
inline constexpr int kFilasPorLoteGiro = 64;

// Seen columns of a batch gathered at a time (a tile): 64 columns of 64
// rows read 64 x 192 bytes of stored rows and write as much, together well
// within a core's first-level cache.
inline constexpr int kColumnasPorTeselaGiro = 64;

// What the block a stored picture is kept in should be aligned to (a cache
// line) for a batch to read whole lines of it.
inline constexpr std::size_t kAlineacionCuadro = 64;

// Whether a photo of EXIF orientation `orientacion` is seen on its side
// (5..8): its seen width is its stored height.
constexpr bool de_lado(int orientacion) { return orientacion >= 5 && orientacion <= 8; }

class Giro {
 public:
  Giro(int orientacion, int ancho, int alto);

  // Whether the seen picture is the stored one (orientation 1 or unknown).
  bool ninguno() const { return ninguno_; }
  // The seen picture's size.
  int ancho() const { return ancho_; }
  int alto() const { return alto_; }

  // The stored picture as the turn keeps it, its "cuadro": a block of
  // bytes_cuadro() bytes, stored row y (3 bytes for each of the stored
  // width's pixels, left to right) at fila_guardada(cuadro, y), for a
  // decoder to write each row there.
  // Rows are padded to whole cache lines and placed so that, in a block
  // aligned to kAlineacionCuadro, each batch of kFilasPorLoteGiro seen rows
  // of a quarter turn starts on a line of every stored row. Any alignment
  // gives the same pixels, only slower. The padding is never read.
  std::size_t bytes_cuadro() const;
  uint8_t* fila_guardada(uint8_t* cuadro, int y) const {
    return cuadro + desfase_ + static_cast<std::ptrdiff_t>(y) * paso_fila_;
  }

  // Writes the seen picture's rows y0 .. y0+n-1 (ancho() * 3 bytes each)
  // into filas[0..n), taking them from `cuadro`, the whole stored picture
  // laid out as above. For a quarter turn, where each seen row is a stored
  // column, the batch is gathered a tile of kColumnasPorTeselaGiro seen
  // columns at a time, whose stored rows stay in cache while each of its
  // seen rows is written; more rows at a time read the stored picture
  // faster (kFilasPorLoteGiro). Any y0 and n within the seen picture.
  void copiar_filas(const uint8_t* cuadro, uint8_t* const* filas, int y0, int n) const;

  // The whole seen picture into `destino`, its rows one after the other.
  void copiar(const uint8_t* cuadro, uint8_t* destino) const;

 private:
  bool ninguno_;
  bool traspuesto_;  // de_lado: seen rows are stored columns
  int ancho_, alto_;
  int alto_guardado_;
  // Where stored row 0 starts in the cuadro, and each next one.
  std::ptrdiff_t desfase_, paso_fila_;
  // The stored pixel of seen pixel (x, y) starts at byte
  // base_ + x * paso_x_ + y * paso_y_ of the cuadro.
  std::ptrdiff_t base_, paso_x_, paso_y_;
};

}  // namespace stamping

#endif  // ESTAMPADO_GIRO_H_
