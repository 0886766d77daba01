#include "metadatos/tiff.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pruebas/exif_prueba.h"

namespace stamping {
namespace {

using prueba::Exif;

// A block in the order of `x` whose IFD0, at offset 8, holds the raw 12-byte
// `entradas` (its count says `cuenta`), then `resto`.
std::string bloque(bool mm, uint16_t cuenta, const std::vector<std::string>& entradas,
                   const std::string& resto) {
  const Exif x(mm);
  std::string b = (mm ? std::string("MM\0*", 4) : std::string("II*\0", 4)) + x.u32(8) + x.u16(cuenta);
  for (const auto& e : entradas) b += e;
  return b + resto;
}

std::string entrada(const Exif& x, uint16_t etiqueta, uint16_t tipo, uint32_t cuenta,
                    uint32_t valor) {
  return x.u16(etiqueta) + x.u16(tipo) + x.u32(cuenta) + x.u32(valor);
}

struct Vista {
  uint16_t etiqueta;
  uint64_t pos, valor;
  bool legible;
  bool operator==(const Vista&) const = default;
};
void PrintTo(const Vista& v, std::ostream* os) {
  *os << std::hex << v.etiqueta << std::dec << " en " << v.pos << ", valor en " << v.valor
      << (v.legible ? "" : " (ilegible)");
}

std::vector<Vista> recorrer(const std::string& b, std::optional<uint64_t>& enlace) {
  Tiff t(b);
  uint32_t ifd0;
  std::vector<Vista> vistas;
  if (!t.abrir(ifd0)) return vistas;
  enlace = recorrer_ifd(t, ifd0, [&](const Entrada& e) {
    vistas.push_back({e.etiqueta, e.pos, e.valor, e.legible});
  });
  return vistas;
}

// Where each entry and its value lie, in both byte orders: inline, by
// offset, cut off by the block's end, beyond it, or of a size no 64-bit sum
// of offsets may wrap.
TEST(RecorrerIfd, SituaCadaEntradaYSuValor) {
  for (const bool mm : {false, true}) {
    SCOPED_TRACE(mm ? "Motorola" : "Intel");
    const Exif x(mm);
    const std::string cola = x.u32(0) + std::string(8, '\7');  // link, then a rational at 62
    const std::string b = bloque(mm, 4,
                                 {entrada(x, 0x0112, 3, 1, 6), entrada(x, 0x829A, 5, 1, 62),
                                  entrada(x, 0x9999, 4, 0xFFFFFFFF, 0), entrada(x, 0x7777, 99, 1, 0)},
                                 cola);
    std::optional<uint64_t> enlace;
    EXPECT_EQ(recorrer(b, enlace), (std::vector<Vista>{{0x0112, 10, 18, true},
                                                      {0x829A, 22, 62, true},
                                                      {0x9999, 34, 0, false},
                                                      {0x7777, 46, 54, false}}));
    EXPECT_EQ(enlace, 58u);

    // The rational one byte short; the count larger than the block holds.
    const std::string corto = b.substr(0, b.size() - 1);
    EXPECT_FALSE(recorrer(corto, enlace)[1].legible);
    std::string de_mas = b;
    de_mas.replace(8, 2, x.u16(0xFFFF));
    const auto vistas = recorrer(de_mas, enlace);
    // The link and the rational read as a fifth entry; a sixth would start
    // at the block's end.
    EXPECT_EQ(vistas.size(), 5u);
    EXPECT_EQ(enlace, 10u + 12u * 0xFFFF);
    EXPECT_FALSE(recorrer(b.substr(0, 9), enlace).size());
    EXPECT_FALSE(enlace.has_value());
  }
}

TEST(EscribirTiff, EnElOrdenDelBloqueYNuncaFuera) {
  for (const bool mm : {false, true}) {
    std::string b = mm ? std::string("MM\0*\0\0\0\x08", 8) : std::string("II*\0\x08\0\0\0", 8);
    b += std::string(6, '\0');
    ASSERT_TRUE(escribir16(b, mm, 8, 0x1234));
    ASSERT_TRUE(escribir32(b, mm, 10, 0xA1B2C3D4));
    EXPECT_FALSE(escribir32(b, mm, 11, 1));
    EXPECT_FALSE(escribir16(b, mm, 13, 1));
    Tiff t(b);
    uint32_t ifd0, v32;
    uint16_t v16;
    ASSERT_TRUE(t.abrir(ifd0));
    ASSERT_TRUE(t.leer16(8, v16) && t.leer32(10, v32));
    EXPECT_EQ(v16, 0x1234);
    EXPECT_EQ(v32, 0xA1B2C3D4u);
    EXPECT_EQ(b.substr(8, 2), mm ? "\x12\x34" : "\x34\x12");
  }
}

}  // namespace
}  // namespace stamping
