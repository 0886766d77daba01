#include "leyenda/texto.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "archivos/utf8.h"
#include "leyenda/fuente_sistema.h"

namespace stamping {
namespace {

constexpr const char* kInexistente = "/nonexistent/arialbd.ttf";
// A real bold face on disk, the same file the program embeds.
constexpr const char* kDejaVu = OVERLAY_FUENTE_INTEGRADA;
constexpr const char* kLeyenda = "LAT: N/A | LON: N/A";

std::string repetir(std::string_view trozo, size_t bytes) {
  std::string s;
  while (s.size() < bytes) s += trozo;
  return s;
}

int64_t ancho(const Caja& c) { return c.right - c.left; }

// The rectangle a mask covers, in image coordinates.
Caja rect_de(const Mascara& m) {
  return {m.x0, m.y0, int64_t{m.x0} + m.ancho, int64_t{m.y0} + m.alto};
}

// Coverage at an image pixel; 0 outside the mask.
int cobertura_en(const Mascara& m, int64_t x, int64_t y) {
  if (x < m.x0 || y < m.y0 || x >= int64_t{m.x0} + m.ancho || y >= int64_t{m.y0} + m.alto)
    return 0;
  return m.cobertura[static_cast<size_t>((y - m.y0) * m.ancho + (x - m.x0))];
}

// Bounding box of the pixels with any coverage, in image coordinates.
Caja tinta_de(const Mascara& m) {
  Caja c{INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
  for (int f = 0; f < m.alto; ++f)
    for (int x = 0; x < m.ancho; ++x)
      if (m.cobertura[static_cast<size_t>(f) * m.ancho + x] != 0)
        c = {std::min<int64_t>(c.left, m.x0 + x), std::min<int64_t>(c.top, m.y0 + f),
             std::max<int64_t>(c.right, m.x0 + x + 1), std::max<int64_t>(c.bottom, m.y0 + f + 1)};
  return c;
}

// Whether this system has a bold Arial of its own to find (Windows has no
// lookup: its Arial Bold is the fixed path).
bool hay_fuente_sistema() {
  static const bool hay = buscar_arial_negrita().has_value();
  return hay;
}

// Each face the catalogue can end up with, at a size where it is used.
struct Cara {
  const char* nombre;
  const char* ruta;
  bool fontconfig;
  int tamano;
};
std::vector<Cara> caras() {
  std::vector<Cara> v = {{"fixed path", kDejaVu, false, 40}};
  if (hay_fuente_sistema()) v.push_back({"fontconfig", kInexistente, true, 40});
  v.push_back({"built-in", kInexistente, false, kTamanoIntegrado});
  return v;
}

TEST(CatalogoFuentes, TakesTheFirstFaceThatLoadsAtTheAskedSize) {
  struct Caso {
    const char* ruta;
    bool fontconfig;
    int pedido;
    OrigenFuente origen;
    int tamano;
  };
  const bool sistema = hay_fuente_sistema();
  const Caso casos[] = {
      {kInexistente, true, 24, sistema ? OrigenFuente::kFontconfig : OrigenFuente::kIntegrada,
       sistema ? 24 : kTamanoIntegrado},
      {kDejaVu, true, 24, OrigenFuente::kRutaFija, 24},
      {kInexistente, false, 24, OrigenFuente::kIntegrada, kTamanoIntegrado},
      {kInexistente, false, 300, OrigenFuente::kIntegrada, kTamanoIntegrado},
      {kDejaVu, true, 0, OrigenFuente::kIntegrada, kTamanoIntegrado},
      {kDejaVu, true, -7, OrigenFuente::kIntegrada, kTamanoIntegrado},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(testing::Message() << c.ruta << " fontconfig=" << c.fontconfig
                                    << " size=" << c.pedido);
    CatalogoFuentes catalogo(c.ruta, c.fontconfig);
    // The second caption reuses what the first one found out.
    for (int vez = 0; vez < 2; ++vez) {
      const LineaTexto linea = catalogo.componer(kLeyenda, c.pedido);
      EXPECT_EQ(linea.origen(), c.origen);
      EXPECT_EQ(linea.tamano_px(), c.tamano);
    }
  }
}

TEST(CatalogoFuentes, SystemCatalogueFindsAFace) {
  const auto catalogo = CatalogoFuentes::nuevo_del_sistema();
  const LineaTexto linea = catalogo->componer(kLeyenda, 20);
  // Only a system with neither Arial Bold at the fixed path nor a lookup
  // (Windows without the font) ends with the built-in face.
  const bool hay_arial = hay_fuente_sistema() || std::ifstream(kRutaFuente).good();
  EXPECT_EQ(linea.origen() != OrigenFuente::kIntegrada, hay_arial);
  EXPECT_EQ(linea.tamano_px(), hay_arial ? 20 : kTamanoIntegrado);
}

// A text the user typed is checked against the caption's face: Greek and
// Cyrillic are there; an unassigned code point is in no face, nor CJK in
// this one; with no face at all, nothing is.
TEST(CatalogoFuentes, SaysTheFirstCharacterItsFaceLacks) {
  CatalogoFuentes dejavu(kDejaVu, false);
  EXPECT_EQ(dejavu.primer_caracter_sin_glifo("Πύργος 7 — Вышка «Север» © 2024"), std::nullopt);
  EXPECT_EQ(dejavu.primer_caracter_sin_glifo("Torre \xCD\xB8 y \xE4\xB8\xAD"), 0x378u);
  EXPECT_EQ(dejavu.primer_caracter_sin_glifo("obra \xE4\xB8\xAD"), 0x4E2Du);
  EXPECT_EQ(dejavu.primer_caracter_sin_glifo(""), std::nullopt);
  // The built-in face stands in when the fixed one is missing.
  CatalogoFuentes integrada(kInexistente, false);
  EXPECT_EQ(integrada.primer_caracter_sin_glifo("Вышка"), std::nullopt);
  EXPECT_EQ(integrada.primer_caracter_sin_glifo("x\xCD\xB8"), 0x378u);
}

TEST(LineaTexto, BoxSitsBelowTheAscenderLineAndGrowsWithTheText) {
  for (const Cara& cara : caras()) {
    SCOPED_TRACE(cara.nombre);
    CatalogoFuentes catalogo(cara.ruta, cara.fontconfig);
    const int t = cara.tamano;
    const Caja h = catalogo.componer("H", t).caja();
    const Caja corta = catalogo.componer("LAT: N/A", t).caja();
    const Caja larga = catalogo.componer(kLeyenda, t).caja();

    // A capital starts just right of the pen, below the ascender line, and
    // is about 0.7 em tall.
    EXPECT_GE(h.left, 0);
    EXPECT_LE(h.left, t / 8 + 1);
    EXPECT_GT(h.top, 0);
    EXPECT_GE(h.bottom - h.top, t * 6 / 10);
    EXPECT_LE(h.bottom - h.top, t * 8 / 10);

    EXPECT_GE(larga.left, 0);
    EXPECT_LE(larga.left, t / 8 + 1);
    EXPECT_GT(larga.top, 0);
    EXPECT_LE(larga.top, h.top);
    EXPECT_GE(larga.bottom, h.bottom);
    EXPECT_LT(larga.bottom - larga.top, t + 2);
    EXPECT_EQ(corta.left, larga.left);
    EXPECT_GT(ancho(larga), ancho(corta) + 5 * t);
  }
}

TEST(LineaTexto, KernedPairsOverlapWithoutLosingInk) {
  for (const char* ruta : {kDejaVu, kInexistente}) {
    SCOPED_TRACE(ruta);
    CatalogoFuentes catalogo(ruta, true);
    const LineaTexto av = catalogo.componer("AV", 100);
    const LineaTexto a = catalogo.componer("A", 100);
    EXPECT_LT(ancho(av.caja()), ancho(a.caja()) + ancho(catalogo.componer("V", 100).caja()));
    // Where the V's box overlaps the A, the A's coverage survives.
    const Mascara m_av = av.rasterizar(0, 0, 300, 150);
    const Mascara m_a = a.rasterizar(0, 0, 300, 150);
    for (int64_t y = m_a.y0; y < m_a.y0 + m_a.alto; ++y)
      for (int64_t x = m_a.x0; x < m_a.x0 + m_a.ancho; ++x)
        ASSERT_GE(cobertura_en(m_av, x, y), cobertura_en(m_a, x, y)) << x << "," << y;
  }
}

TEST(LineaTexto, CoverageFillsTheBoxAndNothingElse) {
  for (const Cara& cara : caras()) {
    SCOPED_TRACE(cara.nombre);
    CatalogoFuentes catalogo(cara.ruta, cara.fontconfig);
    for (const char* texto : {"H", "LAT N LON E", kLeyenda}) {
      SCOPED_TRACE(texto);
      const LineaTexto linea = catalogo.componer(texto, cara.tamano);
      const Caja caja = linea.caja();
      const Caja colocada{caja.left + 7, caja.top + 3, caja.right + 7, caja.bottom + 3};
      const Mascara m = linea.rasterizar(7, 3, static_cast<int>(caja.right + 20),
                                         static_cast<int>(caja.bottom + 20));
      EXPECT_EQ(rect_de(m), colocada);
      ASSERT_EQ(m.cobertura.size(), static_cast<size_t>(m.ancho) * m.alto);
      // Hinted capitals have straight edges on the pixel grid, so their ink
      // reaches every side of the box.
      EXPECT_EQ(tinta_de(m), colocada);
    }
  }
  CatalogoFuentes dejavu(kDejaVu, false);
  const Mascara h = dejavu.componer("H", 40).rasterizar(0, 0, 100, 100);
  EXPECT_NE(std::count(h.cobertura.begin(), h.cobertura.end(), 255), 0)
      << "the stems of a bold H at 40 px are solid";
}

TEST(LineaTexto, ClippedMasksAreWindowsOfTheWholeLine) {
  CatalogoFuentes catalogo(kDejaVu, false);
  const LineaTexto linea = catalogo.componer(kLeyenda, 40);
  const Caja caja = linea.caja();
  const Mascara entera = linea.rasterizar(-caja.left, -caja.top, static_cast<int>(ancho(caja)),
                                          static_cast<int>(caja.bottom - caja.top));
  ASSERT_EQ(rect_de(entera), (Caja{0, 0, ancho(caja), caja.bottom - caja.top}));

  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  struct Caso {
    const char* nombre;
    int64_t x, y;
    int ancho, alto;
  };
  const Caso casos[] = {
      {"past the left edge", -150, 0, 200, 60},
      {"past the right edge", 120, 10, 200, 60},
      {"past the top", 5, -30, 600, 60},
      {"both ends and the bottom", -40, 30, 300, 50},
      {"left of the image", -2000, 0, 200, 60},
      {"below the image", 0, 60, 200, 60},
      {"far away", kMin, kMax, 200, 60},
      {"empty image", 0, 0, 0, 60},
      {"negative image size", 0, 0, -5, -5},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    const Mascara m = linea.rasterizar(c.x, c.y, c.ancho, c.alto);
    Caja esperada{0, 0, 0, 0};
    if (c.ancho > 0 && c.x > kMin) {
      esperada = {std::max<int64_t>(c.x + caja.left, 0), std::max<int64_t>(c.y + caja.top, 0),
                  std::min<int64_t>(c.x + caja.right, c.ancho),
                  std::min<int64_t>(c.y + caja.bottom, c.alto)};
      if (esperada.left >= esperada.right || esperada.top >= esperada.bottom) esperada = {};
    }
    ASSERT_EQ(rect_de(m), esperada);
    ASSERT_EQ(m.cobertura.size(), static_cast<size_t>(m.ancho) * m.alto);
    for (int64_t y = esperada.top; y < esperada.bottom; ++y)
      for (int64_t x = esperada.left; x < esperada.right; ++x)
        ASSERT_EQ(cobertura_en(m, x, y),
                  cobertura_en(entera, x - c.x - caja.left, y - c.y - caja.top));
  }
}

TEST(LineaTexto, LinesOfOneCatalogueKeepTheirOwnSize) {
  CatalogoFuentes compartido(kDejaVu, false);
  const LineaTexto grande = compartido.componer(kLeyenda, 40);
  const LineaTexto pequena = compartido.componer(kLeyenda, 12);
  CatalogoFuentes solo(kDejaVu, false);
  const Mascara esperada = solo.componer(kLeyenda, 40).rasterizar(0, 0, 1000, 100);

  const Mascara m = grande.rasterizar(0, 0, 1000, 100);
  EXPECT_EQ(rect_de(m), rect_de(esperada));
  EXPECT_EQ(m.cobertura, esperada.cobertura);
  EXPECT_LT(pequena.rasterizar(0, 0, 1000, 100).alto, m.alto);
}

// The whole of what a line draws: its face, size, box and every pixel.
void expect_misma_linea(const LineaTexto& linea, const LineaTexto& esperada) {
  EXPECT_EQ(linea.origen(), esperada.origen());
  EXPECT_EQ(linea.tamano_px(), esperada.tamano_px());
  const Caja caja = esperada.caja();
  ASSERT_EQ(linea.caja(), caja);
  const auto ancho_img = static_cast<int>(caja.right + 4), alto_img = static_cast<int>(caja.bottom + 4);
  const Mascara m = linea.rasterizar(2, 2, ancho_img, alto_img);
  const Mascara e = esperada.rasterizar(2, 2, ancho_img, alto_img);
  EXPECT_EQ(rect_de(m), rect_de(e));
  EXPECT_EQ(m.cobertura, e.cobertura);
}

// The glyphs a catalogue measured at a size are not measured again there,
// and a line laid out at a size used before, whichever sizes came between,
// is the one a fresh catalogue lays out.
TEST(LineaTexto, SizesUsedBeforeGiveTheLinesOfAFreshCatalogue) {
  const int tamanos[] = {40, 12, 40, 25, 12, 0, 40, 25, 12};
  const std::string textos[] = {kLeyenda, "AV Ta W.y | LAT: 46.8430 LON: -121.7591 | 2 450 m"};
  for (const Cara& cara : caras()) {
    SCOPED_TRACE(cara.nombre);
    CatalogoFuentes catalogo(cara.ruta, cara.fontconfig);
    for (const int tamano : tamanos) {
      for (const std::string& texto : textos) {
        SCOPED_TRACE(testing::Message() << tamano << " px: " << texto);
        const LineaTexto linea = catalogo.componer(texto, tamano);
        const size_t medidos = catalogo.glifos_medidos();
        const LineaTexto otra_vez = catalogo.componer(texto, tamano);
        EXPECT_GT(medidos, 0u);
        EXPECT_EQ(catalogo.glifos_medidos(), medidos) << "nothing new to measure";
        CatalogoFuentes nuevo(cara.ruta, cara.fontconfig);
        const LineaTexto esperada = nuevo.componer(texto, tamano);
        expect_misma_linea(linea, esperada);
        expect_misma_linea(otra_vez, esperada);
      }
    }
  }
}

// However many sizes and glyphs a catalogue meets, it keeps a bounded
// number of boxes, and what it no longer keeps it measures again alike.
TEST(CatalogoFuentes, KeepsABoundedNumberOfGlyphBoxes) {
  std::string muchos;  // far more distinct glyphs than a size keeps
  for (uint32_t cp = 0x21; cp < 0x250; ++cp) codificar_utf8(cp, muchos);
  for (uint32_t cp = 0x400; cp < 0x460; ++cp) codificar_utf8(cp, muchos);
  CatalogoFuentes catalogo(kDejaVu, false);
  constexpr size_t kCota = kMaxTamanosMedidos * kMaxGlifosPorTamano;
  const int primero = 10;
  const int ultimo = primero + static_cast<int>(kMaxTamanosMedidos) + 2;
  for (int tamano = primero; tamano <= ultimo; ++tamano) {
    SCOPED_TRACE(tamano);
    catalogo.componer(muchos, tamano);
    EXPECT_LE(catalogo.glifos_medidos(), kCota);
  }
  EXPECT_EQ(catalogo.glifos_medidos(), kCota);
  for (const int tamano : {primero, ultimo}) {
    SCOPED_TRACE(tamano);
    CatalogoFuentes nuevo(kDejaVu, false);
    expect_misma_linea(catalogo.componer(muchos, tamano), nuevo.componer(muchos, tamano));
    EXPECT_EQ(catalogo.glifos_medidos(), kCota);
  }
}

TEST(LineaTexto, OddCharactersDrawAsTheirStandIns) {
  CatalogoFuentes catalogo(kDejaVu, false);
  auto cobertura = [&](std::string_view texto) {
    return catalogo.componer(texto, 30).rasterizar(2, 2, 800, 60).cobertura;
  };
  // Invalid bytes become U+FFFD.
  EXPECT_EQ(catalogo.componer("\xff", 30).caja(), catalogo.componer("\xEF\xBF\xBD", 30).caja());
  EXPECT_FALSE(cobertura("\xff").empty());
  // A character the face lacks still shows, as .notdef.
  EXPECT_NE(catalogo.componer("\xF3\xB0\x80\x80", 30).caja(), Caja{});
  // Overrides neither draw nor reverse the line, and right-to-left script
  // still runs left to right: the shin stays where it is drawn alone.
  EXPECT_EQ(cobertura("\xE2\x80\xAEHE L"), cobertura("HE L"));
  const Mascara shin = catalogo.componer("\xD7\xA9", 30).rasterizar(2, 2, 800, 60);
  const Mascara shin_h = catalogo.componer("\xD7\xA9H", 30).rasterizar(2, 2, 800, 60);
  ASSERT_GT(shin.ancho, 0);
  for (int64_t y = shin.y0; y < shin.y0 + shin.alto; ++y)
    for (int64_t x = shin.x0; x < shin.x0 + shin.ancho; ++x)
      ASSERT_EQ(cobertura_en(shin_h, x, y), cobertura_en(shin, x, y)) << x << "," << y;
  EXPECT_EQ(catalogo.componer("\xE2\x80\xAE", 30).caja(), Caja{});
  EXPECT_EQ(catalogo.componer("", 30).caja(), Caja{});
  EXPECT_TRUE(catalogo.componer("", 30).rasterizar(0, 0, 100, 100).cobertura.empty());
}

TEST(LineaTexto, HostileTextLaysOutAndDraws) {
  std::string marcas = "a";
  for (int i = 0; i < 10000; ++i) marcas += "\xCC\x81";  // U+0301
  struct Caso {
    const char* nombre;
    std::string texto;
    int tamano;
  };
  const Caso casos[] = {
      {"1 MB of caption", repetir("LAT: 12.3456 | LON: N/A ", 1 << 20), 40},
      {"1 MB of acute accents", repetir("\xCC\x81", 1 << 20), 500},
      {"10,000 combining marks", marcas, 500},
      {"10,000 combining marks, small", marcas, 1},
      {"controls", std::string("\x01\x02\t\n\r\x7f\0\x1b[2J", 11), 40},
      {"bidi overrides", repetir("\xE2\x80\xAE\xD7\xA9\xD7\x9C \xD8\xB9\xD8\xB1\xE2\x80\xAC", 4000), 40},
      {"missing characters", repetir("\xE4\xB8\x80\xF3\xB0\x80\x80\xF0\x9F\x98\x80", 3000), 40},
      {"invalid UTF-8", repetir("\xC0\x80\xED\xA0\x80\xF8\x88\x80\x80\x80\xE2\x82", 3000), 40},
      {"empty", "", 40},
      {"size 0", kLeyenda, 0},
      {"size 500", kLeyenda, 500},
  };
  for (const Cara& cara : caras()) {
    CatalogoFuentes catalogo(cara.ruta, cara.fontconfig);
    for (const Caso& c : casos) {
      SCOPED_TRACE(testing::Message() << cara.nombre << ": " << c.nombre);
      const LineaTexto linea = catalogo.componer(c.texto, c.tamano);
      const Caja caja = linea.caja();
      EXPECT_LE(caja.left, caja.right);
      EXPECT_LE(caja.top, caja.bottom);
      EXPECT_LT(caja.right, int64_t{1} << 48);
      for (int64_t x : {-caja.left, -caja.right / 2, int64_t{-5000}}) {
        const Mascara m = linea.rasterizar(x, 20 - caja.top, 4000, 200);
        ASSERT_EQ(m.cobertura.size(), static_cast<size_t>(m.ancho) * m.alto);
        EXPECT_GE(m.x0, 0);
        EXPECT_GE(m.y0, 0);
        EXPECT_LE(m.x0 + m.ancho, 4000);
        EXPECT_LE(m.y0 + m.alto, 200);
      }
    }
  }
}

// A document line keeps every character of its text, in groups that cover
// all its bytes and glyphs in order: what a PDF reader gives back.
TEST(LineaDocumento, GroupsCoverTheWholeTextAndEveryGlyph) {
  CatalogoFuentes catalogo(kDejaVu, false);
  struct Caso {
    std::string texto, esperado;
  };
  const Caso casos[] = {
      {"Ñandú #1.jpg", "Ñandú #1.jpg"},
      {"46°50'34.00\"N", "46°50'34.00\"N"},
      {"a\xff" "b", "a\xEF\xBF\xBD" "b"},      // invalid byte
      {"x\ny", "x\xEF\xBF\xBD" "y"},        // control character
      {"\xE4\xB8\xAD", "\xE4\xB8\xAD"},  // a letter the face lacks: its .notdef
      {"", ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.texto);
    const LineaDocumento linea = catalogo.componer_documento(c.texto);
    EXPECT_NE(linea.cara, nullptr);
    EXPECT_EQ(linea.texto, c.esperado);
    size_t bytes = 0, glifos = 0;
    for (const GrupoDocumento& g : linea.grupos) {
      EXPECT_GT(g.bytes, 0);
      EXPECT_GT(g.glifos, 0);
      bytes += static_cast<size_t>(g.bytes);
      glifos += static_cast<size_t>(g.glifos);
    }
    EXPECT_EQ(bytes, linea.texto.size());
    EXPECT_EQ(glifos, linea.glifos.size());
    EXPECT_EQ(linea.avance > 0, !c.texto.empty());
  }
  // Positions grow left to right, in ems: "HH" is two advances of "H".
  const LineaDocumento h = catalogo.componer_documento("H");
  const LineaDocumento hh = catalogo.componer_documento("HH");
  ASSERT_EQ(hh.glifos.size(), 2u);
  EXPECT_DOUBLE_EQ(hh.glifos[1].x, h.avance);
  EXPECT_GT(h.avance, 0.3);
  EXPECT_LT(h.avance, 1.5);
  // The missing letter is glyph 0, the face's .notdef.
  EXPECT_EQ(catalogo.componer_documento("\xE4\xB8\xAD").glifos.at(0).glifo, 0u);
}

}  // namespace
}  // namespace stamping
