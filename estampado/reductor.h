// A picture made smaller as its rows go by: each new pixel is the average of
// the old ones it covers, in proportion to how much of each it covers (an
// area average: no aliasing and no ringing, which a document's printed
// picture would show), its longer side at most a given size. The rows pass
// once, top to bottom, and only a row of sums and the result are held: a
// copy being written gives its reduced picture without a second decode.
#ifndef ESTAMPADO_REDUCTOR_H_
#define ESTAMPADO_REDUCTOR_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace stamping {

// An RGB picture in memory, rows top to bottom, 3 bytes a pixel.
struct ImagenRgb {
  int ancho = 0, alto = 0;
  std::vector<uint8_t> pixeles;
};

// A reduced picture coded as JPEG, ready to be carried as it is.
struct ImagenReducida {
  std::string jpeg;
  int ancho = 0, alto = 0;
};

// The JPEG quality of a reduced picture: no visible loss on paper.
inline constexpr int kCalidadReducida = 85;

class ReductorFilas {
 public:
  // For a picture `ancho` x `alto` (both at least 1) whose longer side is
  // to be at most `lado_max` (taken as at least 1): the result keeps its
  // shape, each side rounded and at least 1 pixel; a picture no larger
  // comes out as it went in.
  ReductorFilas(int ancho, int alto, int lado_max);

  int ancho() const { return salida_.ancho; }  // of the result
  int alto() const { return salida_.alto; }

  // The picture's next `n` rows, `ancho` RGB pixels each; `alto` in all.
  void anadir(const uint8_t* const* filas, int n);

  // The result, once every row was given (the rows not given count as
  // black). Leaves the reducer empty.
  ImagenRgb terminar();

  // What a reducer for that picture holds, in bytes: for a memory allowance.
  static uint64_t memoria(int ancho, int alto, int lado_max);

 private:
  // A result column's share of the blocks: from `desde`, at most three
  // (the blocks are less than twice the result's size), zero past its own.
  struct Peso {
    int desde = 0;
    float pesos[3] = {0, 0, 0};
  };
  static std::vector<Peso> pesos_de_eje(int origen, int destino);
  void pasar_fila_de_cajas();
  void cerrar_fila();

  // First, blocks of kx_ x ky_ pixels are summed in integers: each source
  // row added to a row of column sums (one vector addition a few bytes,
  // the bulk of the work), and every ky_ rows those summed kx_ at a time.
  // Then the blocks' averages, at most about twice the result's size, are
  // area-averaged to it.
  int ancho_origen_, alto_origen_;
  int kx_, ky_;                  // the blocks' size; the last ones may be smaller
  int ancho_cajas_, alto_cajas_;
  std::vector<uint32_t> columnas_;  // the current rows' sums, a value a byte of a row
  std::vector<float> cajas_;     // the current row of blocks' averages, and 2 of 0 after
  int filas_en_cajas_ = 0;       // source rows summed into columnas_
  int fila_caja_ = 0;            // rows of blocks finished
  double paso_y_;                // rows of blocks a result row covers
  std::vector<Peso> en_x_;       // each result column's blocks
  std::vector<float> cruzada_;   // the current row of blocks, reduced across
  std::vector<float> suma_;      // the result row being summed
  int fila_origen_ = 0;          // source rows given so far
  int fila_salida_ = 0;          // result rows finished
  ImagenRgb salida_;
};

// `imagen` coded as JPEG at kCalidadReducida.
ImagenReducida codificar_reducida(const ImagenRgb& imagen);

}  // namespace stamping

#endif  // ESTAMPADO_REDUCTOR_H_
