#include "estampado/reductor.h"

#include <algorithm>
#include <cmath>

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
    return std::clamp(static_cast<int>(std::lround(n * escala)), 1, lado_max);
  };
  return {lado_de(ancho), lado_de(alto)};
}

}  // namespace

std::vector<ReductorFilas::Peso> ReductorFilas::pesos_de_eje(int origen, int destino) {
  std::vector<Peso> eje(static_cast<std::size_t>(destino));
  const double paso = static_cast<double>(origen) / destino;
  for (int i = 0; i < destino; ++i) {
    const double inicio = i * paso, fin = std::min((i + 1) * paso, static_cast<double>(origen));
    Peso& p = eje[static_cast<std::size_t>(i)];
    p.desde = static_cast<int>(std::floor(inicio));
    for (int j = p.desde; j < origen && j < fin; ++j) {
      const double solape = std::min(fin, j + 1.0) - std::max(inicio, static_cast<double>(j));
      p.pesos.push_back(static_cast<float>(solape / paso));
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
  paso_y_ = static_cast<double>(alto_origen_) / salida_.alto;
  en_x_ = pesos_de_eje(ancho_origen_, salida_.ancho);
  cruzada_.assign(static_cast<std::size_t>(salida_.ancho) * 3, 0.0f);
  suma_.assign(cruzada_.size(), 0.0f);
}

uint64_t ReductorFilas::memoria(int ancho, int alto, int lado_max) {
  ancho = std::max(ancho, 1);
  const Tamano t = tamano_reducido(ancho, std::max(alto, 1), std::max(lado_max, 1));
  const auto w = static_cast<uint64_t>(t.ancho), h = static_cast<uint64_t>(t.alto);
  // The result, twice (as pixels and as its JPEG, at most about as large),
  // two rows of floats, and each column's weights.
  return 2 * w * h * 3 + 2 * w * 3 * sizeof(float) +
         static_cast<uint64_t>(ancho) * (sizeof(float) + sizeof(Peso));
}

void ReductorFilas::cerrar_fila() {
  uint8_t* destino = salida_.pixeles.data() + static_cast<std::size_t>(fila_salida_) * suma_.size();
  for (std::size_t i = 0; i < suma_.size(); ++i) {
    destino[i] = static_cast<uint8_t>(std::clamp(std::lround(suma_[i]), 0L, 255L));
  }
  std::fill(suma_.begin(), suma_.end(), 0.0f);
  ++fila_salida_;
}

void ReductorFilas::anadir(const uint8_t* const* filas, int n) {
  for (int k = 0; k < n && fila_origen_ < alto_origen_; ++k, ++fila_origen_) {
    const uint8_t* origen = filas[k];
    for (std::size_t x = 0; x < en_x_.size(); ++x) {
      const Peso& p = en_x_[x];
      float s[3] = {0, 0, 0};
      for (std::size_t j = 0; j < p.pesos.size(); ++j) {
        const uint8_t* px = origen + (static_cast<std::size_t>(p.desde) + j) * 3;
        for (int c = 0; c < 3; ++c) s[c] += p.pesos[j] * px[c];
      }
      for (int c = 0; c < 3; ++c) cruzada_[x * 3 + c] = s[c];
    }
    // The source row [y, y + 1) goes to each result row it overlaps, in
    // proportion: at most two, the picture being made smaller.
    const double y = fila_origen_;
    while (fila_salida_ < salida_.alto) {
      const double inicio = fila_salida_ * paso_y_;
      const double fin = fila_salida_ + 1 == salida_.alto ? alto_origen_ : (fila_salida_ + 1) * paso_y_;
      const double solape = std::min(y + 1, fin) - std::max(y, inicio);
      if (solape > 0) {
        const auto peso = static_cast<float>(solape / paso_y_);
        for (std::size_t i = 0; i < suma_.size(); ++i) suma_[i] += peso * cruzada_[i];
      }
      if (fin > y + 1) break;  // the result row goes on past this source row
      cerrar_fila();
    }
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
    filas[static_cast<std::size_t>(y)] = const_cast<uint8_t*>(imagen.pixeles.data()) +
                                         static_cast<std::size_t>(y) * imagen.ancho * 3;
  }
  codificador.escribir(filas.data(), imagen.alto);
  codificador.terminar();
  return r;
}

}  // namespace stamping
