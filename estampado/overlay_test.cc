#include "estampado/overlay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "estampado/giro.h"
#include "estampado/jpeg_io.h"
#include "estampado/logotipo.h"
#include "estampado/reductor.h"
#include "leyenda/leyenda.h"
#include "pruebas/exif_prueba.h"
#include "pruebas/png_prueba.h"
#include "pruebas/prueba_util.h"

namespace stamping {
namespace {

namespace fs = std::filesystem;
using prueba::CarpetaTemporal;
using prueba::Imagen;

template <typename F>
prueba::OpcionesJpeg opciones(F&& ajustar) {
  prueba::OpcionesJpeg o;
  ajustar(o);
  return o;
}

// Pixels of `out` clearly brighter than in `ref` over rows [y0, y1): the
// caption's white ink.
int tinta_blanca(const Imagen& out, const Imagen& ref, int y0, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = 0; x < out.ancho; ++x) n += out.en(x, y, 1) > ref.en(x, y, 1) + 80;
  }
  return n;
}

TEST(NombreSalidaTest, QuitaSoloLaUltimaExtension) {
  const std::pair<const char*, const char*> casos[] = {
      {"photo.JPG", "photo_overlay.jpg"},   {"a.b.jpeg", "a.b_overlay.jpg"},
      {"x.jpg.jpeg", "x.jpg_overlay.jpg"},  {".jpg", ".jpg_overlay.jpg"},
      {"..jpg", "..jpg_overlay.jpg"},       {"sin_punto", "sin_punto_overlay.jpg"},
      {"a.", "a_overlay.jpg"},              {"DJI_0001.Jpeg", "DJI_0001_overlay.jpg"},
  };
  for (const auto& [entrada, salida] : casos) {
    EXPECT_EQ(nombre_salida(entrada), salida) << entrada;
  }
}

// A path relative to the source: the folders stay as they are and the last
// part is named as it would be alone, so the odd names agree with the
// top-level ones.
TEST(NombreSalidaTest, EnUnaRutaSoloCambiaLaUltimaParte) {
  const std::pair<const char*, const char*> casos[] = {
      {"sub/.jpg", "sub/.jpg_overlay.jpg"},
      {"sub/..jpg", "sub/..jpg_overlay.jpg"},
      {"v.1/DJI_0001.JPG", "v.1/DJI_0001_overlay.jpg"},
      {"v.1/sin_punto", "v.1/sin_punto_overlay.jpg"},
      {"a.b/c.d/x.jpeg", "a.b/c.d/x_overlay.jpg"},
      {".ocultas/.jpg", ".ocultas/.jpg_overlay.jpg"},
  };
  for (const auto& [entrada, salida] : casos) {
    EXPECT_EQ(nombre_salida(prueba::con_separador(entrada)), prueba::con_separador(salida))
        << entrada;
  }
}

TEST(GeometriaTest, BandaYTamanoDeLetra) {
  const struct { int64_t h, banner, letra; } casos[] = {
      {3000, 150, 60}, {3648, 182, 72}, {2250, 112, 44}, {512, 25, 10},
      {19, 0, 0},      {20, 1, 0},      {59, 2, 0},      {60, 3, 1},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(calcular_banner_h(c.h), c.banner) << c.h;
    EXPECT_EQ(calcular_font_size(c.banner), c.letra) << c.h;
  }
}

// "grande": 1.6 times a twentieth of the height, taken once (not 1.6
// times the twentieth rounded down), and the letter of that band.
TEST(GeometriaTest, BandaGrande) {
  const struct { int64_t h, banner, letra; } casos[] = {
      {512, 40, 16}, {2250, 180, 72}, {3000, 240, 96}, {1203, 96, 38},
      {12, 0, 0},    {13, 1, 0},      {25, 2, 0},      {38, 3, 1},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(calcular_banner_h(c.h, TamanoBanda::kGrande), c.banner) << c.h;
    EXPECT_EQ(calcular_font_size(c.banner), c.letra) << c.h;
  }
}

TEST(GeometriaTest, ColocacionConDivisionHaciaAbajo) {
  constexpr auto kArriba = PosicionBanda::kArriba;
  const struct {
    int64_t w, h, banner;
    Caja caja;
    Posicion esperada;
    PosicionBanda posicion = PosicionBanda::kAbajo;
  } casos[] = {
      // Box centred in the band; `left` is not subtracted horizontally.
      {1000, 1000, 50, {2, 5, 302, 25}, {350, 950 + 15 - 5}},
      // Odd leftovers round down.
      {1001, 1000, 51, {0, 4, 300, 25}, {350, 949 + 15 - 4}},
      // No band: the box is centred on the bottom edge.
      {100, 19, 0, {1, 3, 61, 11}, {20, 19 - 4 - 3}},
      // Wider than the photo: negative, rounded toward minus infinity.
      {100, 400, 20, {0, 2, 301, 14}, {-101, 380 + 4 - 2}},
      // Taller than the band.
      {100, 100, 5, {0, 1, 10, 12}, {45, 95 - 3 - 1}},
      // At the top: the same, measured from the photo's first row.
      {1000, 1000, 50, {2, 5, 302, 25}, {350, 15 - 5}, kArriba},
      {1001, 1000, 51, {0, 4, 300, 25}, {350, 15 - 4}, kArriba},
      {100, 19, 0, {1, 3, 61, 11}, {20, -4 - 3}, kArriba},
      {100, 100, 5, {0, 1, 10, 12}, {45, -3 - 1}, kArriba},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(colocar_texto(c.w, c.h, c.banner, c.caja, c.posicion), c.esperada)
        << c.w << "x" << c.h << " " << palabra_posicion(c.posicion);
  }
}

// A DJI caption of today's length, as the batch writes it.
constexpr char kLeyendaDji[] =
    "LAT: +46.842777 | LON: -91.994300 | ALT (MSL): 651.600m | RELATIVE ALT: 50.200m | © Peltaron";

// The sizes the caption takes: today's where the margin is kept; else the
// largest that keeps it (one more pixel would not); never below 6 px, and
// the built-in face's one size as it is.
TEST(LeyendaAjustadaTest, ElTamanoMayorQueDejaElMargen) {
  const struct {
    const char* que;
    int64_t w, h;
    bool rebajada;  // below today's size
  } casos[] = {
      {"apaisada 4000 x 3000", 4000, 3000, false},
      {"vertical 3024 x 4032", 3024, 4032, true},
      {"vertical 2250 x 4000", 2250, 4000, true},
      {"estrecha 48 x 360", 48, 360, true},
  };
  // A scalable face from a file, the same on every system (Windows' run
  // without Arial would otherwise have only the built-in one-size face).
  CatalogoFuentes fuentes(OVERLAY_FUENTE_INTEGRADA, false);
  for (const auto& c : casos) {
    SCOPED_TRACE(c.que);
    const int64_t banner = calcular_banner_h(c.h);
    const int hoy = static_cast<int>(calcular_font_size(banner));
    const LineaTexto linea = componer_leyenda(fuentes, kLeyendaDji, c.w, banner);
    ASSERT_NE(linea.origen(), OrigenFuente::kIntegrada);
    EXPECT_EQ(linea.tamano_px() < hoy, c.rebajada) << linea.tamano_px();
    if (!c.rebajada) {
      EXPECT_EQ(linea.caja(), fuentes.componer(kLeyendaDji, hoy).caja());
    } else if (linea.tamano_px() > kTamanoMinimoLeyenda) {
      EXPECT_TRUE(deja_margen(c.w, banner, linea.caja()));
      EXPECT_FALSE(deja_margen(c.w, banner, fuentes.componer(kLeyendaDji, linea.tamano_px() + 1).caja()));
    } else {
      EXPECT_EQ(linea.tamano_px(), kTamanoMinimoLeyenda);
      EXPECT_FALSE(deja_margen(c.w, banner, linea.caja()));
    }
  }
  // 48 x 36 asks for 0 px, which only the built-in face's 11 px can draw.
  const LineaTexto diminuta = componer_leyenda(fuentes, kLeyendaDji, 48, calcular_banner_h(36));
  EXPECT_EQ(diminuta.origen(), OrigenFuente::kIntegrada);
  EXPECT_EQ(diminuta.tamano_px(), kTamanoIntegrado);
}

TEST(LeyendaAjustadaTest, MargenDeMediaBanda) {
  // w 1000, banner 100: the ink needs 50 px clear on each side.
  EXPECT_TRUE(deja_margen(1000, 100, {0, 0, 900, 10}));    // 50 and 50
  EXPECT_FALSE(deja_margen(1000, 100, {0, 0, 901, 10}));   // 49 and 50
  EXPECT_FALSE(deja_margen(1000, 100, {-1, 0, 899, 10}));  // 49 on the left
  EXPECT_TRUE(deja_margen(1000, 101, {0, 0, 898, 10}));    // 51 and 51 against 50.5
  EXPECT_FALSE(deja_margen(1000, 101, {0, 0, 899, 10}));   // 50 and 51
  EXPECT_TRUE(deja_margen(10, 100, {}));  // no ink, nothing to cut
}

// The columns of the band, rows [y0, y1), holding the caption's white
// ink: first and last.
std::pair<int, int> columnas_con_tinta(const Imagen& out, const Imagen& ref, int y0,
                                       int y1 = -1) {
  int primera = out.ancho, ultima = -1;
  for (int y = y0; y < (y1 < 0 ? out.alto : y1); ++y) {
    for (int x = 0; x < out.ancho; ++x) {
      if (out.en(x, y, 1) > ref.en(x, y, 1) * 85 / 255 + 120) {
        primera = std::min(primera, x);
        ultima = std::max(ultima, x);
      }
    }
  }
  return {primera, ultima};
}

// Stamps `imagen` (written as `nombre`) and returns the decoded output.
class EstampadoTest : public ::testing::Test {
 protected:
  std::string fuente(const std::string& nombre, const std::string& bytes) {
    const std::string ruta = origen_ / nombre;
    prueba::escribir(ruta, bytes);
    return ruta;
  }
  // Every stamp is also made in memory, which must give the file's bytes.
  Imagen estampar(const std::string& nombre, const std::string& bytes,
                  const std::string& texto = "LAT: N/A | LON: N/A",
                  const OpcionesCopia& copia = {}) {
    generar_overlay_como(fuente(nombre, bytes), texto, salida_.ruta(), nombre_salida(nombre),
                         prueba::fuentes_de_prueba(), {}, copia);
    const std::string escrito = prueba::leer(salida_ / nombre_salida(nombre));
    estampar_en_memoria(bytes, texto, prueba::fuentes_de_prueba(), en_memoria_, copia);
    EXPECT_TRUE(escrito == en_memoria_) << nombre << ": en memoria sale otra cosa";
    return prueba::decodificar_jpeg(escrito);
  }
  // Names in the output folder, temporary files included.
  std::vector<std::string> archivos_salida() const {
    std::vector<std::string> v;
    for (const auto& e : fs::directory_iterator(salida_.ruta())) {
      v.push_back(e.path().filename().string());
    }
    return v;
  }
  CarpetaTemporal origen_, salida_;
  std::string en_memoria_ = "lo que hubiera antes";  // kept from stamp to stamp
};

