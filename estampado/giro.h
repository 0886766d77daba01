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
// reads 192 bytes of a stored row for each seen column of a batch (whole
// cache lines) and runs three times as fast as at 16 on a 20 MP photo.
inline constexpr int kFilasPorLoteGiro = 64;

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

  // Writes the seen picture's rows y0 .. y0+n-1 (ancho() * 3 bytes each)
  // into filas[0..n), taking them from `origen`: the whole stored picture,
  // its rows of 3 bytes a pixel one after the other from the top. For a
  // quarter turn, where each seen row is a stored column, more rows at a
  // time read the stored picture faster (kFilasPorLoteGiro).
  void copiar_filas(const uint8_t* origen, uint8_t* const* filas, int y0, int n) const;

  // The whole seen picture into `destino`, its rows one after the other.
  void copiar(const uint8_t* origen, uint8_t* destino) const;

 private:
  bool ninguno_;
  bool traspuesto_;  // de_lado: seen rows are stored columns
  int ancho_, alto_;
  // The stored pixel of seen pixel (x, y) starts at byte
  // base_ + x * paso_x_ + y * paso_y_ of `origen`.
  std::ptrdiff_t base_, paso_x_, paso_y_;
};

}  // namespace stamping

#endif  // ESTAMPADO_GIRO_H_
