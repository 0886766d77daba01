#include "estampado/giro.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace stamping {
namespace {

// `m` pixels of 3 bytes into `destino`, one after the other, from
// `origen`, each `paso` bytes past the one before. Apart from the Giro, so
// that its steps stay in registers rather than being read again after each
// store (a byte store may alias anything).
void copiar_pixeles(const uint8_t* origen, std::ptrdiff_t paso, int m, uint8_t* destino) {
  for (int x = 0; x < m; ++x, origen += paso, destino += 3) std::memcpy(destino, origen, 3);
}

// Asks for `bytes` from `inicio` of `filas` stored rows, each `paso` bytes
// past the one before, to be brought into cache before they are read: the
// hardware's own prefetching follows a walk along a row, not across rows.
void traer(const uint8_t* inicio, std::ptrdiff_t paso, int filas, std::ptrdiff_t bytes) {
  for (int f = 0; f < filas; ++f, inicio += paso) {
    for (std::ptrdiff_t b = 0; b < bytes; b += std::ptrdiff_t{kAlineacionCuadro}) {
      __builtin_prefetch(inicio + b);
    }
  }
}

}  // namespace

Giro::Giro(int orientacion, int ancho, int alto)
    : ancho_(ancho), alto_(alto), alto_guardado_(alto) {
  if (orientacion < 1 || orientacion > 8) orientacion = 1;
  ninguno_ = orientacion == 1;
  traspuesto_ = de_lado(orientacion);
  // One pixel and one stored row, in bytes.
  const std::ptrdiff_t pixel = 3;
  const std::ptrdiff_t bytes_fila = std::ptrdiff_t{ancho} * pixel;
  // A quarter turn whose seen rows run from the stored right edge (7, 8)
  // gathers its batches from there: the rows start where that edge ends a
  // line.
  const std::ptrdiff_t linea = static_cast<std::ptrdiff_t>(kAlineacionCuadro);
  const bool desde_la_derecha = orientacion == 7 || orientacion == 8;
  desfase_ = desde_la_derecha ? (linea - bytes_fila % linea) % linea : 0;
  paso_fila_ = (desfase_ + bytes_fila + linea - 1) / linea * linea;
  const std::ptrdiff_t fila = paso_fila_;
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
  base_ = desfase_ + p.base;
  paso_x_ = p.x;
  paso_y_ = p.y;
  if (traspuesto_) {
    ancho_ = alto;
    alto_ = ancho;
  }
}

std::size_t Giro::bytes_cuadro() const {
  return static_cast<std::size_t>(paso_fila_) * static_cast<std::size_t>(alto_guardado_);
}

void Giro::copiar_filas(const uint8_t* cuadro, uint8_t* const* filas, int y0, int n) const {
  const uint8_t* inicio = cuadro + base_ + std::ptrdiff_t{y0} * paso_y_;
  const std::size_t bytes_fila = std::size_t{3} * static_cast<std::size_t>(ancho_);
  if (!traspuesto_) {
    // Each seen row is one stored row, read straight or backwards.
    for (int i = 0; i < n; ++i) {
      const uint8_t* p = inicio + i * paso_y_;
      if (paso_x_ > 0) {
        std::memcpy(filas[i], p, bytes_fila);
      } else {
        copiar_pixeles(p, paso_x_, ancho_, filas[i]);
      }
    }
    return;
  }
  // Each seen row is a stored column. A tile at a time: its stored rows'
  // pixels of the batch lie side by side in whole lines, read once from
  // memory and then from cache while each seen row of the tile is written
  // left to right; the next tile's are on their way meanwhile.
  const std::ptrdiff_t bytes_lote = std::ptrdiff_t{3} * n;
  // Where the batch starts in a stored row, from its pixel of seen row y0.
  const std::ptrdiff_t primero = paso_y_ < 0 ? 3 - bytes_lote : 0;
  for (int x0 = 0; x0 < ancho_; x0 += kColumnasPorTeselaGiro) {
    const int m = std::min(kColumnasPorTeselaGiro, ancho_ - x0);
    const uint8_t* tesela = inicio + std::ptrdiff_t{x0} * paso_x_;
    const int siguientes = std::min(kColumnasPorTeselaGiro, ancho_ - x0 - m);
    if (siguientes > 0) {
      traer(tesela + std::ptrdiff_t{m} * paso_x_ + primero, paso_x_, siguientes, bytes_lote);
    }
    for (int i = 0; i < n; ++i) {
      copiar_pixeles(tesela + i * paso_y_, paso_x_, m, filas[i] + static_cast<std::size_t>(x0) * 3);
    }
  }
}

void Giro::copiar(const uint8_t* cuadro, uint8_t* destino) const {
  const std::size_t bytes_fila = std::size_t{3} * static_cast<std::size_t>(ancho_);
  std::array<uint8_t*, kFilasPorLoteGiro> filas;
  for (int y0 = 0; y0 < alto_; y0 += kFilasPorLoteGiro) {
    const int n = std::min(kFilasPorLoteGiro, alto_ - y0);
    for (int i = 0; i < n; ++i) filas[i] = destino + bytes_fila * static_cast<std::size_t>(y0 + i);
    copiar_filas(cuadro, filas.data(), y0, n);
  }
}

}  // namespace stamping