TEST_F(EstampadoTest, BandaOscuraYTextoBlancoCentrado) {
  const Imagen src = prueba::imagen_de_prueba(800, 1000);
  const std::string jpeg = prueba::codificar_jpeg(src);
  const Imagen ref = prueba::decodificar_jpeg(jpeg);  // the source as decoded
  const Imagen out = estampar("foto.jpg", jpeg, "LAT: +1.5 | LON: -2.25 | © Peltaron");
  ASSERT_EQ(out.ancho, 800);
  ASSERT_EQ(out.alto, 1000);

  const int banda = 950;  // banner_h 50, font 20
  double error_arriba = 0, error_banda = 0;
  int n_arriba = 0, n_banda = 0;
  for (int y = 0; y < out.alto; ++y) {
    for (int x = 0; x < out.ancho; ++x) {
      for (int c = 0; c < 3; ++c) {
        const int o = out.en(x, y, c), r = ref.en(x, y, c);
        if (y < banda) {
          error_arriba += std::abs(o - r);
          ++n_arriba;
        } else if (x < 150 || x >= 650) {  // band, clear of the caption
          error_banda += std::abs(o - r * 85.0 / 255);
          ++n_banda;
        }
      }
    }
  }
  EXPECT_LT(error_arriba / n_arriba, 2.0);  // re-encoding at quality 95
  EXPECT_LT(error_banda / n_banda, 2.0);

  // The caption's ink: white, only in the band, centred both ways.
  EXPECT_EQ(tinta_blanca(out, ref, 0, banda), 0);
  int64_t suma_x = 0, suma_y = 0, tinta = 0;
  for (int y = banda; y < out.alto; ++y) {
    for (int x = 0; x < out.ancho; ++x) {
      if (out.en(x, y, 0) > 240 && out.en(x, y, 1) > 240 && out.en(x, y, 2) > 240) {
        suma_x += x;
        suma_y += y;
        ++tinta;
      }
    }
  }
  ASSERT_GT(tinta, 200);
  EXPECT_NEAR(static_cast<double>(suma_x) / tinta, 400, 30);
  EXPECT_NEAR(static_cast<double>(suma_y) / tinta, 975, 5);
}

TEST_F(EstampadoTest, SalidaRgbSinMetadatosDelOrigen) {
  struct {
    const char* que;
    Imagen imagen;
    prueba::OpcionesJpeg opciones;
  } casos[] = {
      {"gris", prueba::imagen_de_prueba(120, 200, 1), {}},
      {"progresivo 4:4:4", prueba::imagen_de_prueba(120, 200, 3),
       opciones([](auto& o) { o.progresivo = true, o.submuestreo_420 = false; })},
      {"CMYK de Adobe", prueba::imagen_de_prueba(120, 200, 4), {}},
      {"con EXIF", prueba::imagen_de_prueba(120, 200, 3),
       opciones([](auto& o) { o.app1 = std::string("Exif\0\0MM\0*\0\0\0\x08", 14); })},
  };
  for (auto& c : casos) {
    const Imagen out = estampar("f.jpg", prueba::codificar_jpeg(c.imagen, c.opciones));
    EXPECT_EQ(out.ancho, 120) << c.que;
    const std::string bytes = prueba::leer(salida_ / "f_overlay.jpg");
    const std::vector<int> m = prueba::marcadores(bytes);
    EXPECT_EQ(std::count(m.begin(), m.end(), 0xE1), 0) << c.que;
    EXPECT_EQ(std::count(m.begin(), m.end(), 0xE2), 0) << c.que;
    // Three components: a colour JPEG whatever came in.
    const size_t sof = bytes.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos) << c.que;
    EXPECT_EQ(static_cast<int>(bytes[sof + 9]), 3) << c.que;
  }
}

// A comment asked for is the copy's first segment after the JFIF header,
// before the source's metadata, as it was given (UTF-8 too), and changes
// no pixel; one longer than a segment holds fails the photo.
TEST_F(EstampadoTest, ComentarioPrimeroYSinTocarLosPixeles) {
  prueba::OpcionesJpeg o;
  o.app1 = std::string("Exif\0\0", 6) + prueba::exif_completo(false).tiff();
  const std::string jpeg = prueba::codificar_jpeg(prueba::imagen_de_prueba(120, 80), o);
  OpcionesCopia copia;
  copia.conservar_metadatos = true;
  std::string sin, con;
  estampar_en_memoria(jpeg, "x", prueba::fuentes_de_prueba(), sin, copia);
  copia.comentario = "generador-overlay 9.9; texto=Вышка 7";
  estampar_en_memoria(jpeg, "x", prueba::fuentes_de_prueba(), con, copia);

  const std::vector<int> m = prueba::marcadores(con);
  ASSERT_GE(m.size(), 3u);
  EXPECT_EQ(std::vector<int>(m.begin(), m.begin() + 3), (std::vector<int>{0xE0, 0xFE, 0xE1}));
  const std::size_t com = prueba::posicion_marcador(con, 0xFE);
  const int largo = static_cast<int>(copia.comentario.size()) + 2;
  EXPECT_EQ(static_cast<uint8_t>(con[com + 2]) << 8 | static_cast<uint8_t>(con[com + 3]), largo);
  EXPECT_EQ(con.substr(com + 4, copia.comentario.size()), copia.comentario);
  EXPECT_EQ(con.size(), sin.size() + 4 + copia.comentario.size());
  EXPECT_TRUE(prueba::decodificar_jpeg(con).pixeles == prueba::decodificar_jpeg(sin).pixeles);

  copia.comentario = std::string(65534, 'x');
  EXPECT_THROW(estampar_en_memoria(jpeg, "x", prueba::fuentes_de_prueba(), con, copia),
               ErrorOverlay);
}

TEST_F(EstampadoTest, ReemplazaUnaSalidaAnterior) {
  prueba::escribir(salida_ / "f_overlay.jpg", "viejo");
  estampar("f.JPG", prueba::codificar_jpeg(prueba::imagen_de_prueba(64, 64)));
  EXPECT_NE(prueba::leer(salida_ / "f_overlay.jpg"), "viejo");
  EXPECT_EQ(archivos_salida(), std::vector<std::string>{"f_overlay.jpg"});
}

// Failures throw with the file's name, publish nothing under the output name
// and leave no temporary file behind.
TEST_F(EstampadoTest, FallosNoDejanArchivos) {
  const std::string bueno = prueba::codificar_jpeg(prueba::imagen_de_prueba(300, 200));
  struct {
    const char* que;
    std::string bytes;
  } casos[] = {
      {"truncado", bueno.substr(0, bueno.size() * 2 / 3)},
      {"sin fin de imagen", bueno.substr(0, bueno.size() - 2)},
      {"no es JPEG", "\x89PNG\r\n\x1a\n esto no es una foto"},
      {"vacío", ""},
  };
  for (const auto& c : casos) {
    const std::string ruta = fuente("malo.jpg", c.bytes);
    try {
      generar_overlay(ruta, "malo.jpg", "x", salida_.ruta(), prueba::fuentes_de_prueba());
      ADD_FAILURE() << c.que << ": no error";
    } catch (const ErrorOverlay& e) {
      EXPECT_NE(std::string(e.what()).find(ruta), std::string::npos) << e.what();
    }
    EXPECT_THROW(estampar_en_memoria(c.bytes, "x", prueba::fuentes_de_prueba(), en_memoria_),
                 ErrorOverlay)
        << c.que;
    EXPECT_TRUE(archivos_salida().empty()) << c.que;
  }
  EXPECT_THROW(generar_overlay(origen_.ruta(), "carpeta.jpg", "x", salida_.ruta(),
                               prueba::fuentes_de_prueba()),
               ErrorOverlay);
  EXPECT_THROW(generar_overlay(origen_ / "no-existe.jpg", "no-existe.jpg", "x",
                               salida_.ruta(), prueba::fuentes_de_prueba()),
               ErrorOverlay);
  EXPECT_TRUE(archivos_salida().empty());
}

// A portrait phone or drone shot: at today's 80 px the caption is wider
// than the photo; it comes out whole, half a band clear of both edges.
TEST_F(EstampadoTest, FotoVerticalLeyendaEntera) {
  const std::string jpeg = prueba::codificar_jpeg(prueba::imagen_de_prueba(3024, 4032));
  const Imagen ref = prueba::decodificar_jpeg(jpeg);
  const Imagen out = estampar("v.jpg", jpeg, kLeyendaDji);
  const int64_t banner = calcular_banner_h(4032);  // 201
  const auto [primera, ultima] = columnas_con_tinta(out, ref, static_cast<int>(4032 - banner));
  EXPECT_GE(2 * primera, banner);
  EXPECT_GE(2 * (3024 - 1 - ultima), banner);
  // Both ends drawn: the ink spans the whole line's box.
  const Caja caja = componer_leyenda(prueba::fuentes_de_prueba(), kLeyendaDji, 3024, banner).caja();
  EXPECT_NEAR(ultima + 1 - primera, caja.right - caja.left, 4);
}

