#include "estampado/giro.h"

#include <gtest/gtest.h>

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

// The seen picture as its letters, rows parted by '/', its rows made
// `por_lote` at a time; "?" for a pixel not taken whole.
std::string visto(const Giro& g, int por_lote) {
  const std::vector<uint8_t> origen = letras();
  std::vector<std::vector<uint8_t>> filas(g.alto(), std::vector<uint8_t>(g.ancho() * 3u));
  for (int y0 = 0; y0 < g.alto(); y0 += por_lote) {
    const int n = std::min(por_lote, g.alto() - y0);
    std::vector<uint8_t*> lote;
    for (int i = 0; i < n; ++i) lote.push_back(filas[y0 + i].data());
    g.copiar_filas(origen.data(), lote.data(), y0, n);
  }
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

}  // namespace
}  // namespace stamping
