#include "estampado/giro.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace stamping {

Giro::Giro(int orientacion, int ancho, int alto) : ancho_(ancho), alto_(alto) {
  if (orientacion < 1 || orientacion > 8) orientacion = 1;
  ninguno_ = orientacion == 1;
  // One pixel, one stored row, and the last of each, in bytes.
  const std::ptrdiff_t pixel = 3;
  const std::ptrdiff_t fila = std::ptrdiff_t{ancho} * pixel;
  const std::ptrdiff_t ultima_columna = (std::ptrdiff_t{ancho} - 1) * pixel;
  const std::ptrdiff_t ultima_fila = (std::ptrdiff_t{alto} - 1) * fila;
  struct Pasos {
    std::ptrdiff_t base, x, y;
  };
  const Pasos pasos[] = {
      {0, pixel, fila},                                  // 1
      {ultima_columna, -pixel, fila},                    // 2
      {ultima_fila + ultima_columna, -pixel, -fila},     // 3
      {ultima_fila, pixel, -fila},                       // 4
      {0, fila, pixel},                                  // 5
      {ultima_fila, -fila, pixel},                       // 6
      {ultima_fila + ultima_columna, -fila, -pixel},     // 7
      {ultima_columna, fila, -pixel},                    // 8
  };
  const Pasos& p = pasos[orientacion - 1];
  base_ = p.base;
  paso_x_ = p.x;
  paso_y_ = p.y;
  traspuesto_ = de_lado(orientacion);
  if (traspuesto_) {
    ancho_ = alto;
    alto_ = ancho;
  }
}

void Giro::copiar_filas(const uint8_t* origen, uint8_t* const* filas, int y0, int n) const {
  const uint8_t* inicio = origen + base_ + std::ptrdiff_t{y0} * paso_y_;
  if (!traspuesto_) {
    // Each seen row is one stored row, read straight or backwards.
    for (int i = 0; i < n; ++i) {
      const uint8_t* p = inicio + i * paso_y_;
      for (int x = 0; x < ancho_; ++x) {
        std::memcpy(filas[i] + static_cast<std::size_t>(x) * 3, p + x * paso_x_, 3);
      }
    }
    return;
  }
  // Each seen row is a stored column. Column by column of the batch: its
  // rows' pixels of one seen column lie side by side in one stored row, so
  // the stored picture is read some cache lines at a time, not a pixel from
  // each of its rows per seen row.
  for (int x = 0; x < ancho_; ++x) {
    const uint8_t* p = inicio + std::ptrdiff_t{x} * paso_x_;
    for (int i = 0; i < n; ++i) {
      std::memcpy(filas[i] + static_cast<std::size_t>(x) * 3, p + i * paso_y_, 3);
    }
  }
}

void Giro::copiar(const uint8_t* origen, uint8_t* destino) const {
  const std::size_t bytes_fila = std::size_t{3} * static_cast<std::size_t>(ancho_);
  std::array<uint8_t*, kFilasPorLoteGiro> filas;
  for (int y0 = 0; y0 < alto_; y0 += kFilasPorLoteGiro) {
    const int n = std::min(kFilasPorLoteGiro, alto_ - y0);
    for (int i = 0; i < n; ++i) filas[i] = destino + bytes_fila * static_cast<std::size_t>(y0 + i);
    copiar_filas(origen, filas.data(), y0, n);
  }
}

}  // namespace stamping