// Too narrow even at 6 px, and at the built-in face's one size: the caption
// is clipped by as much at each end, as the centring formulas have it (the
// ink box shifted right by its left bearing).
TEST_F(EstampadoTest, FotoDiminutaRecortadaPorIgual) {
  for (const auto& [w, h] : {std::pair{48, 36}, std::pair{48, 360}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    const int64_t banner = calcular_banner_h(h);
    const LineaTexto linea = componer_leyenda(prueba::fuentes_de_prueba(), kLeyendaDji, w, banner);
    const Posicion pos = colocar_texto(w, h, banner, linea.caja());
    const int64_t fuera_izquierda = -(pos.tx + linea.caja().left);
    const int64_t fuera_derecha = pos.tx + linea.caja().right - w;
    EXPECT_GT(fuera_izquierda, 0);
    EXPECT_NEAR(fuera_derecha - fuera_izquierda, 2 * linea.caja().left, 1);
    const std::string jpeg = prueba::codificar_jpeg(prueba::imagen_de_prueba(w, h));
    const Imagen out = estampar("d.jpg", jpeg, kLeyendaDji);
    EXPECT_EQ(out.ancho, w);
  }
}

// A photo under 60 px tall asks for a font size of 0, which brings in the
// built-in face at its own size; the caption still shows, clipped.
TEST_F(EstampadoTest, LetraIntegradaEnFotosPequenas) {
  const std::string jpeg = prueba::codificar_jpeg(prueba::imagen_de_prueba(300, 40));
  const Imagen out = estampar("p.jpg", jpeg, "LAT: N/A | LON: N/A");
  EXPECT_GT(tinta_blanca(out, prueba::decodificar_jpeg(jpeg), 28, 40), 10);
}

TEST_F(EstampadoTest, SinArialNiFontconfigUsaLaIntegrada) {
  CatalogoFuentes solo_integrada("/no/existe/arialbd.ttf", false);
  const std::string jpeg = prueba::codificar_jpeg(prueba::imagen_de_prueba(400, 600));
  generar_overlay(fuente("f.jpg", jpeg), "f.jpg", "LAT: N/A", salida_.ruta(),
                  solo_integrada);
  const Imagen out = prueba::decodificar_jpeg(prueba::leer(salida_ / "f_overlay.jpg"));
  EXPECT_GT(tinta_blanca(out, prueba::decodificar_jpeg(jpeg), 570, 600), 10);
}

// A photo that needs more than the whole allowance is stamped alone when the
// machine has twice what it needs, and refused as too large otherwise. A
// photo whose run was stopped before its memory was granted is not begun:
// no failure of its own, and nothing written.
TEST_F(EstampadoTest, LaMemoriaDeUnaFotoSegunElEquipo) {
  constexpr uint64_t kMiB = uint64_t{1} << 20;
  // Needs the decoder's 1 MiB of slack and its rows: a little over 1 MiB.
  const std::string ruta = fuente("f.jpg", prueba::codificar_jpeg(prueba::imagen_de_prueba(300, 200)));
  const struct {
    const char* que;
    uint64_t fisica;
    bool estampada;
  } casos[] = {
      {"equipo de 64 MiB", 64 * kMiB, true},
      {"equipo de 2 MiB", 2 * kMiB, false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.que);
    fs::remove_all(salida_ / "f_overlay.jpg");
    PresupuestoMemoria p(1 * kMiB, c.fisica);
    try {
      generar_overlay_como(ruta, "x", salida_.ruta(), "f_overlay.jpg", prueba::fuentes_de_prueba(),
                           {.presupuesto = &p});
      EXPECT_TRUE(c.estampada);
      EXPECT_EQ(archivos_salida(), std::vector<std::string>{"f_overlay.jpg"});
    } catch (const ErrorOverlay& e) {
      EXPECT_FALSE(c.estampada) << e.what();
      EXPECT_EQ(e.causa(), Causa::kDemasiadaMemoria) << e.what();
      EXPECT_TRUE(archivos_salida().empty());
    }
    EXPECT_EQ(p.libre(), 1 * kMiB);
  }

  fs::remove_all(salida_ / "f_overlay.jpg");
  PresupuestoMemoria p(64 * kMiB, 0);
  const std::atomic<bool> parar{true};
  EXPECT_THROW(generar_overlay_como(ruta, "x", salida_.ruta(), "f_overlay.jpg",
                                    prueba::fuentes_de_prueba(), {.presupuesto = &p, .parar = &parar}),
               EsperaAbandonada);
  EXPECT_TRUE(archivos_salida().empty());
  EXPECT_EQ(p.libre(), 64 * kMiB);
}

// The caption comes from the file, so it can be anything: each of these
// still gives a stamped photo (the test's time limit catches a hang).
TEST_F(EstampadoTest, LeyendasHostiles) {
  std::string marcas = "a";
  for (int i = 0; i < 5000; ++i) marcas += "\xCC\x81";  // combining acute
  const std::string casos[] = {
      std::string(1 << 20, '9'),
      marcas,
      "LAT: \x01\x02\x1B[31m\t\r\n | \xE2\x80\xAE\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7",
      "\xF0\x9F\x9A\x81 \xE4\xB8\xAD\xE6\x96\x87 \xEF\xBF\xBF",  // missing from the face
  };
  const std::string jpeg = prueba::codificar_jpeg(prueba::imagen_de_prueba(1000, 1200));
  for (const std::string& texto : casos) {
    const Imagen out = estampar("h.jpg", jpeg, texto);
    EXPECT_EQ(out.alto, 1200) << texto.substr(0, 40);
  }
}

// Four flat colours, one to a quadrant, so that each of the eight ways of
// turning and mirroring puts another colour in each corner.
Imagen cuadrantes(int ancho, int alto) {
  constexpr uint8_t kColores[4][3] = {{200, 40, 40}, {40, 190, 60}, {50, 60, 210}, {230, 220, 60}};
  Imagen im{ancho, alto, 3, {}};
  for (int y = 0; y < alto; ++y) {
    for (int x = 0; x < ancho; ++x) {
      const uint8_t* c = kColores[(y < alto / 2 ? 0 : 2) + (x < ancho / 2 ? 0 : 1)];
      im.pixeles.insert(im.pixeles.end(), c, c + 3);
    }
  }
  return im;
}

// `im` as a person sees it with EXIF orientation `o`, built from the plain
// moves its name says: a transpose for 5..8, then mirrors.
Imagen como_se_ve(const Imagen& im, int o) {
  const bool traspuesta = o >= 5;
  const bool espejo_horizontal = o == 2 || o == 3 || o == 6 || o == 7;
  const bool espejo_vertical = o == 3 || o == 4 || o == 7 || o == 8;
  Imagen v{traspuesta ? im.alto : im.ancho, traspuesta ? im.ancho : im.alto, 3, {}};
  v.pixeles.resize(im.pixeles.size());
  for (int y = 0; y < v.alto; ++y) {
    for (int x = 0; x < v.ancho; ++x) {
      int sx = espejo_horizontal ? v.ancho - 1 - x : x;
      int sy = espejo_vertical ? v.alto - 1 - y : y;
      if (traspuesta) std::swap(sx, sy);
      for (int c = 0; c < 3; ++c) {
        v.pixeles[(static_cast<size_t>(y) * v.ancho + x) * 3 + c] = im.en(sx, sy, c);
      }
    }
  }
  return v;
}

// Mean difference per channel over rows [y0, y1) between `out` and `ref`
// times `factor`.
double error_medio(const Imagen& out, const Imagen& ref, int y0, int y1, double factor = 1) {
  double suma = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = 0; x < out.ancho; ++x) {
      for (int c = 0; c < 3; ++c) suma += std::abs(out.en(x, y, c) - ref.en(x, y, c) * factor);
    }
  }
  return suma / (3.0 * out.ancho * std::max(1, y1 - y0));
}

std::string con_orientacion(const Imagen& im, int orientacion, prueba::OpcionesJpeg op = {}) {
  op.app1 = prueba::Exif().orientacion(orientacion).app1();
  return prueba::codificar_jpeg(im, op);
}

// Every orientation, on sizes that are no multiple of a block: the copy
// is the size seen, its band along the seen bottom, and above it the
// picture as seen.
TEST_F(EstampadoTest, CadaOrientacionSeEstampaDerecha) {
  const auto progresivo = opciones([](auto& o) { o.progresivo = true; });
  const struct {
    const char* que;
    Imagen imagen;
    prueba::OpcionesJpeg opciones;
  } fuentes[] = {
      {"203 x 97", cuadrantes(203, 97), {}},
      {"97 x 203 progresiva", cuadrantes(97, 203), progresivo},
  };
  for (const auto& f : fuentes) {
    for (int o = 1; o <= 8; ++o) {
      SCOPED_TRACE(std::string(f.que) + ", orientación " + std::to_string(o));
      const std::string jpeg = con_orientacion(f.imagen, o, f.opciones);
      const Imagen ref = como_se_ve(prueba::decodificar_jpeg(jpeg), o);
      const Imagen out = estampar("g.jpg", jpeg, "");
      ASSERT_EQ(out.ancho, ref.ancho);
      ASSERT_EQ(out.alto, ref.alto);
      const int banda = out.alto - static_cast<int>(calcular_banner_h(out.alto));
      EXPECT_LT(error_medio(out, ref, 0, banda), 3.0);
      // Below the band's first row, which shares its chroma with the row
      // above it: a band in the wrong place would differ by some 60.
      EXPECT_LT(error_medio(out, ref, banda + 1, out.alto, 85.0 / 255), 3.0);
    }
  }
}

// The band, the letter size, the caption's place and the fit to the sides
// all follow the seen size: a landscape file shown as a portrait gets a
// portrait's band and a caption lowered to fit its narrower width.
TEST_F(EstampadoTest, LaLeyendaSigueElTamanoVisto) {
  const Imagen im = prueba::imagen_de_prueba(1203, 797);
  for (const int o : {6, 8}) {
    SCOPED_TRACE(o);
    const std::string jpeg = con_orientacion(im, o);
    const Imagen ref = como_se_ve(prueba::decodificar_jpeg(jpeg), o);
    const Imagen out = estampar("v.jpg", jpeg, kLeyendaDji);
    ASSERT_EQ(out.ancho, 797);
    ASSERT_EQ(out.alto, 1203);
    const int64_t banner = calcular_banner_h(1203);  // 60
    const int banda = static_cast<int>(1203 - banner);
    EXPECT_EQ(tinta_blanca(out, ref, 0, banda), 0);
    const auto [primera, ultima] = columnas_con_tinta(out, ref, banda);
    EXPECT_GE(2 * primera, banner);
    EXPECT_GE(2 * (797 - 1 - ultima), banner);
    const Caja caja =
        componer_leyenda(prueba::fuentes_de_prueba(), kLeyendaDji, 797, banner).caja();
    EXPECT_NEAR(ultima + 1 - primera, caja.right - caja.left, 4);
    EXPECT_NEAR((primera + ultima) / 2.0, 797 / 2.0, 4);
  }
}

// No orientation to apply, or none that can be trusted: the very copy of
// the same photo without EXIF.
TEST_F(EstampadoTest, SinOrientacionValidaLaCopiaDeSiempre) {
  const Imagen im = cuadrantes(203, 97);
  estampar("f.jpg", prueba::codificar_jpeg(im), "LAT: N/A");
  const std::string sin_exif = prueba::leer(salida_ / "f_overlay.jpg");
  const prueba::Exif e;
  const struct {
    const char* que;
    std::string app1;
  } casos[] = {
      {"1", prueba::Exif().orientacion(1).app1()},
      {"0", prueba::Exif().orientacion(0).app1()},
      {"9", prueba::Exif().orientacion(9).app1()},
      {"sin la etiqueta", prueba::exif_completo(false).app1()},
      {"ilegible: 6 como RATIONAL", prueba::Exif().en_ifd0({0x0112, 5, 1, e.racionales({{6, 1}})}).app1()},
  };
  for (const auto& c : casos) {
    estampar("f.jpg", prueba::codificar_jpeg(im, opciones([&](auto& o) { o.app1 = c.app1; })),
             "LAT: N/A");
    EXPECT_TRUE(prueba::leer(salida_ / "f_overlay.jpg") == sin_exif) << c.que;
  }
}

// Turning holds the whole picture, which the photo's share of the memory
// allowance includes: a machine with room for the streamed photo but not
// for its picture stamps it as stored and refuses it to be turned.
TEST_F(EstampadoTest, LaFotoGiradaReservaSuImagenEntera) {
  constexpr uint64_t kMiB = uint64_t{1} << 20;
  // Streamed, a little under 2 MiB; its picture is 3 MB more.
  const Imagen im = prueba::imagen_de_prueba(1000, 1000);
  for (const int o : {1, 6}) {
    SCOPED_TRACE(o);
    PresupuestoMemoria p(1 * kMiB, 6 * kMiB);  // no photo may need over 3 MiB
    const std::string ruta = fuente("m.jpg", con_orientacion(im, o));
    try {
      generar_overlay_como(ruta, "x", salida_.ruta(), "m_overlay.jpg", prueba::fuentes_de_prueba(),
                           {.presupuesto = &p});
      EXPECT_EQ(o, 1);
    } catch (const ErrorOverlay& e) {
      EXPECT_EQ(o, 6) << e.what();
      EXPECT_EQ(e.causa(), Causa::kDemasiadaMemoria) << e.what();
    }
    EXPECT_EQ(p.libre(), 1 * kMiB);
  }
}

