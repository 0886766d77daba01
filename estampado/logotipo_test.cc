// The logo: every PNG form and a JPEG decoded to the expected premultiplied
// pixels, each unusable file refused with its reason, the scaled pictures
// filtered without darkening their edges, and the blend exactly the "over"
// formula.
#include "estampado/logotipo.h"

#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <cstdint>
#include <latch>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "archivos/resumen.h"
#include "pruebas/png_prueba.h"
#include "pruebas/prueba_util.h"

namespace stamping {
namespace {

using Pixel = std::array<uint8_t, 4>;

using prueba::escribir_png;
using prueba::Png;
using prueba::png_liso;

std::vector<Pixel> pixeles(const ImagenRgba& imagen) {
  std::vector<Pixel> v;
  for (std::size_t i = 0; i < imagen.pixeles.size(); i += 4) {
    v.push_back({imagen.pixeles[i], imagen.pixeles[i + 1], imagen.pixeles[i + 2],
                 imagen.pixeles[i + 3]});
  }
  return v;
}

uint32_t crc32(std::string_view datos) {
  uint32_t c = 0xFFFFFFFFu;
  for (const char b : datos) {
    c ^= static_cast<uint8_t>(b);
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
  }
  return ~c;
}

std::string be32(uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
          static_cast<char>(v)};
}

// A PNG chunk with its length and CRC.
std::string trozo(std::string_view tipo, std::string_view datos) {
  const std::string cuerpo = std::string(tipo) + std::string(datos);
  return be32(static_cast<uint32_t>(datos.size())) + cuerpo + be32(crc32(cuerpo));
}

// Only the signature and a header claiming `ancho` x `alto` RGBA pixels:
// decoding anything would find the file cut off.
std::string solo_cabecera(uint32_t ancho, uint32_t alto) {
  const std::string ihdr = be32(ancho) + be32(alto) + std::string{8, 6, 0, 0, 0};
  return "\x89PNG\r\n\x1a\n" + trozo("IHDR", ihdr);
}

// Where the first IDAT chunk's data start in `png`.
std::size_t datos_idat(const std::string& png) { return png.find("IDAT") + 4; }

TEST(LogotipoTest, CadaFormaDecodificaASusPixelesPremultiplicados) {
  png_color_16 gris_transparente{};
  gris_transparente.gray = 0x9;
  png_color_16 rojo_transparente{};
  rojo_transparente.red = 255;
  const std::vector<png_color> kPaleta = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  prueba::Imagen plana;
  plana.ancho = 16;
  plana.alto = 8;
  for (int n = 0; n < 16 * 8; ++n) plana.pixeles.insert(plana.pixeles.end(), {200, 30, 60});
  const std::string jpeg = prueba::codificar_jpeg(plana);
  const prueba::Imagen jpeg_decodificado = prueba::decodificar_jpeg(jpeg);
  std::vector<Pixel> jpeg_esperado;
  for (std::size_t i = 0; i < jpeg_decodificado.pixeles.size(); i += 3) {
    const uint8_t* p = &jpeg_decodificado.pixeles[i];
    jpeg_esperado.push_back({p[0], p[1], p[2], 255});
  }
  struct Caso {
    const char* nombre;
    std::string bytes;
    std::vector<Pixel> esperado;
  } casos[] = {
      {"gris de 4 bits",
       escribir_png({.ancho = 2, .tipo = PNG_COLOR_TYPE_GRAY, .bits = 4, .filas = {{0x3F}}}),
       {{51, 51, 51, 255}, {255, 255, 255, 255}}},
      {"gris con tRNS",
       escribir_png({.ancho = 2, .tipo = PNG_COLOR_TYPE_GRAY, .bits = 4,
                     .trns_color = &gris_transparente, .filas = {{0x93}}}),
       {{0, 0, 0, 0}, {51, 51, 51, 255}}},
      {"gris con alfa",
       escribir_png({.tipo = PNG_COLOR_TYPE_GRAY_ALPHA, .filas = {{100, 128}}}),
       {{50, 50, 50, 128}}},
      {"paleta de 2 bits con tRNS",
       escribir_png({.ancho = 3, .tipo = PNG_COLOR_TYPE_PALETTE, .bits = 2, .paleta = kPaleta,
                     .trns = {255, 0, 128}, .filas = {{0b00011000}}}),
       {{255, 0, 0, 255}, {0, 0, 0, 0}, {0, 0, 128, 128}}},
      {"paleta sin tRNS",
       escribir_png({.ancho = 2, .tipo = PNG_COLOR_TYPE_PALETTE, .paleta = kPaleta,
                     .filas = {{2, 1}}}),
       {{0, 0, 255, 255}, {0, 255, 0, 255}}},
      {"RGB con tRNS",
       escribir_png({.ancho = 2, .trns_color = &rojo_transparente,
                     .filas = {{255, 0, 0, 255, 0, 1}}}),
       {{0, 0, 0, 0}, {255, 0, 1, 255}}},
      {"RGBA con alfa parcial",
       escribir_png({.ancho = 2, .tipo = PNG_COLOR_TYPE_RGB_ALPHA,
                     .filas = {{200, 100, 50, 64, 9, 9, 9, 0}}}),
       {{50, 25, 13, 64}, {0, 0, 0, 0}}},
      {"RGBA de 16 bits",
       escribir_png({.tipo = PNG_COLOR_TYPE_RGB_ALPHA, .bits = 16,
                     .filas = {{0xFF, 0xFF, 0x80, 0x80, 0x01, 0x01, 0x80, 0x80}}}),
       {{128, 64, 1, 128}}},
      {"RGB entrelazado",
       escribir_png({.ancho = 3, .alto = 3, .entrelazado = true,
                     .filas = {{1, 2, 3, 4, 5, 6, 7, 8, 9},
                               {10, 11, 12, 13, 14, 15, 16, 17, 18},
                               {19, 20, 21, 22, 23, 24, 25, 26, 27}}}),
       {{1, 2, 3, 255}, {4, 5, 6, 255}, {7, 8, 9, 255},
        {10, 11, 12, 255}, {13, 14, 15, 255}, {16, 17, 18, 255},
        {19, 20, 21, 255}, {22, 23, 24, 255}, {25, 26, 27, 255}}},
      {"JPEG, opaco y como está guardado", jpeg, jpeg_esperado},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    const auto logo = Logotipo::de_bytes(c.bytes);
    EXPECT_EQ(pixeles(logo->original()), c.esperado);
  }
}

TEST(LogotipoTest, RechazaLoQueNoPuedeUsarConSuMotivo) {
  const std::string bueno = png_liso(40, 30, {10, 20, 30, 255});
  const std::size_t inicio_idat = datos_idat(bueno) - 8;
  const uint32_t largo_idat = static_cast<uint8_t>(bueno[inicio_idat]) << 24 |
                              static_cast<uint8_t>(bueno[inicio_idat + 1]) << 16 |
                              static_cast<uint8_t>(bueno[inicio_idat + 2]) << 8 |
                              static_cast<uint8_t>(bueno[inicio_idat + 3]);
  // The IDAT's data whole, its CRC wrong.
  std::string crc_mal = bueno;
  crc_mal[inicio_idat + 8 + largo_idat] ^= 0x55;
  // A byte of the IDAT's compressed data wrong, its CRC made right again.
  std::string zlib_mal = bueno;
  std::string datos = bueno.substr(inicio_idat + 8, largo_idat);
  datos[4] ^= 0x55;
  zlib_mal.replace(inicio_idat, 12 + largo_idat, trozo("IDAT", datos));
  const std::string jpeg = prueba::codificar_jpeg(prueba::imagen_de_prueba(64, 48));
  std::string doce_bits = jpeg;
  doce_bits[prueba::posicion_sof(jpeg) + 4] = 12;
  const char* kCortado = "el archivo está cortado: le falta el final de la imagen";
  struct Caso {
    const char* nombre;
    std::string bytes;
    std::string motivo;  // what() starts so
  } casos[] = {
      {"vacío", "", "el archivo está vacío"},
      {"texto", "Logotipo de la empresa\n", "no es una imagen PNG ni JPEG"},
      {"PNG con un CRC mal", crc_mal, "PNG dañado (IDAT: CRC error)"},
      {"PNG con datos comprimidos mal", zlib_mal, "PNG dañado (IDAT:"},
      {"PNG cortado", bueno.substr(0, datos_idat(bueno) + 10), kCortado},
      {"PNG sin su final", bueno.substr(0, bueno.size() - 6), kCortado},
      {"JPEG cortado", jpeg.substr(0, jpeg.size() / 2), kCortado},
      {"JPEG dañado", "\xFF\xD8" + jpeg, "JPEG dañado ("},
      {"JPEG de 12 bits", doce_bits, "JPEG no admitido ("},
      // Told from the header alone: the files hold no pixels, which decoding
      // would find missing, and the last would take 40 GB.
      {"4097 × 1", solo_cabecera(4097, 1), "mide 4097 × 1 px; el máximo es 4096 px de lado"},
      {"1 × 4097", solo_cabecera(1, 4097), "mide 1 × 4097 px; el máximo es 4096 px de lado"},
      {"100000 × 100000", solo_cabecera(100000, 100000),
       "mide 100000 × 100000 px; el máximo es 4096 px de lado"},
      {"JPEG de 4097 × 16", prueba::con_dimensiones(jpeg, 4097, 16),
       "mide 4097 × 16 px; el máximo es 4096 px de lado"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    try {
      Logotipo::de_bytes(c.bytes);
      ADD_FAILURE() << "aceptado";
    } catch (const ErrorLogotipo& e) {
      EXPECT_EQ(std::string(e.what()).substr(0, c.motivo.size()), c.motivo) << e.what();
    }
  }
  // The largest sides allowed pass.
  EXPECT_EQ(Logotipo::de_bytes(png_liso(4096, 1, {1, 2, 3, 255}))->original().ancho, 4096);
  EXPECT_EQ(Logotipo::de_bytes(png_liso(1, 4096, {1, 2, 3, 255}))->original().alto, 4096);
}

// Through the file layer, as a run reads it: a name with letters beyond
// ASCII (UTF-8 on Windows), the same hash as its bytes, and a missing file
// refused with the system's reason.
TEST(LogotipoTest, SeLeeDeSuArchivoConSuHuella) {
  prueba::CarpetaTemporal tmp;
  const std::string bytes = png_liso(3, 2, {9, 8, 7, 255});
  prueba::escribir(tmp / "logotipo ñandú.png", bytes);
  const auto logo = Logotipo::leer(tmp / "logotipo ñandú.png");
  EXPECT_EQ(logo->original().ancho, 3);
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(fnv1a_64(bytes)));
  EXPECT_EQ(logo->huella(), hex);
  EXPECT_NE(Logotipo::de_bytes(png_liso(3, 2, {9, 8, 6, 255}))->huella(), logo->huella());
  try {
    Logotipo::leer(tmp / "no está.png");
    ADD_FAILURE() << "aceptado";
  } catch (const ErrorLogotipo& e) {
    EXPECT_EQ(std::string(e.what()).rfind("no se pudo abrir: ", 0), 0u) << e.what();
  }
}

TEST(LogotipoTest, EscaladoLisoSinOscurecerYConSuAnchura) {
  // A flat colour stays that colour at every height, shrunk or grown, and
  // the width is the height times 37/23, rounded.
  const Pixel kMedio = {40, 100, 5, 128};  // premultiplied
  const auto liso = Logotipo::de_bytes(png_liso(37, 23, {80, 200, 10, 128}));
  ASSERT_EQ(pixeles(liso->original())[0], kMedio);
  const std::pair<int, int> kAnchuras[] = {{1, 2}, {5, 8}, {22, 35}, {23, 37}, {50, 80},
                                           {90, 145}, {300, 483}};
  for (const auto& [alto, ancho] : kAnchuras) {
    SCOPED_TRACE(alto);
    const auto escalado = liso->a_altura(alto);
    EXPECT_EQ(liso->ancho_a_altura(alto), ancho);
    EXPECT_EQ(escalado->ancho, ancho);
    EXPECT_EQ(escalado->alto, alto);
    EXPECT_EQ(pixeles(*escalado), std::vector<Pixel>(static_cast<std::size_t>(ancho) * alto, kMedio));
  }
  // A 1 x 1 logo is one uniform block at any size.
  const auto punto = Logotipo::de_bytes(png_liso(1, 1, {255, 0, 0, 255}));
  EXPECT_EQ(pixeles(*punto->a_altura(90)),
            std::vector<Pixel>(90 * 90, Pixel{255, 0, 0, 255}));
  // White against transparent black: every pixel made across the edge is
  // white of some opacity (colour = alpha, premultiplied), never grey.
  Png borde{.ancho = 8, .alto = 8, .tipo = PNG_COLOR_TYPE_RGB_ALPHA};
  for (int y = 0; y < 8; ++y) {
    borde.filas.emplace_back();
    for (int x = 0; x < 8; ++x) {
      const uint8_t v = x < 3 ? 255 : 0;
      borde.filas.back().insert(borde.filas.back().end(), {v, v, v, v});
    }
  }
  const auto logo = Logotipo::de_bytes(escribir_png(borde));
  for (const int alto : {3, 5, 13}) {
    SCOPED_TRACE(alto);
    bool parcial = false;
    for (const Pixel& p : pixeles(*logo->a_altura(alto))) {
      EXPECT_TRUE(p[0] == p[3] && p[1] == p[3] && p[2] == p[3]);
      parcial |= p[3] > 0 && p[3] < 255;
    }
    EXPECT_TRUE(parcial);  // the edge was filtered, not picked
  }
  // Cut to the columns a photo has room for.
  const auto cortado = liso->a_altura(300, 100);
  EXPECT_EQ(cortado->ancho, 100);
  EXPECT_EQ(pixeles(*cortado), std::vector<Pixel>(100 * 300, kMedio));
}

TEST(LogotipoTest, MezclaSegunLaFormulaRecortadaEnAmbosExtremos) {
  // Premultiplied pixels over every alpha kind: none, little, half, almost, all.
  const std::vector<uint8_t> logo = {0, 0, 0, 0,      1, 0, 1, 1,         100, 50, 128, 128,
                                     254, 3, 200, 254, 255, 255, 0, 255};
  const int ancho = 5;
  constexpr int kAnchoFila = 9;
  std::vector<uint8_t> fondo;
  for (int i = 0; i < kAnchoFila * 3; ++i) fondo.push_back(static_cast<uint8_t>(i * 29 + 7));
  for (const int x0 : {-6, -5, -2, 0, 3, 4, 7, 9, 12}) {
    SCOPED_TRACE(x0);
    std::vector<uint8_t> fila = fondo;
    mezclar_fila(logo.data(), ancho, fila.data(), kAnchoFila, x0);
    for (int x = 0; x < kAnchoFila; ++x) {
      for (int c = 0; c < 3; ++c) {
        const int d = fondo[x * 3 + c];
        int esperado = d;
        if (x >= x0 && x < x0 + ancho) {
          const uint8_t* s = &logo[(x - x0) * 4];
          esperado = s[c] + (d * (255 - s[3]) + 127) / 255;
        }
        EXPECT_EQ(fila[x * 3 + c], esperado) << "x " << x << ", canal " << c;
      }
    }
  }
  // Every alpha over every background level, the colour at its bounds.
  for (int a = 0; a < 256; ++a) {
    for (const int s : {0, a / 2, a}) {
      std::vector<uint8_t> pixel = {static_cast<uint8_t>(s), static_cast<uint8_t>(s),
                                    static_cast<uint8_t>(s), static_cast<uint8_t>(a)};
      std::vector<uint8_t> fila(256 * 3);
      for (int d = 0; d < 256; ++d) fila[d * 3] = fila[d * 3 + 1] = fila[d * 3 + 2] = static_cast<uint8_t>(d);
      for (int d = 0; d < 256; ++d) mezclar_fila(pixel.data(), 1, fila.data() + d * 3, 1, 0);
      for (int d = 0; d < 256; ++d) {
        ASSERT_EQ(fila[d * 3], s + (d * (255 - a) + 127) / 255) << "a " << a << ", d " << d;
      }
    }
  }
}

// Many workers asking heights at once: each height is made once and every
// one of them gets that same picture.
TEST(LogotipoTest, HilosALaVezRecibenLosMismosEscalados) {
  const auto logo = Logotipo::de_bytes(png_liso(64, 40, {1, 2, 3, 200}));
  constexpr int kHilos = 8;
  const int kAlturas[] = {12, 25, 12, 40, 25, 7};
  std::vector<std::vector<const ImagenRgba*>> vistos(kHilos);
  std::latch salida(kHilos);
  std::vector<std::thread> hilos;
  for (int h = 0; h < kHilos; ++h) {
    hilos.emplace_back([&, h] {
      salida.arrive_and_wait();
      for (int i = 0; i < 6; ++i) {
        vistos[h].push_back(logo->a_altura(kAlturas[(i + h) % 6]).get());
      }
    });
  }
  for (std::thread& t : hilos) t.join();
  for (int h = 0; h < kHilos; ++h) {
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(vistos[h][i], logo->a_altura(kAlturas[(i + h) % 6]).get());
    }
  }
  EXPECT_EQ(std::set<const ImagenRgba*>(vistos[0].begin(), vistos[0].end()).size(), 4u);
}

}  // namespace
}  // namespace stamping
