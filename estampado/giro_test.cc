#include "estampado/giro.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace stamping {
namespace {

// The stored picture
//   A B C
//   D E F
// each pixel's three bytes its letter, its lower case and its place, so
// that a pixel taken whole and in order shows.
std::vector<uint8_t> letras() {
  std::vector<uint8_t> p;
  for (int i = 0; i < 6; ++i) {
    p.push_back(static_cast<uint8_t>('A' + i));
    p.push_back(static_cast<uint8_t>('a' + i));
    p.push_back(static_cast<uint8_t>('0' + i));
  }
  return p;
}

// A cuadro for `g` (giro.h) within `bloque`, `desplazamiento` bytes past
// a kAlineacionCuadro boundary.
struct Cuadro {
  std::vector<uint8_t> bloque;
  uint8_t* datos;
};

// The stored picture `ancho` x `alto` whose rows, one after the other, are
// `pixeles`, in the cuadro `g` keeps it in; its padding holds 0xEE.
Cuadro cuadro_de(const Giro& g, const std::vector<uint8_t>& pixeles, int ancho, int alto,
                 std::size_t desplazamiento = 0) {
  Cuadro c{std::vector<uint8_t>(g.bytes_cuadro() + kAlineacionCuadro + desplazamiento, 0xEE),
           nullptr};
  const auto inicio = reinterpret_cast<std::uintptr_t>(c.bloque.data());
  c.datos = c.bloque.data() + (kAlineacionCuadro - inicio % kAlineacionCuadro) + desplazamiento;
  const std::size_t bytes_fila = std::size_t{3} * static_cast<std::size_t>(ancho);
  for (int y = 0; y < alto; ++y) {
    std::copy_n(pixeles.begin() + static_cast<std::ptrdiff_t>(bytes_fila * y), bytes_fila,
                g.fila_guardada(c.datos, y));
  }
  return c;
}

// The seen rows of `cuadro` that `g` makes, `por_lote` at a time.
std::vector<std::vector<uint8_t>> filas_vistas(const Giro& g, const Cuadro& cuadro,
                                               int por_lote) {
  std::vector<std::vector<uint8_t>> filas(g.alto(), std::vector<uint8_t>(g.ancho() * 3u));
  for (int y0 = 0; y0 < g.alto(); y0 += por_lote) {
    const int n = std::min(por_lote, g.alto() - y0);
    std::vector<uint8_t*> lote;
    for (int i = 0; i < n; ++i) lote.push_back(filas[y0 + i].data());
    g.copiar_filas(cuadro.datos, lote.data(), y0, n);
  }
  return filas;
}

// The seen picture as its letters, rows parted by '/', its rows made
// `por_lote` at a time; "?" for a pixel not taken whole.
std::string visto(const Giro& g, int por_lote) {
  const auto filas = filas_vistas(g, cuadro_de(g, letras(), 3, 2), por_lote);
  std::string texto;
  for (const auto& fila : filas) {
    if (!texto.empty()) texto += '/';
    for (size_t x = 0; x < fila.size(); x += 3) {
      const int i = fila[x] - 'A';
      const bool entero = i >= 0 && i < 6 && fila[x + 1] == 'a' + i && fila[x + 2] == '0' + i;
      texto += entero ? static_cast<char>(fila[x]) : '?';
    }
  }
  return texto;
}

TEST(GiroTest, CadaOrientacionComoLaVePersona) {
  const struct {
    int orientacion;
    const char* esperado;
    bool ninguno;
  } casos[] = {
      {1, "ABC/DEF", true},        {2, "CBA/FED", false},     {3, "FED/CBA", false},
      {4, "DEF/ABC", false},       {5, "AD/BE/CF", false},    {6, "DA/EB/FC", false},
      {7, "FC/EB/DA", false},      {8, "CF/BE/AD", false},
      // Not an orientation: as stored.
      {0, "ABC/DEF", true},        {9, "ABC/DEF", true},      {-6, "ABC/DEF", true},
  };
  for (const auto& c : casos) {
    const Giro g(c.orientacion, 3, 2);
    EXPECT_EQ(g.ninguno(), c.ninguno) << c.orientacion;
    for (const int por_lote : {1, 2, 16}) {
      EXPECT_EQ(visto(g, por_lote), c.esperado) << c.orientacion << ", " << por_lote;
    }
  }
}

// The stored pixel of seen pixel (x, y) by the table in giro.h, for a
// stored picture `ancho` x `alto`.
struct Punto {
  int x, y;
};
Punto guardado(int orientacion, int x, int y, int ancho, int alto) {
  switch (orientacion) {
    case 2: return {ancho - 1 - x, y};
    case 3: return {ancho - 1 - x, alto - 1 - y};
    case 4: return {x, alto - 1 - y};
    case 5: return {y, x};
    case 6: return {y, alto - 1 - x};
    case 7: return {ancho - 1 - y, alto - 1 - x};
    case 8: return {ancho - 1 - y, x};
    default: return {x, y};
  }
}

// A stored pixel's three bytes, which tell its place apart in a picture of
// up to 4096 x 4096.
std::array<uint8_t, 3> pixel_de(Punto p) {
  return {static_cast<uint8_t>(p.x), static_cast<uint8_t>(p.y),
          static_cast<uint8_t>((p.x >> 8) | (p.y >> 8) << 4)};
}

// Sizes round the batch and the tile (64 rows, 64 columns): a batch or a
// tile cut short at the picture's edge, one pixel past a whole one, and a
// picture a single pixel wide or tall; each also the other way round.
TEST(GiroTest, CadaOrientacionSigueLaTablaEnTamanosQueCortanLotesYTeselas) {
  const struct {
    int ancho, alto;
  } tamanos[] = {{1, 1}, {1, 70}, {70, 1}, {65, 129}, {129, 65}, {131, 67}, {64, 64}, {200, 3}};
  for (const auto& t : tamanos) {
    std::vector<uint8_t> pixeles;
    for (int y = 0; y < t.alto; ++y) {
      for (int x = 0; x < t.ancho; ++x) {
        for (const uint8_t b : pixel_de({x, y})) pixeles.push_back(b);
      }
    }
    for (int orientacion = 1; orientacion <= 8; ++orientacion) {
      const Giro g(orientacion, t.ancho, t.alto);
      ASSERT_EQ(g.ancho(), de_lado(orientacion) ? t.alto : t.ancho);
      ASSERT_EQ(g.alto(), de_lado(orientacion) ? t.ancho : t.alto);
      std::vector<uint8_t> esperado;
      for (int y = 0; y < g.alto(); ++y) {
        for (int x = 0; x < g.ancho(); ++x) {
          for (const uint8_t b : pixel_de(guardado(orientacion, x, y, t.ancho, t.alto))) {
            esperado.push_back(b);
          }
        }
      }
      // Aligned as a copy's cuadro is, and not: the same pixels.
      for (const std::size_t desplazamiento : {0, 1, 32}) {
        const Cuadro cuadro = cuadro_de(g, pixeles, t.ancho, t.alto, desplazamiento);
        for (const int por_lote : {1, 5, kFilasPorLoteGiro}) {
          std::vector<uint8_t> visto;
          for (const auto& fila : filas_vistas(g, cuadro, por_lote)) {
            visto.insert(visto.end(), fila.begin(), fila.end());
          }
          EXPECT_EQ(visto, esperado) << t.ancho << " x " << t.alto << ", orientación "
                                     << orientacion << ", " << por_lote << " filas a la vez, "
                                     << desplazamiento;
        }
        std::vector<uint8_t> entero(esperado.size());
        g.copiar(cuadro.datos, entero.data());
        EXPECT_EQ(entero, esperado) << t.ancho << " x " << t.alto << ", orientación "
                                    << orientacion;
      }
    }
  }
}

// In an aligned cuadro, what each whole batch of a quarter turn reads of
// every stored row (the 64 stored columns of its seen rows) starts a cache
// line; and every row lies within the cuadro.
TEST(GiroTest, CadaLoteDeUnCuartoDeVueltaLeeLineasEnteras) {
  for (const int ancho : {4000, 4001, 4003, 70}) {
    const int alto = 30;
    for (int orientacion = 5; orientacion <= 8; ++orientacion) {
      const Giro g(orientacion, ancho, alto);
      const std::size_t bytes_fila = std::size_t{3} * static_cast<std::size_t>(ancho);
      const Cuadro cuadro = cuadro_de(g, std::vector<uint8_t>(bytes_fila * alto), ancho, alto);
      for (int y = 0; y < alto; ++y) {
        const auto fila = static_cast<std::size_t>(g.fila_guardada(cuadro.datos, y) - cuadro.datos);
        ASSERT_LE(fila + bytes_fila, g.bytes_cuadro()) << ancho << ", " << orientacion;
        for (int y0 = 0; y0 + kFilasPorLoteGiro <= g.alto(); y0 += kFilasPorLoteGiro) {
          // The lowest stored column of the batch's seen rows y0 .. y0+63.
          const int columna = std::min(guardado(orientacion, 0, y0, ancho, alto).x,
                                       guardado(orientacion, 0, y0 + 63, ancho, alto).x);
          EXPECT_EQ((fila + std::size_t{3} * static_cast<std::size_t>(columna)) %
                        kAlineacionCuadro,
                    0u)
              << ancho << ", orientación " << orientacion << ", fila " << y << ", lote " << y0;
        }
      }
    }
  }
}

}  // namespace
}  // namespace stamping