// A worker's block (EsperaMemoria::bloque): photos to be turned work in it
// one after another, each copy the very one made without it; it stays
// counted in the allowance between them, and a photo that needs none gives
// it back. (No copy is named "con": Windows takes CON for the console.)
TEST_F(EstampadoTest, LasFotosGiradasTrabajanEnElBloqueDelTrabajador) {
  const Imagen im = cuadrantes(203, 97);
  PresupuestoMemoria p(64 * (uint64_t{1} << 20), 0);
  BloqueGuardado bloque;
  const uint8_t* primero = nullptr;
  for (const int o : {6, 8, 3, 1}) {
    SCOPED_TRACE(o);
    const std::string ruta = fuente("b.jpg", con_orientacion(im, o));
    generar_overlay_como(ruta, "x", salida_.ruta(), "sin_bloque.jpg", prueba::fuentes_de_prueba());
    generar_overlay_como(ruta, "x", salida_.ruta(), "en_bloque.jpg", prueba::fuentes_de_prueba(),
                         {.presupuesto = &p, .parar = nullptr, .bloque = &bloque});
    EXPECT_TRUE(prueba::leer(salida_ / "en_bloque.jpg") == prueba::leer(salida_ / "sin_bloque.jpg"));
    if (o == 1) {
      EXPECT_EQ(bloque.bytes(), 0u);
    } else {
      EXPECT_GE(bloque.bytes(), Giro(o, 203, 97).bytes_cuadro());
      if (primero == nullptr) primero = bloque.datos();
      EXPECT_EQ(bloque.datos(), primero) << "the same size works in the same block";
    }
    EXPECT_EQ(p.libre(), p.capacidad() - bloque.bytes());
  }
}

// The embedded ICC profile, in however many parts, reaches the copy whole;
// a damaged one is left out, and the photo is stamped as if it had none.
TEST_F(EstampadoTest, ElPerfilIccPasaEnteroOSeDeja) {
  const Imagen im = prueba::imagen_de_prueba(120, 90);
  estampar("c.jpg", prueba::codificar_jpeg(im), "x");
  const std::string sin_perfil = prueba::leer(salida_ / "c_overlay.jpg");
  ASSERT_EQ(prueba::perfil_icc(sin_perfil), "");

  const std::string perfil = prueba::perfil_icc_de_prueba("Prueba RGB", 1000);
  const std::string grande = prueba::perfil_icc_de_prueba("Prueba grande", 150000);
  const std::vector<std::string> tres = prueba::partes_icc(perfil, 3);
  std::vector<std::string> cuentas_distintas = tres;
  cuentas_distintas[1][13] = 2;
  std::vector<std::string> repetida = tres;
  repetida[2][12] = 2;
  std::vector<std::string> cortado = tres;
  cortado[2].resize(cortado[2].size() - 10);
  const struct {
    const char* que;
    std::vector<std::string> app2;
    std::string esperado;  // the copy's profile
  } casos[] = {
      {"en una parte", prueba::partes_icc(perfil, 1), perfil},
      {"en tres partes", tres, perfil},
      {"en orden inverso", {tres[2], tres[1], tres[0]}, perfil},
      {"150 KB en tres partes", prueba::partes_icc(grande, 3), grande},
      {"falta una parte", {tres[0], tres[2]}, ""},
      {"cuentas distintas", cuentas_distintas, ""},
      {"parte repetida", repetida, ""},
      {"parte 0", {std::string("ICC_PROFILE\0\0\1", 14) + perfil}, ""},
      {"más corto de lo que dice", cortado, ""},
      {"no es un perfil", prueba::partes_icc(std::string(500, 'x'), 2), ""},
      {"otro APP2 (MPF)", {std::string("MPF\0II*\0\x08\0\0\0", 12)}, ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.que);
    const std::string jpeg =
        prueba::codificar_jpeg(im, opciones([&](auto& o) { o.app2 = c.app2; }));
    estampar("c.jpg", jpeg, "x");
    const std::string copia = prueba::leer(salida_ / "c_overlay.jpg");
    EXPECT_TRUE(prueba::perfil_icc(copia) == c.esperado);
    if (c.esperado.empty()) {
      EXPECT_TRUE(copia == sin_perfil);
    } else {
      EXPECT_EQ(prueba::decodificar_jpeg(copia).pixeles,
                prueba::decodificar_jpeg(sin_perfil).pixeles);
    }
  }
  // With a turn too.
  const std::string jpeg = prueba::codificar_jpeg(im, opciones([&](auto& o) {
    o.app1 = prueba::Exif().orientacion(6).app1();
    o.app2 = tres;
  }));
  const Imagen out = estampar("c.jpg", jpeg, "x");
  EXPECT_EQ(out.ancho, 90);
  EXPECT_TRUE(prueba::perfil_icc(prueba::leer(salida_ / "c_overlay.jpg")) == perfil);
  // And with its EXIF carried: the EXIF first, then the profile.
  OpcionesCopia con_metadatos;
  con_metadatos.conservar_metadatos = true;
  estampar_en_memoria(jpeg, "x", prueba::fuentes_de_prueba(), en_memoria_, con_metadatos);
  const std::vector<int> m = prueba::marcadores(en_memoria_);
  ASSERT_GE(m.size(), 3u);
  EXPECT_EQ(std::vector<int>(m.begin(), m.begin() + 3), (std::vector<int>{0xE0, 0xE1, 0xE2}));
  EXPECT_TRUE(prueba::perfil_icc(en_memoria_) == perfil);
}

// A profile is carried only onto a copy of its own colour space: a grey or
// CMYK photo's copy comes out RGB, and a colour-managed reader refuses a
// GRAY or CMYK profile on it, so the copy goes without and says why. A grey
// photo whose coded data is kept stays grey, and keeps its GRAY profile; the
// same photo stamped the ordinary way (no option, or a fallback) drops it.
TEST_F(EstampadoTest, ElPerfilSoloVaConSuEspacioDeColor) {
  const std::string rgb = prueba::perfil_icc_de_prueba("RGB", 600, "RGB ");
  const std::string gris = prueba::perfil_icc_de_prueba("Gris", 600, "GRAY");
  const std::string cmyk = prueba::perfil_icc_de_prueba("CMYK", 600, "CMYK");
  const auto jpeg = [](int canales, const std::string& perfil, bool aritmetico = false) {
    return prueba::codificar_jpeg(prueba::imagen_de_prueba(203, 161, canales),
                                  opciones([&](prueba::OpcionesJpeg& o) {
                                    o.app2 = prueba::partes_icc(perfil, 1);
                                    o.aritmetico = aritmetico;
                                  }));
  };
  const char* kGrisEnRgb = "perfil de color para GRAY, y la copia es RGB";
  const struct {
    const char* que;
    std::string jpeg;
    bool conservar;
    std::string perfil;  // the copy's
    const char* omitido;
  } casos[] = {
      {"RGB en color", jpeg(3, rgb), false, rgb, ""},
      {"RGB en color, conservada", jpeg(3, rgb), true, rgb, ""},
      {"gris en gris", jpeg(1, gris), false, "", kGrisEnRgb},
      {"gris en gris, conservada", jpeg(1, gris), true, gris, ""},
      {"gris en gris, aritmética", jpeg(1, gris, true), true, "", kGrisEnRgb},
      {"RGB en gris, conservada", jpeg(1, rgb), true, "",
       "perfil de color para RGB, y la copia es en gris"},
      {"CMYK en CMYK", jpeg(4, cmyk), false, "", "perfil de color para CMYK, y la copia es RGB"},
      {"CMYK en CMYK, conservada", jpeg(4, cmyk), true, "",
       "perfil de color para CMYK, y la copia es RGB"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.que);
    OpcionesCopia copia;
    copia.calidad_original = c.conservar;
    const InformeCopia informe =
        generar_overlay_como(fuente("f.jpg", c.jpeg), "x", salida_.ruta(), "f_overlay.jpg",
                             prueba::fuentes_de_prueba(), {}, copia);
    EXPECT_EQ(informe.perfil_omitido, c.omitido);
    const std::string salida = prueba::leer(salida_ / "f_overlay.jpg");
    EXPECT_TRUE(prueba::perfil_icc(salida) == c.perfil);
    EXPECT_EQ(prueba::decodificar_jpeg(salida).ancho, 203);
  }
}

TEST_F(EstampadoTest, FotosReales) {
  const std::string dir = OVERLAY_SAMPLES_DIR;
  if (!fs::exists(dir)) GTEST_SKIP() << "no sample photos at " << dir;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.path().extension() != ".jpg") continue;
    const std::string nombre = e.path().filename().string();
    const std::string texto =
        componer_texto(obtener_metadatos_dji(e.path().string()), "© Peltaron");
    ASSERT_NO_THROW(generar_overlay(e.path().string(), nombre, texto, salida_.ruta(),
                                    prueba::fuentes_de_prueba()))
        << nombre;
    const std::string bytes = prueba::leer(e.path().string());
    const std::string escrito = prueba::leer(salida_ / nombre_salida(nombre));
    estampar_en_memoria(bytes, texto, prueba::fuentes_de_prueba(), en_memoria_);
    EXPECT_TRUE(escrito == en_memoria_) << nombre << ": en memoria sale otra cosa";
    const Imagen src = prueba::decodificar_jpeg(bytes);
    const Imagen out = prueba::decodificar_jpeg(escrito);
    EXPECT_EQ(out.ancho, src.ancho) << nombre;
    EXPECT_EQ(out.alto, src.alto) << nombre;
    // The band's left edge, below the caption, is darkened.
    const int y = out.alto - 2;
    EXPECT_NEAR(out.en(1, y, 1), src.en(1, y, 1) * 85 / 255, 12) << nombre;
  }
}

// --- The band at the top, and a larger band ---

ImagenRgb como_imagen_rgb(const Imagen& im) {
  return {.ancho = im.ancho, .alto = im.alto, .pixeles = im.pixeles};
}


OpcionesCopia con_banda(PosicionBanda posicion, TamanoBanda tamano = TamanoBanda::kNormal) {
  OpcionesCopia o;
  o.banda = {.posicion = posicion, .tamano = tamano};
  return o;
}

