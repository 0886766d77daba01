#include "informe/imagen_reducida.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "estampado/jpeg_io.h"

namespace informe {

namespace {

// How much each source pixel of an axis of `origen` pixels weighs in each
// of `destino` pixels (destino <= origen): the length of their overlap,
// over the new pixel's width.
struct Peso {
  int desde = 0;
  std::vector<float> pesos;
};
std::vector<Peso> pesos_de_eje(int origen, int destino) {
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

}  // namespace

stamping::ImagenRgb reducir_imagen(const stamping::ImagenRgb& imagen, int lado_max) {
  lado_max = std::max(lado_max, 1);
  const int lado = std::max(imagen.ancho, imagen.alto);
  if (lado <= lado_max || imagen.ancho <= 0 || imagen.alto <= 0) return imagen;
  const double escala = static_cast<double>(lado_max) / lado;
  const int ancho = std::clamp(static_cast<int>(std::lround(imagen.ancho * escala)), 1, lado_max);
  const int alto = std::clamp(static_cast<int>(std::lround(imagen.alto * escala)), 1, lado_max);
  const std::vector<Peso> en_x = pesos_de_eje(imagen.ancho, ancho);
  const std::vector<Peso> en_y = pesos_de_eje(imagen.alto, alto);

  // Across first, each source row into a row of floats; then down.
  const std::size_t fila = static_cast<std::size_t>(ancho) * 3;
  std::vector<float> horizontal(fila * static_cast<std::size_t>(imagen.alto));
  for (int y = 0; y < imagen.alto; ++y) {
    const uint8_t* origen = imagen.pixeles.data() + static_cast<std::size_t>(y) * imagen.ancho * 3;
    float* destino = horizontal.data() + static_cast<std::size_t>(y) * fila;
    for (int x = 0; x < ancho; ++x) {
      const Peso& p = en_x[static_cast<std::size_t>(x)];
      float suma[3] = {0, 0, 0};
      for (std::size_t k = 0; k < p.pesos.size(); ++k) {
        const uint8_t* px = origen + (static_cast<std::size_t>(p.desde) + k) * 3;
        for (int c = 0; c < 3; ++c) suma[c] += p.pesos[k] * px[c];
      }
      for (int c = 0; c < 3; ++c) destino[x * 3 + c] = suma[c];
    }
  }
  stamping::ImagenRgb reducida{ancho, alto, std::vector<uint8_t>(fila * static_cast<std::size_t>(alto))};
  std::vector<float> suma(fila);
  for (int y = 0; y < alto; ++y) {
    const Peso& p = en_y[static_cast<std::size_t>(y)];
    std::fill(suma.begin(), suma.end(), 0.0f);
    for (std::size_t k = 0; k < p.pesos.size(); ++k) {
      const float* origen = horizontal.data() + (static_cast<std::size_t>(p.desde) + k) * fila;
      for (std::size_t i = 0; i < fila; ++i) suma[i] += p.pesos[k] * origen[i];
    }
    uint8_t* destino = reducida.pixeles.data() + static_cast<std::size_t>(y) * fila;
    for (std::size_t i = 0; i < fila; ++i) {
      destino[i] = static_cast<uint8_t>(std::clamp(std::lround(suma[i]), 0L, 255L));
    }
  }
  return reducida;
}

ImagenReducida reducir_copia(const stamping::ArchivoOrigen& copia, int lado_max) {
  lado_max = std::max(lado_max, 1);
  const stamping::ImagenRgb imagen =
      reducir_imagen(stamping::decodificar_reducida(copia, lado_max, lado_max), lado_max);
  ImagenReducida r{{}, imagen.ancho, imagen.alto};
  stamping::CodificadorJpeg codificador(r.jpeg, imagen.ancho, imagen.alto, kCalidadReducida);
  std::vector<uint8_t*> filas(static_cast<std::size_t>(imagen.alto));
  for (int y = 0; y < imagen.alto; ++y) {
    filas[static_cast<std::size_t>(y)] =
        const_cast<uint8_t*>(imagen.pixeles.data()) + static_cast<std::size_t>(y) * imagen.ancho * 3;
  }
  codificador.escribir(filas.data(), imagen.alto);
  codificador.terminar();
  return r;
}

}  // namespace informe
