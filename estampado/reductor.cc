/*
 * Shrinks an RGB picture in two stages while its rows stream past, then codes the result as JPEG.
 * The constructor fixes the output size, the block size and the column weights; anadir() sums
 * source rows and, when a row of blocks is full, has pasar_fila_de_cajas() average it and share it
 * among output rows, which cerrar_fila() rounds and stores. Progress lives in counters and partial
 * sums inside the object, so rows must come in order and terminar() last.
 */
#include "estampado/reductor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "estampado/jpeg_io.h"

namespace stamping {

namespace {

struct Tamano {
  int ancho, alto;
};

// The result's size for a picture `ancho` x `alto` (each at least 1) and
// `lado_max` (at least 1), as ReductorFilas says.
Tamano tamano_reducido(int ancho, int alto, int lado_max) {
  const int lado = std::max(ancho, alto);
  if (lado <= lado_max) return {ancho, alto};
  const double escala = static_cast<double>(lado_max) / lado;
  const auto lado_de = [&](int n) {
    // Rounding could give 0 for a very thin picture: 1000 x 1 at 100 scales the height to 0.1, and
    // the clamp keeps it at 1, which the constructor divides by.
    return std::clamp(static_cast<int>(std::lround(n * escala)), 1, lado_max);
  };
  return {lado_de(ancho), lado_de(alto)};
}

}  // namespace

// Splits `origen` cells evenly among `destino`, with weights that add up to 1 for each. For 3 into
// 2 the step is 1.5: the first takes 1/1.5 and 0.5/1.5 (0.667, 0.333), the second starts at cell 1
// with 0.333, 0.667.
std::vector<ReductorFilas::Peso> ReductorFilas::pesos_de_eje(int origen, int destino) {
  std::vector<Peso> eje(static_cast<std::size_t>(destino));
  const double paso = static_cast<double>(origen) / destino;
  for (int i = 0; i < destino; ++i) {
    const double inicio = i * paso, fin = std::min((i + 1) * paso, static_cast<double>(origen));
    Peso& p = eje[static_cast<std::size_t>(i)];
    p.desde = static_cast<int>(std::floor(inicio));
    // The limit of 3 keeps the index inside pesos even if rounding pushes `fin` slightly past a
    // cell's edge.
    for (int j = p.desde; j < origen && j < fin && j - p.desde < 3; ++j) {
      const double solape = std::min(fin, j + 1.0) - std::max(inicio, static_cast<double>(j));
      p.pesos[j - p.desde] = static_cast<float>(solape / paso);
    }
  }
  return eje;
}

ReductorFilas::ReductorFilas(int ancho, int alto, int lado_max)
    : ancho_origen_(std::max(ancho, 1)), alto_origen_(std::max(alto, 1)) {
  const Tamano t = tamano_reducido(ancho_origen_, alto_origen_, std::max(lado_max, 1));
  salida_.ancho = t.ancho;
  salida_.alto = t.alto;
  salida_.pixeles.assign(static_cast<std::size_t>(salida_.ancho) * salida_.alto * 3, 0);
  // Whole division, at least 1 as the result is never larger than the source. 640 x 480 at 300
  // gives 300 x 225, so blocks of 2 x 2, a 320 x 240 grid of them, and a step of about 1.07 left
  // for the weights.
  kx_ = ancho_origen_ / salida_.ancho;
  ky_ = alto_origen_ / salida_.alto;
  ancho_cajas_ = (ancho_origen_ + kx_ - 1) / kx_;
  alto_cajas_ = (alto_origen_ + ky_ - 1) / ky_;
  columnas_.assign(static_cast<std::size_t>(ancho_origen_) * 3, 0);
  cajas_.assign((static_cast<std::size_t>(ancho_cajas_) + 2) * 3, 0.0f);
  paso_y_ = static_cast<double>(alto_cajas_) / salida_.alto;
  en_x_ = pesos_de_eje(ancho_cajas_, salida_.ancho);
  cruzada_.assign(static_cast<std::size_t>(salida_.ancho) * 3, 0.0f);
  suma_.assign(cruzada_.size(), 0.0f);
}

uint64_t ReductorFilas::memoria(int ancho, int alto, int lado_max) {
  ancho = std::max(ancho, 1);
  const Tamano t = tamano_reducido(ancho, std::max(alto, 1), std::max(lado_max, 1));
  // 64-bit before multiplying, so large sizes don't overflow int. The per-column terms use the
  // source width, which bounds both the blocks and the result's columns.
  const auto w = static_cast<uint64_t>(t.ancho), h = static_cast<uint64_t>(t.alto);
  // The result, twice (as pixels and as its JPEG, at most about as large),
  // a row of blocks and two rows of floats, and each column's weights.
  return 2 * w * h * 3 + static_cast<uint64_t>(ancho) * 3 * (sizeof(uint32_t) + sizeof(float)) +
         2 * w * 3 * sizeof(float) + static_cast<uint64_t>(ancho) * (sizeof(float) + sizeof(Peso));
}

void ReductorFilas::cerrar_fila() {
  uint8_t* destino = salida_.pixeles.data() + static_cast<std::size_t>(fila_salida_) * suma_.size();
  for (std::size_t i = 0; i < suma_.size(); ++i) {
    // The cast truncates, so adding 0.5 first rounds to nearest.
    destino[i] = static_cast<uint8_t>(std::clamp(suma_[i] + 0.5f, 0.0f, 255.0f));
  }
  std::fill(suma_.begin(), suma_.end(), 0.0f);
  ++fila_salida_;
}

// The rows summed so far, as a row of blocks' averages, reduced across and
// added to each result row it overlaps, in proportion: at most two, the
// picture being made smaller.
void ReductorFilas::pasar_fila_de_cajas() {
  const std::size_t completas = static_cast<std::size_t>(ancho_origen_ / kx_);
  // Uses the rows really summed, not ky_: the bottom row of blocks may be shorter.
  const float por_caja = 1.0f / static_cast<float>(kx_ * filas_en_cajas_);
  const uint32_t* columna = columnas_.data();
  for (std::size_t b = 0; b < completas; ++b) {
    uint32_t s[3] = {0, 0, 0};
    for (int i = 0; i < kx_; ++i, columna += 3) {
      for (int c = 0; c < 3; ++c) s[c] += columna[c];
    }
    for (int c = 0; c < 3; ++c) cajas_[b * 3 + c] = static_cast<float>(s[c]) * por_caja;
  }
  if (completas < static_cast<std::size_t>(ancho_cajas_)) {  // the narrower last block
    const int resto = ancho_origen_ - static_cast<int>(completas) * kx_;
    uint32_t s[3] = {0, 0, 0};
    for (int i = 0; i < resto; ++i, columna += 3) {
      for (int c = 0; c < 3; ++c) s[c] += columna[c];
    }
    for (int c = 0; c < 3; ++c) {
      // Divided by its own pixel count, or the right edge would come out darker.
      cajas_[completas * 3 + c] = static_cast<float>(s[c]) / static_cast<float>(resto * filas_en_cajas_);
    }
  }
  std::fill(columnas_.begin(), columnas_.end(), 0u);
  filas_en_cajas_ = 0;

  for (std::size_t x = 0; x < en_x_.size(); ++x) {
    const Peso& p = en_x_[x];
    const float* caja = cajas_.data() + static_cast<std::size_t>(p.desde) * 3;
    for (int c = 0; c < 3; ++c) {
      // Reads three blocks whatever the weights, so the last columns run into the two zero blocks
      // kept at the end of cajas_.
      cruzada_[x * 3 + c] = p.pesos[0] * caja[c] + p.pesos[1] * caja[3 + c] + p.pesos[2] * caja[6 + c];
    }
  }
  const double y = fila_caja_++;
  while (fila_salida_ < salida_.alto) {
    const double inicio = fila_salida_ * paso_y_;
    // The last row's end is taken exactly, so rounding in the product can't leave it open after
    // the final row of blocks.
    const double fin = fila_salida_ + 1 == salida_.alto ? alto_cajas_ : (fila_salida_ + 1) * paso_y_;
    const double solape = std::min(y + 1, fin) - std::max(y, inicio);
    // Zero when the previous result row ended exactly where this row of blocks does.
    if (solape > 0) {
      const auto peso = static_cast<float>(solape / paso_y_);
      for (std::size_t i = 0; i < suma_.size(); ++i) suma_[i] += peso * cruzada_[i];
    }
    if (fin > y + 1) break;  // the result row goes on past this row of blocks
    cerrar_fila();
  }
}

void ReductorFilas::anadir(const uint8_t* const* filas, int n) {
  const std::size_t bytes = columnas_.size();
  // Rows beyond the picture's height are ignored.
  for (int k = 0; k < n && fila_origen_ < alto_origen_; ++k, ++fila_origen_) {
    const uint8_t* px = filas[k];
    uint32_t* columna = columnas_.data();
    // A piece at a time through a local copy, which the sums can't alias:
    // the compiler then adds a vector's worth at once.
    constexpr std::size_t kPieza = 64;
    std::size_t i = 0;
    for (; i + kPieza <= bytes; i += kPieza) {
      uint8_t pieza[kPieza];
      std::memcpy(pieza, px + i, kPieza);
      for (std::size_t j = 0; j < kPieza; ++j) columna[i + j] += pieza[j];
    }
    for (; i < bytes; ++i) columna[i] += px[i];
    // The count goes up before either test, so a short final group is averaged over its true
    // number of rows.
    if (++filas_en_cajas_ == ky_ || fila_origen_ + 1 == alto_origen_) pasar_fila_de_cajas();
  }
}

ImagenRgb ReductorFilas::terminar() {
  while (fila_salida_ < salida_.alto) cerrar_fila();
  return std::move(salida_);
}

ImagenReducida codificar_reducida(const ImagenRgb& imagen) {
  ImagenReducida r{{}, imagen.ancho, imagen.alto};
  CodificadorJpeg codificador(r.jpeg, imagen.ancho, imagen.alto, kCalidadReducida);
  std::vector<uint8_t*> filas(static_cast<std::size_t>(imagen.alto));
  for (int y = 0; y < imagen.alto; ++y) {
    // Points into the picture's own pixels, so none are copied here; the cast is there to fit the
    // row pointer type.
    filas[static_cast<std::size_t>(y)] = const_cast<uint8_t*>(imagen.pixeles.data()) +
                                         static_cast<std::size_t>(y) * imagen.ancho * 3;
  }
  codificador.escribir(filas.data(), imagen.alto);
  codificador.terminar();
  return r;
}

}  // namespace stamping