// At the top, the band takes the first banner_h rows of the photo as seen,
// upright or turned, baseline or progressive, of either size: every
// channel at 85/255 away from the caption, whose ink lies in it, centred;
// below it the photo as the ordinary copy has it above its own band.
// A logo on the band, at the bottom and at the top: scaled to the band's
// height less a tenth above and below, half a band from the left edge,
// each pixel the formula's blend of its premultiplied colour over the
// darkened band; the caption clear of it by half a band (shrunk to keep
// that), or, where even its smallest size would meet it, cut there.
TEST(LogotipoEnLaBandaTest, SitioMezclaYMargenDeLaLeyenda) {
  // Half-transparent orange, 6 x 3: 2 times as wide as tall.
  const std::shared_ptr<const Logotipo> logo =
      Logotipo::de_bytes(prueba::png_liso(6, 3, {255, 128, 0, 128}));
  constexpr uint8_t kFondo = 200;
  const auto oscuro = [](int v) { return (v * 85 + 127) / 255; };
  const struct {
    const char* que;
    int w, h;
    PosicionBanda posicion;
    std::string texto;
  } casos[] = {
      {"abajo", 1200, 600, PosicionBanda::kAbajo, std::string(kLeyendaDji)},
      {"arriba", 1200, 600, PosicionBanda::kArriba, std::string(kLeyendaDji)},
      // Too long even at the smallest size: it would run into the logo.
      {"cortada", 700, 600, PosicionBanda::kAbajo, std::string(kLeyendaDji) + " " + kLeyendaDji},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.que);
    ImagenRgb imagen{c.w, c.h, std::vector<uint8_t>(static_cast<std::size_t>(c.w) * c.h * 3, kFondo)};
    OpcionesBanda banda;
    banda.posicion = c.posicion;
    banda.logo = logo;
    estampar_imagen(imagen, c.texto, prueba::fuentes_de_prueba(), banda);
    const Imagen hecha{c.w, c.h, 3, imagen.pixeles};
    const Imagen fondo{c.w, c.h, 3, std::vector<uint8_t>(imagen.pixeles.size(), kFondo)};
    const int banner_h = static_cast<int>(calcular_banner_h(c.h));  // 30
    const int margen = banner_h / 10, alto = banner_h - 2 * margen;  // 3, 24
    const int ancho = 2 * alto, x0 = banner_h / 2;                   // 48, 15
    const int banda0 = static_cast<int>(calcular_inicio_banda(c.h, banner_h, c.posicion));
    const int y0 = banda0 + margen;
    // Premultiplied: each colour sample times 128 / 255, rounded.
    const int a = 128;
    const int s[3] = {(255 * a + 127) / 255, (128 * a + 127) / 255, 0};
    for (int y = banda0; y < banda0 + banner_h; ++y) {
      for (int x = 0; x < x0 + ancho + banner_h / 2; ++x) {
        const bool en_logo = x >= x0 && x < x0 + ancho && y >= y0 && y < y0 + alto;
        for (int k = 0; k < 3; ++k) {
          const int d = oscuro(kFondo);
          const int esperado = en_logo ? s[k] + (d * (255 - a) + 127) / 255 : d;
          ASSERT_EQ(hecha.en(x, y, k), esperado) << x << "," << y << "," << k;
        }
      }
    }
    const auto [primera, ultima] = columnas_con_tinta(hecha, fondo, banda0, banda0 + banner_h);
    ASSERT_GT(ultima, primera);
    EXPECT_GE(2 * (primera - (x0 + ancho)), banner_h);
    const LineaTexto linea = componer_leyenda(prueba::fuentes_de_prueba(), c.texto, c.w, banner_h,
                                              x0 + ancho);
    if (c.que == std::string("cortada")) {
      // The built-in face, where the system has no other, has one size.
      if (linea.origen() != OrigenFuente::kIntegrada) {
        EXPECT_EQ(linea.tamano_px(), kTamanoMinimoLeyenda);
      }
      EXPECT_FALSE(deja_margen(c.w, banner_h, linea.caja(), x0 + ancho));
    } else if (linea.origen() != OrigenFuente::kIntegrada) {
      EXPECT_TRUE(deja_margen(c.w, banner_h, linea.caja(), x0 + ancho));
      // Shrunk only as far as the logo asks: the size above would not clear it.
      EXPECT_LE(linea.tamano_px(), calcular_font_size(banner_h));
    }
  }
}

TEST_F(EstampadoTest, BandaArribaEnLasPrimerasFilasVistas) {
  constexpr char kTexto[] = "LAT: +1.5 | LON: -2.25 | © Peltaron";
  const Imagen im = prueba::imagen_de_prueba(803, 601);
  const auto progresivo = opciones([](auto& o) { o.progresivo = true; });
  const struct {
    const char* que;
    int orientacion;
    prueba::OpcionesJpeg opciones;
    TamanoBanda tamano;
  } casos[] = {
      {"derecha", 1, {}, TamanoBanda::kNormal},
      {"progresiva", 1, progresivo, TamanoBanda::kNormal},
      {"orientación 6", 6, {}, TamanoBanda::kNormal},
      {"orientación 8, progresiva", 8, progresivo, TamanoBanda::kNormal},
      {"derecha, grande", 1, {}, TamanoBanda::kGrande},
      {"orientación 6, grande", 6, {}, TamanoBanda::kGrande},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.que);
    const std::string jpeg = con_orientacion(im, c.orientacion, c.opciones);
    const Imagen ref = como_se_ve(prueba::decodificar_jpeg(jpeg), c.orientacion);
    const Imagen ordinaria = estampar("a.jpg", jpeg, kTexto);
    const Imagen out = estampar("a.jpg", jpeg, kTexto, con_banda(PosicionBanda::kArriba, c.tamano));
    ASSERT_EQ(out.ancho, ref.ancho);
    ASSERT_EQ(out.alto, ref.alto);
    const int w = out.ancho, h = out.alto;
    const int64_t banner_h = calcular_banner_h(h, c.tamano);
    const int banda = static_cast<int>(banner_h);
    const Caja caja = componer_leyenda(prueba::fuentes_de_prueba(), kTexto, w, banner_h).caja();
    const Posicion pos = colocar_texto(w, h, banner_h, caja, PosicionBanda::kArriba);

    // The band but for the caption's columns and its last row, which
    // shares its chroma with the row below.
    double error_banda = 0;
    int n = 0;
    for (int y = 0; y + 1 < banda; ++y) {
      for (int x = 0; x < w; ++x) {
        if (x >= pos.tx + caja.left - 4 && x < pos.tx + caja.right + 4) continue;
        for (int k = 0; k < 3; ++k, ++n) error_banda += std::abs(out.en(x, y, k) - ref.en(x, y, k) * 85.0 / 255);
      }
    }
    EXPECT_LT(error_banda / n, 3.0);
    EXPECT_LT(error_medio(out, ref, banda + 1, h), 3.0);
    const int ordinaria_banda = h - static_cast<int>(calcular_banner_h(h));
    EXPECT_LT(error_medio(out, ordinaria, banda + 1, ordinaria_banda - 1), 1.0);

    EXPECT_EQ(tinta_blanca(out, ref, banda, h), 0);
    EXPECT_GT(tinta_blanca(out, ref, 0, banda), 20);
    const auto [primera, ultima] = columnas_con_tinta(out, ref, 0, banda);
    EXPECT_NEAR((primera + ultima) / 2.0, w / 2.0, 4);
    EXPECT_GE(2 * primera, banner_h);
  }
}

// "grande" on the small thermal photos, where it matters, and on a
// Phantom 3's: the band is h * 8 / 100 rows, the caption keeps half a band
// clear of both edges (deja_margen) and is never smaller than on the
// ordinary band, larger where the width allows. Drawn on the photo's own
// decode, the band is exact; the copy has it within its coding's loss.
TEST_F(EstampadoTest, BandaGrandeEnLasMuestras) {
  const std::string dir = OVERLAY_SAMPLES_DIR;
  if (!fs::exists(dir)) GTEST_SKIP() << "no sample photos at " << dir;
  for (const char* foto :
       {"dji_m2ea_thermal_640x512.jpg", "dji_xt2_thermal_640x512.jpg",
        "dji_zh20t_thermal_640x512.jpg", "dji_fc300s_phantom3std_4000x2250.jpg"}) {
    SCOPED_TRACE(foto);
    const std::string ruta = dir + "/" + foto;
    const std::string bytes = prueba::leer(ruta);
    const std::string texto = componer_texto(obtener_metadatos_dji(ruta), "© Peltaron");
    const Imagen src = prueba::decodificar_jpeg(bytes);
    const int w = src.ancho, h = src.alto;
    const int64_t banner_h = calcular_banner_h(h, TamanoBanda::kGrande);
    EXPECT_EQ(banner_h, h * 8 / 100);

    const LineaTexto grande = componer_leyenda(prueba::fuentes_de_prueba(), texto, w, banner_h);
    const LineaTexto normal =
        componer_leyenda(prueba::fuentes_de_prueba(), texto, w, calcular_banner_h(h));
    // The built-in face, where the system has no other, has one size: the
    // fit rule leaves it as it is.
    const bool integrada = grande.origen() == OrigenFuente::kIntegrada;
    EXPECT_TRUE(integrada || deja_margen(w, banner_h, grande.caja()) ||
                grande.tamano_px() == kTamanoMinimoLeyenda);
    EXPECT_GE(grande.tamano_px(), normal.tamano_px());

    ImagenRgb estampada = como_imagen_rgb(src);
    estampar_imagen(estampada, texto, prueba::fuentes_de_prueba(),
                    {.tamano = TamanoBanda::kGrande});
    const Imagen dibujada{w, h, 3, estampada.pixeles};
    const int banda = h - static_cast<int>(banner_h);
    // The rows above the band as they were; those of the band above the
    // caption's ink darkened whole.
    const Caja caja = grande.caja();
    const int64_t tinta = colocar_texto(w, h, banner_h, caja).ty + caja.top;
    ASSERT_GT(tinta, banda);
    for (int y = banda - 2; y < tinta; ++y) {
      for (int x = 0; x < w; ++x) {
        const int v = src.en(x, y, 1);
        ASSERT_EQ(dibujada.en(x, y, 1), y < banda ? v : (v * 85 + 127) / 255) << x << "," << y;
      }
    }
    EXPECT_EQ(tinta_blanca(dibujada, src, 0, banda), 0);
    const auto [primera, ultima] = columnas_con_tinta(dibujada, src, banda);
    EXPECT_GT(ultima, primera);
    if (!integrada) {
      EXPECT_GE(2 * primera, banner_h);
      EXPECT_GE(2 * (w - 1 - ultima), banner_h);
    }

    // The copy is those very rows coded at its quality.
    const Imagen copia = estampar(foto, bytes, texto, con_banda(PosicionBanda::kAbajo,
                                                                 TamanoBanda::kGrande));
    const Imagen esperada = prueba::decodificar_jpeg(
        prueba::codificar_jpeg(dibujada, opciones([](auto& o) { o.calidad = kCalidadJpeg; })));
    EXPECT_TRUE(copia.pixeles == esperada.pixeles);
  }
}

// The source decoded by the stamper's own decoder at the preview's scale.
ImagenRgb decodificada_para(const std::string& jpeg, int ancho, int alto) {
  DecodificadorJpeg d(jpeg);
  d.reducir(ancho, alto);
  ImagenRgb r{.ancho = d.ancho(), .alto = d.alto(),
              .pixeles = std::vector<uint8_t>(size_t{3} * d.ancho() * d.alto())};
  while (d.fila_actual() < d.alto()) {
    uint8_t* fila = r.pixeles.data() + size_t{3} * d.ancho() * d.fila_actual();
    d.leer(&fila, 1);
  }
  return r;
}

// A preview is the photo decoded at the smallest of libjpeg's scales that
// still fills its box, stamped as a copy of that size would be: untouched
// above the band, every channel of the band at 85/255 away from the
// caption, white ink in it.
TEST_F(EstampadoTest, VistaPreviaReducidaYEstampada) {
  constexpr char kTexto[] = "LAT: +1.5 | LON: -2.25 | © Peltaron";
  const std::string jpeg = prueba::codificar_jpeg(prueba::imagen_de_prueba(1600, 1203));
  const std::string ruta = fuente("grande.jpg", jpeg);
  struct {
    int ancho, alto;      // the box
    int esperado_ancho;   // the decode's width
  } casos[] = {
      {200, 150, 200},     // 1/8
      {200, 10, 200},      // a flat box: 1/8 more than fills it
      {1000, 152, 400},    // the height binds: 1/8 gives 151 rows
      {401, 1000, 600},    // the width binds: 2/8 gives 400 columns
      {1600, 1203, 1600},  // the whole photo
      {4000, 4000, 1600},  // never larger than the photo
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::to_string(c.ancho) + "x" + std::to_string(c.alto));
    ImagenRgb vista = decodificar_reducida(ruta, c.ancho, c.alto);
    const ImagenRgb ref = decodificada_para(jpeg, c.ancho, c.alto);
    EXPECT_TRUE(vista.pixeles == ref.pixeles);
    estampar_imagen(vista, kTexto, prueba::fuentes_de_prueba());
    ASSERT_EQ(vista.ancho, c.esperado_ancho);
    ASSERT_EQ(vista.ancho, ref.ancho);
    ASSERT_EQ(vista.alto, ref.alto);
    const int64_t banner_h = calcular_banner_h(vista.alto);
    const int banda = vista.alto - static_cast<int>(banner_h);
    // The built-in face, where the system has no other, may stand taller
    // than so small a band: its ink may rise above it, as on a copy.
    const Caja caja = componer_leyenda(prueba::fuentes_de_prueba(), kTexto, vista.ancho, banner_h).caja();
    const int64_t tinta = colocar_texto(vista.ancho, vista.alto, banner_h, caja).ty + caja.top;
    const int limpia = static_cast<int>(std::clamp<int64_t>(tinta, 0, banda));
    const size_t fila = size_t{3} * vista.ancho;
    EXPECT_TRUE(std::equal(vista.pixeles.begin(), vista.pixeles.begin() + fila * limpia,
                           ref.pixeles.begin()));
    int oscuros = 0, blancos = 0;
    for (size_t i = fila * banda; i < vista.pixeles.size(); ++i) {
      oscuros += vista.pixeles[i] == (ref.pixeles[i] * 85 + 127) / 255;
      blancos += vista.pixeles[i] > ref.pixeles[i] * 85 / 255 + 60;  // the caption's ink
    }
    EXPECT_GT(oscuros, static_cast<int>(fila * (vista.alto - banda) / 2));
    EXPECT_GT(blancos, 0);
  }
}

// A preview shows the photo upright, as its copy will be: the box is the
// seen picture's, so a photo seen on its side is reduced to fill it on its
// side.
TEST_F(EstampadoTest, VistaPreviaDerecha) {
  const Imagen im = cuadrantes(403, 203);
  for (int o = 1; o <= 8; ++o) {
    SCOPED_TRACE(o);
    const std::string jpeg = con_orientacion(im, o);
    const ImagenRgb vista = decodificar_reducida(fuente("g.jpg", jpeg), 60, 200);
    const bool de_lado = o >= 5;
    const ImagenRgb guardada = decodificada_para(jpeg, de_lado ? 200 : 60, de_lado ? 60 : 200);
    const Imagen ref = como_se_ve({guardada.ancho, guardada.alto, 3, guardada.pixeles}, o);
    // 3/8 of the photo on its side (its seen 203 columns fill 60 at 3/8),
    // 2/8 of it as stored.
    EXPECT_EQ(vista.ancho, de_lado ? 77 : 101);
    EXPECT_EQ(vista.alto, de_lado ? 152 : 51);
    EXPECT_EQ(vista.ancho, ref.ancho);
    EXPECT_EQ(vista.alto, ref.alto);
    EXPECT_TRUE(vista.pixeles == ref.pixeles);
  }
}

// Drawn on a picture in memory, band and caption are those the stamper
// streams into a copy of that size (up to the copy's re-encoding).
TEST_F(EstampadoTest, EstamparImagenComoLaCopia) {
  const std::string jpeg = prueba::codificar_jpeg(prueba::imagen_de_prueba(640, 480));
  const std::string texto = "LAT: +46.8427776 | LON: -91.9942994 | © Peltaron";
  ImagenRgb en_memoria = decodificar_reducida(fuente("a.jpg", jpeg), 640, 480);
  ASSERT_EQ(en_memoria.ancho, 640);
  estampar_imagen(en_memoria, texto, prueba::fuentes_de_prueba());
  const Imagen copia = estampar("a.jpg", jpeg, texto);
  double error = 0;
  for (size_t i = 0; i < copia.pixeles.size(); ++i) {
    error += std::abs(int{copia.pixeles[i]} - int{en_memoria.pixeles[i]});
  }
  EXPECT_LT(error / static_cast<double>(copia.pixeles.size()), 2.0);
}


// --- Keeping the photo's own coded data above the band ---

OpcionesCopia calidad_original() {
  OpcionesCopia o;
  o.calidad_original = true;
  return o;
}

// The iMCU rows [desde, hasta), `alto_fila` pixel rows tall, that a copy
// keeping its photo's quality codes again: those holding a row the band
// `banda` or the caption's ink touches.
std::pair<int, int> filas_recodificadas(int w, int h, const std::string& texto, int alto_fila,
                                        const OpcionesBanda& banda) {
  const int64_t banner_h = calcular_banner_h(h, banda.tamano);
  const LineaTexto linea = componer_leyenda(prueba::fuentes_de_prueba(), texto, w, banner_h);
  const Posicion pos = colocar_texto(w, h, banner_h, linea.caja(), banda.posicion);
  const int64_t inicio = calcular_inicio_banda(h, banner_h, banda.posicion);
  const int64_t primera = std::min<int64_t>(inicio, std::max<int64_t>(pos.ty + linea.caja().top, 0));
  const int64_t fin = std::clamp<int64_t>(pos.ty + linea.caja().bottom, inicio + banner_h, h);
  return {static_cast<int>(primera) / alto_fila,
          static_cast<int>((fin + alto_fila - 1) / alto_fila)};
}

// `im` coded one scan per component, every component on quantization
// slot 0, which holds the luminance table for Y's scan and is defined
// again, with the chrominance table, before the scans of Cb and Cr: put
// together from two codings, one with each table in the slot. In 4:4:4,
// where every block lies in the picture: a scan of one component codes no
// padding blocks, which an interleaved one fills as its encoder likes.
std::string con_ranura_redefinida(const Imagen& im) {
  const auto codificar = [&](int tabla) {
    return prueba::codificar_jpeg(im, opciones([&](prueba::OpcionesJpeg& o) {
      o.calidad = 90;
      o.submuestreo_420 = false;
      o.guion = {{1, {0}, 0, 63, 0, 0}, {1, {1}, 0, 63, 0, 0}, {1, {2}, 0, 63, 0, 0}};
      o.tabla_en_ranura_0 = tabla;
    }));
  };
  const std::string luma = codificar(0);
  const std::string croma = codificar(1);
  const size_t dqt = prueba::posicion_marcador(croma, 0xDB);
  const size_t largo_dqt =
      2 + (static_cast<size_t>(static_cast<uint8_t>(croma[dqt + 2])) << 8 |
           static_cast<uint8_t>(croma[dqt + 3]));
  return luma.substr(0, prueba::posicion_marcador(luma, 0xDA, 1)) + croma.substr(dqt, largo_dqt) +
         croma.substr(prueba::posicion_marcador(croma, 0xDA, 1));
}

// Above the iMCU row that holds the band's top, the copy's blocks are the
// photo's, coefficient for coefficient, under the same quantization tables
// and sampling, whatever the sampling, greyscale too, baseline or
// progressive, on sizes that are no multiple of a block, and with a table
// slot defined again between scans. The rows from there down decode to
// the ordinary stamp of the photo's own decode, within the loss of coding
// them once at the photo's quality; the rows above decode to the photo's,
// but for the last one where the chroma is upsampled vertically (its
// neighbour below was coded again).
// The sampling forms a copy keeps, each coded baseline and progressive.
struct Muestreo {
  const char* que;
  int canales, luma_h, luma_v;
};
constexpr Muestreo kMuestreos[] = {
    {"4:2:0", 3, 2, 2}, {"4:2:2", 3, 2, 1}, {"4:4:4", 3, 1, 1}, {"4:4:0", 3, 1, 2}, {"gris", 1, 1, 1},
};

struct FotoDePrueba {
  std::string que;
  std::string jpeg;
  bool progresivo = false;
};

// A photo `w` x `h` of every form of kMuestreos at quality 90, named by its
// form, baseline and progressive.
std::vector<FotoDePrueba> fotos_de_cada_forma(int w, int h) {
  std::vector<FotoDePrueba> fotos;
  for (const Muestreo& m : kMuestreos) {
    for (const bool progresivo : {false, true}) {
      fotos.push_back({std::string(m.que) + (progresivo ? " progresivo" : " secuencial"),
                       prueba::codificar_jpeg(prueba::imagen_de_prueba(w, h, m.canales),
                                              opciones([&](prueba::OpcionesJpeg& o) {
                                                o.calidad = 90;
                                                o.progresivo = progresivo;
                                                o.luma_h = m.luma_h;
                                                o.luma_v = m.luma_v;
                                              })),
                       progresivo});
    }
  }
  return fotos;
}

// The copy `copia` of the photo `jpeg`, with the caption `texto` on the
// band `banda`, that kept its coded data: out of the iMCU rows that hold
// the band (filas_recodificadas) its blocks are the photo's, coefficient
// for coefficient, under the same quantization tables and sampling, and
// some in them changed. Those rows decode to the ordinary stamp of the
// photo's own decode, within the loss of coding them once at the photo's
// quality; the others decode to the photo's, but for the one next to them
// where the chroma is upsampled vertically (its neighbour was coded
// again). `media` bounds the mean loss in those rows.
void comprobar_calidad_conservada(const std::string& jpeg, const std::string& copia,
                                  bool progresivo, const std::string& texto,
                                  const OpcionesBanda& banda, double media) {
  const prueba::CoeficientesJpeg antes = prueba::leer_coeficientes(jpeg);
  const prueba::CoeficientesJpeg despues = prueba::leer_coeficientes(copia);
  const Imagen original = prueba::decodificar_jpeg(jpeg);
  const int alto_fila = antes.max_v * DCTSIZE;
  const auto [desde, hasta] =
      filas_recodificadas(original.ancho, original.alto, texto, alto_fila, banda);
  ASSERT_TRUE(desde > 0 || hasta * alto_fila < original.alto) << "ninguna fila que conservar";
  EXPECT_EQ(despues.progresivo, progresivo);
  ASSERT_EQ(despues.componentes.size(), antes.componentes.size());
  bool banda_cambiada = false;
  for (size_t k = 0; k < antes.componentes.size(); ++k) {
    const prueba::ComponenteJpeg& a = antes.componentes[k];
    const prueba::ComponenteJpeg& d = despues.componentes[k];
    ASSERT_EQ(std::tie(d.h, d.v, d.ancho_bloques, d.alto_bloques),
              std::tie(a.h, a.v, a.ancho_bloques, a.alto_bloques));
    EXPECT_EQ(d.cuantizacion, a.cuantizacion) << "componente " << k;
    int distintos = 0;
    for (int f = 0; f < a.alto_bloques; ++f) {
      const bool en_la_banda = f >= desde * a.v && f < hasta * a.v;
      for (int c = 0; c < a.ancho_bloques; ++c) {
        const bool igual = std::equal(a.bloque(f, c), a.bloque(f, c) + DCTSIZE2, d.bloque(f, c));
        distintos += !en_la_banda && !igual;
        banda_cambiada |= en_la_banda && !igual;
      }
    }
    EXPECT_EQ(distintos, 0) << "componente " << k;
  }
  EXPECT_TRUE(banda_cambiada);

  ImagenRgb estampada = como_imagen_rgb(original);
  estampar_imagen(estampada, texto, prueba::fuentes_de_prueba(), banda);
  const Imagen salida = prueba::decodificar_jpeg(copia);
  const int y_desde = desde * alto_fila;
  const int y_hasta = std::min(hasta * alto_fila, original.alto);
  const int vecina = antes.max_v > 1 ? 1 : 0;
  const auto byte = [&](int y) {
    return static_cast<ptrdiff_t>(size_t{3} * static_cast<size_t>(original.ancho * y));
  };
  const auto& o = original.pixeles;
  const auto& c = salida.pixeles;
  EXPECT_TRUE(std::equal(c.begin(), c.begin() + byte(std::max(y_desde - vecina, 0)), o.begin()));
  const int abajo = std::min(y_hasta + vecina, original.alto);
  EXPECT_TRUE(std::equal(c.begin() + byte(abajo), c.end(), o.begin() + byte(abajo)));
  int maxima = 0;
  double suma = 0;
  for (ptrdiff_t i = byte(y_desde); i < byte(y_hasta); ++i) {
    const int diferencia = std::abs(c[i] - estampada.pixeles[i]);
    maxima = std::max(maxima, diferencia);
    suma += diferencia;
  }
  // Coded once at quality 90: the white caption's edges on the dark
  // band lose the most.
  EXPECT_LE(maxima, 24);
  EXPECT_LT(suma / static_cast<double>(byte(y_hasta) - byte(y_desde)), media);
}

TEST_F(EstampadoTest, CalidadOriginalConservaLosBloquesDeArriba) {
  std::vector<FotoDePrueba> fotos = fotos_de_cada_forma(403, 301);
  fotos.push_back({"ranura 0 redefinida entre escaneos",
                   con_ranura_redefinida(prueba::imagen_de_prueba(403, 301))});
  for (const auto& [que, jpeg, progresivo] : fotos) {
    SCOPED_TRACE(que);
    const std::string ruta = fuente("c.jpg", jpeg);
    const InformeCopia informe =
        generar_overlay_como(ruta, kLeyendaDji, salida_.ruta(), "c_overlay.jpg",
                             prueba::fuentes_de_prueba(), {}, calidad_original());
    EXPECT_EQ(informe.calidad_no_conservada, "");
    const std::string copia = prueba::leer(salida_ / "c_overlay.jpg");
    estampar_en_memoria(jpeg, kLeyendaDji, prueba::fuentes_de_prueba(), en_memoria_,
                        calidad_original());
    EXPECT_TRUE(copia == en_memoria_) << "en memoria sale otra cosa";

    comprobar_calidad_conservada(jpeg, copia, progresivo, kLeyendaDji, {}, 2.5);
  }
}

// With the band at the top, the same below it: the iMCU rows from the top
// down to the one holding the band's (or the caption's) last row are coded
// again, every block below keeps its coefficients, and the rows coded again
// take their chroma's context from the row below them.
TEST_F(EstampadoTest, CalidadOriginalConLaBandaArribaConservaLosBloquesDeAbajo) {
  const OpcionesBanda arriba{.posicion = PosicionBanda::kArriba};
  const OpcionesBanda arriba_grande{.posicion = PosicionBanda::kArriba,
                                    .tamano = TamanoBanda::kGrande};
  for (const auto& [que, jpeg, progresivo] : fotos_de_cada_forma(403, 301)) {
    for (const OpcionesBanda& banda : {arriba, arriba_grande}) {
      SCOPED_TRACE(que + ", " + std::string(palabra_tamano(banda.tamano)));
      OpcionesCopia opciones = calidad_original();
      opciones.banda = banda;
      const InformeCopia informe = estampar_en_memoria(jpeg, kLeyendaDji,
                                                       prueba::fuentes_de_prueba(), en_memoria_,
                                                       opciones);
      EXPECT_EQ(informe.calidad_no_conservada, "");
      // The rows coded again are nearly all band and caption, where coding
      // loses the most; at the bottom they hold more of the photo.
      comprobar_calidad_conservada(jpeg, en_memoria_, progresivo, kLeyendaDji, banda, 3.5);
    }
  }
}

// On a photo whose band is a photo's share (a twentieth), the copy that
// keeps the data stays within a few percent of its source's size, where
// the ordinary copy grows by a third: the band and caption are a little
// more detail than the photo had. A progressive photo's copy, progressive
// too, as well as a baseline one's, whatever the sampling (in one baseline
// scan its data grew by 4 to 5 % here, and more on some cameras' photos).
TEST_F(EstampadoTest, CalidadOriginalGuardaElTamano) {
  for (const auto& [que, jpeg, progresivo] : fotos_de_cada_forma(1600, 1200)) {
    SCOPED_TRACE(que);
    std::string ordinaria, conservada;
    estampar_en_memoria(jpeg, kLeyendaDji, prueba::fuentes_de_prueba(), ordinaria);
    estampar_en_memoria(jpeg, kLeyendaDji, prueba::fuentes_de_prueba(), conservada,
                        calidad_original());
    const double fuente = static_cast<double>(jpeg.size());
    EXPECT_LT(static_cast<double>(conservada.size()), 1.03 * fuente);
    EXPECT_GT(static_cast<double>(ordinaria.size()), 1.2 * fuente);
  }
}

// FNV-1a 64 of `bytes`: a copy named in a few digits.
uint64_t resumen(std::string_view bytes) {
  uint64_t h = 0xcbf29ce484222325;
  for (const char c : bytes) h = (h ^ static_cast<uint8_t>(c)) * 0x100000001b3;
  return h;
}

// Every sample's copy made with no choice of the band's place or size,
// ordinary and keeping its coded data, and its preview, is byte for byte the one the
// stamper made before those choices existed (the digests were taken from
// that build). The caption is drawn with one fixed face, the built-in
// one's file, so that the system's fonts don't change it.
TEST_F(EstampadoTest, MuestrasSinOpcionesComoAntes) {
  const std::string dir = OVERLAY_SAMPLES_DIR;
  if (!fs::exists(dir)) GTEST_SKIP() << "no sample photos at " << dir;
  const struct {
    const char* foto;
    uint64_t ordinaria, conservada, vista;
  } casos[] = {
      {"canon_sx260_survey_exif_only.jpg", 0x1559afbea031ce96u, 0x29fe3956f40bf555u, 0x161b2eb3cbcea558u},
      {"dji_fc300s_phantom3std_4000x2250.jpg", 0x79804ca2c80cefd4u, 0x0e0d4e3ae52bdcc4u, 0x94c0b306be099df6u},
      {"dji_m2ea_thermal_640x512.jpg", 0xc96a1c818459a7efu, 0xd43412852187e745u, 0x0080b00fe6e3b315u},
      {"dji_xt2_thermal_640x512.jpg", 0xf9a59c8958104148u, 0xd8152aa0f8703062u, 0xd332f54586301bf9u},
      {"dji_zh20t_thermal_640x512.jpg", 0x0f6beac61b69a2acu, 0xe59923fab2a63f28u, 0xfdde018a496f104bu},
      {"phone_iphone4_no_altitude.jpg", 0x7e6f571e3945d7beu, 0x602bf7cb29fa6396u, 0x6c901a970ad1bc42u},
  };
  CatalogoFuentes fuentes(OVERLAY_FUENTE_INTEGRADA, false);
  for (const auto& c : casos) {
    SCOPED_TRACE(c.foto);
    const std::string ruta = dir + "/" + c.foto;
    const std::string bytes = prueba::leer(ruta);
    const std::string texto = componer_texto(obtener_metadatos_dji(ruta), "© Peltaron");
    estampar_en_memoria(bytes, texto, fuentes, en_memoria_);
    EXPECT_EQ(resumen(en_memoria_), c.ordinaria);
    estampar_en_memoria(bytes, texto, fuentes, en_memoria_, calidad_original());
    EXPECT_EQ(resumen(en_memoria_), c.conservada);
    ImagenRgb vista = decodificar_reducida(ruta, 400, 300);
    estampar_imagen(vista, texto, fuentes);
    EXPECT_EQ(resumen({reinterpret_cast<const char*>(vista.pixeles.data()), vista.pixeles.size()}),
              c.vista);
  }
  // Photos turned upright, which the samples don't hold.
  const struct {
    int orientacion;
    bool progresivo;
    uint64_t copia;
  } giradas[] = {{6, false, 0xb9fe646db1d5a5beu}, {8, true, 0x7cc3b0dc33e9084cu}};
  for (const auto& g : giradas) {
    SCOPED_TRACE(g.orientacion);
    const std::string jpeg = con_orientacion(
        prueba::imagen_de_prueba(403, 301),
        g.orientacion, opciones([&](prueba::OpcionesJpeg& o) { o.progresivo = g.progresivo; }));
    estampar_en_memoria(jpeg, kLeyendaDji, fuentes, en_memoria_);
    EXPECT_EQ(resumen(en_memoria_), g.copia);
  }
}

// `jpeg` with the last value of its first quantization table set to 0,
// which libjpeg decodes (that coefficient is lost) but can't code with.
std::string con_cero_en_la_tabla(std::string jpeg) {
  const size_t dqt = prueba::posicion_marcador(jpeg, 0xDB);
  jpeg[dqt + 4 + 1 + 63] = 0;  // marker, length, precision and index, 64 values
  return jpeg;
}

// `im` coded progressive, DC first (Y, then Cb and Cr) and then each
// component's AC, with the table slot of Cb and Cr defined again, holding
// a zero, just before the scan numbered `escaneo` (from 0): 1 is the
// first scan of Cb and Cr, 3 is Cb's second.
std::string con_cero_antes_del_escaneo(const Imagen& im, int escaneo) {
  std::string jpeg = prueba::codificar_jpeg(im, opciones([](prueba::OpcionesJpeg& o) {
    o.progresivo = true;
    o.guion = {{1, {0}, 0, 0, 0, 0},
               {2, {1, 2}, 0, 0, 0, 0},
               {1, {0}, 1, 63, 0, 0},
               {1, {1}, 1, 63, 0, 0},
               {1, {2}, 1, 63, 0, 0}};
  }));
  std::string dqt("\xFF\xDB\x00\x43\x01", 5);
  dqt += std::string(63, '\x01') + std::string(1, '\0');
  jpeg.insert(prueba::posicion_marcador(jpeg, 0xDA, escaneo), dqt);
  return jpeg;
}

// `jpeg` written again with `cambiar` applied to every block of its first
// component, with AC tables that give every run and size a code of 8 bits:
// a file no 8-bit encoder makes, which every decoder reads all the same.
template <typename Cambiar>
std::string con_bloques_cambiados(const std::string& jpeg, Cambiar cambiar) {
  jpeg_error_mgr errores_d, errores_c;  // fixtures: exit on error is fine
  jpeg_decompress_struct d{};
  d.err = jpeg_std_error(&errores_d);
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, reinterpret_cast<const unsigned char*>(jpeg.data()),
               static_cast<unsigned long>(jpeg.size()));
  jpeg_read_header(&d, TRUE);
  jvirt_barray_ptr* arrays = jpeg_read_coefficients(&d);
  const jpeg_component_info& comp = d.comp_info[0];
  for (JDIMENSION f = 0; f < comp.height_in_blocks; ++f) {
    JBLOCKARRAY fila = (*d.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&d),
                                                    arrays[0], f, 1, TRUE);
    for (JDIMENSION b = 0; b < comp.width_in_blocks; ++b) cambiar(fila[0][b]);
  }
  jpeg_compress_struct c{};
  c.err = jpeg_std_error(&errores_c);
  jpeg_create_compress(&c);
  unsigned char* buffer = nullptr;
  unsigned long tamano = 0;
  jpeg_mem_dest(&c, &buffer, &tamano);
  jpeg_copy_critical_parameters(&d, &c);
  for (JHUFF_TBL*& ranura : c.ac_huff_tbl_ptrs) {
    ranura = jpeg_alloc_huff_table(reinterpret_cast<j_common_ptr>(&c));
    std::fill(std::begin(ranura->bits), std::end(ranura->bits), UINT8{0});
    int n = 0;
    ranura->huffval[n++] = 0x00;  // end of block
    ranura->huffval[n++] = 0xF0;  // sixteen zeros
    for (int corrida = 0; corrida < 16; ++corrida) {
      for (int bits = 1; bits < 16; ++bits) ranura->huffval[n++] = static_cast<UINT8>(corrida << 4 | bits);
    }
    ranura->bits[8] = static_cast<UINT8>(n);
  }
  c.optimize_coding = FALSE;
  jpeg_write_coefficients(&c, arrays);
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  std::string salida(reinterpret_cast<char*>(buffer), tamano);
  std::free(buffer);
  return salida;
}

// What can't keep its coded data is stamped the ordinary way, byte for byte,
// and says why, however late in the photo that shows; a damaged photo fails
// as it fails an ordinary copy.
TEST_F(EstampadoTest, CalidadOriginalSinEllaSiNoSePuede) {
  const Imagen im = prueba::imagen_de_prueba(203, 161);
  const struct {
    const char* que;
    std::string jpeg;
    const char* motivo;
  } casos[] = {
      {"aritmética",
       prueba::codificar_jpeg(im, opciones([](prueba::OpcionesJpeg& o) { o.aritmetico = true; })),
       "codificación aritmética"},
      {"CMYK", prueba::codificar_jpeg(prueba::imagen_de_prueba(203, 161, 4)), "color CMYK"},
      {"RGB", prueba::codificar_jpeg(im, opciones([](prueba::OpcionesJpeg& o) { o.guardado = JCS_RGB; })),
       "espacio de color distinto de YCbCr y gris"},
      {"girada", con_orientacion(im, 6), "la foto se gira para verse derecha"},
      {"tabla con un cero", con_cero_en_la_tabla(prueba::codificar_jpeg(im)),
       "tabla de cuantización con ceros"},
      {"tabla con un cero tras la cabecera", con_cero_antes_del_escaneo(im, 1),
       "tabla de cuantización con ceros"},
      // Kept as they are, these would be written with codes the standard
      // tables lack: a copy that no reader decodes.
      {"AC de 11 bits",
       con_bloques_cambiados(prueba::codificar_jpeg(im), [](JCOEF* b) { b[1] = 1500; }),
       "coeficientes fuera del rango de JPEG de 8 bits"},
      // Each step is lawful, but the band's blocks are more than 11 bits
      // away.
      {"DC a la deriva",
       con_bloques_cambiados(prueba::codificar_jpeg(im), [](JCOEF* b) { b[0] = 2040; }),
       "coeficientes fuera del rango de JPEG de 8 bits"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.que);
    std::string ordinaria;
    estampar_en_memoria(c.jpeg, kLeyendaDji, prueba::fuentes_de_prueba(), ordinaria);
    const InformeCopia informe = generar_overlay_como(
        fuente("f.jpg", c.jpeg), kLeyendaDji, salida_.ruta(), "f_overlay.jpg",
        prueba::fuentes_de_prueba(), {}, calidad_original());
    EXPECT_EQ(informe.calidad_no_conservada, c.motivo);
    EXPECT_TRUE(prueba::leer(salida_ / "f_overlay.jpg") == ordinaria);
  }

  // A table given a zero between two scans of Cb: refused as damaged,
  // never divided by.
  std::string tardia = con_cero_antes_del_escaneo(im, 3);
  try {
    generar_overlay_como(fuente("tardia.jpg", tardia), "x", salida_.ruta(), "tardia_overlay.jpg",
                         prueba::fuentes_de_prueba(), {}, calidad_original());
    ADD_FAILURE() << "una tabla con un cero no se divide";
  } catch (const ErrorOverlay& e) {
    EXPECT_EQ(e.causa(), Causa::kDanada) << e.what();
  }

  std::string cortada = prueba::codificar_jpeg(im);
  cortada.resize(cortada.size() * 2 / 3);
  const std::string ruta = fuente("cortada.jpg", cortada);
  for (const bool conservar : {false, true}) {
    SCOPED_TRACE(conservar);
    OpcionesCopia copia;
    copia.calidad_original = conservar;
    try {
      generar_overlay_como(ruta, "x", salida_.ruta(), "cortada_overlay.jpg",
                           prueba::fuentes_de_prueba(), {}, copia);
      ADD_FAILURE() << "una foto cortada no se estampa";
    } catch (const ErrorOverlay& e) {
      EXPECT_EQ(e.causa(), Causa::kCortada) << e.what();
    }
    EXPECT_EQ(archivos_salida(), std::vector<std::string>{"f_overlay.jpg"});
  }
}

// Asked for, a copy stamped the ordinary way brings its picture made
// smaller as its rows were written: the copy as seen (turned upright
// first), reduced as the reducer reduces the copy's own decode, give or
// take its JPEG coding; the copy's bytes are those it has without it. A
// copy that keeps the photo's coded data brings it too, band included,
// made from the coefficients it wrote.
TEST_F(EstampadoTest, LaImagenReducidaSaleDeLasFilasDeLaCopia) {
  const Imagen im = prueba::imagen_de_prueba(1000, 600);
  const struct {
    const char* que;
    std::string jpeg;
    OpcionesCopia copia;
    int ancho, alto;  // of the reduced picture
  } casos[] = {
      {"derecha", prueba::codificar_jpeg(im), {}, 300, 180},
      {"girada", con_orientacion(im, 6), {}, 180, 300},
      {"calidad original", prueba::codificar_jpeg(im), calidad_original(), 300, 180},
      {"calidad original, progresiva",
       prueba::codificar_jpeg(im, opciones([](prueba::OpcionesJpeg& o) { o.progresivo = true; })),
       calidad_original(), 300, 180},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.que);
    OpcionesCopia con_reducida = c.copia;
    con_reducida.lado_reducida = 300;
    std::string sin, con;
    estampar_en_memoria(c.jpeg, kLeyendaDji, prueba::fuentes_de_prueba(), sin, c.copia);
    const InformeCopia informe =
        estampar_en_memoria(c.jpeg, kLeyendaDji, prueba::fuentes_de_prueba(), con, con_reducida);
    EXPECT_TRUE(con == sin);
    EXPECT_EQ(informe.calidad_no_conservada, "");
    EXPECT_EQ(informe.reducida.ancho, c.ancho);
    EXPECT_EQ(informe.reducida.alto, c.alto);
    const Imagen copia = prueba::decodificar_jpeg(con);
    ReductorFilas reductor(copia.ancho, copia.alto, 300);
    for (int y = 0; y < copia.alto; ++y) {
      const uint8_t* fila = copia.pixeles.data() + static_cast<size_t>(y) * copia.ancho * 3;
      reductor.anadir(&fila, 1);
    }
    const ImagenRgb esperada = reductor.terminar();
    const Imagen hecha = prueba::decodificar_jpeg(informe.reducida.jpeg);
    ASSERT_EQ(hecha.ancho, esperada.ancho);
    ASSERT_EQ(hecha.alto, esperada.alto);
    double diferencia = 0;
    for (size_t i = 0; i < hecha.pixeles.size(); ++i) {
      diferencia += std::abs(hecha.pixeles[i] - esperada.pixeles[i]);
    }
    EXPECT_LT(diferencia / static_cast<double>(hecha.pixeles.size()), 2.0);
  }
}

// The coefficients are held whole, which the photo's share of the memory
// allowance counts first: a machine with room for the streamed photo but
// not for its coefficients refuses the copy that keeps them.
TEST_F(EstampadoTest, LaCalidadOriginalReservaSusCoeficientes) {
  constexpr uint64_t kMiB = uint64_t{1} << 20;
  // Streamed, a little under 2 MiB; its 4:4:4 coefficients are 6 MB.
  const std::string ruta = fuente(
      "m.jpg", prueba::codificar_jpeg(prueba::imagen_de_prueba(1000, 1000),
                                      opciones([](prueba::OpcionesJpeg& o) { o.submuestreo_420 = false; })));
  for (const bool conservar : {false, true}) {
    SCOPED_TRACE(conservar);
    PresupuestoMemoria p(1 * kMiB, 6 * kMiB);  // no photo may need over 3 MiB
    OpcionesCopia copia;
    copia.calidad_original = conservar;
    try {
      generar_overlay_como(ruta, "x", salida_.ruta(), "m_overlay.jpg", prueba::fuentes_de_prueba(),
                           {.presupuesto = &p}, copia);
      EXPECT_FALSE(conservar);
    } catch (const ErrorOverlay& e) {
      EXPECT_TRUE(conservar) << e.what();
      EXPECT_EQ(e.causa(), Causa::kDemasiadaMemoria) << e.what();
    }
    EXPECT_EQ(p.libre(), 1 * kMiB);
  }
}
}  // namespace
}  // namespace stamping
