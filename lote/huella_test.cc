#include "lote/huella.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "estampado/overlay.h"
#include "lote/lote.h"
#include "lote/paralelo.h"
#include "lote/prueba_util.h"

namespace lote {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace prueba;
using stamping::prueba::con_separador;
using stamping::prueba::leer;
using stamping::prueba::ruta_fs;

constexpr char kPorDefecto[] =
    "generador-overlay 1.0.0; leyenda=posicion,altitud,altitud-relativa,credito; "
    "coordenadas=decimal; unidades=m; metadatos=0";

// Every choice that changes a copy changes its fingerprint, and no two
// choices meet; an own text that is not shown changes nothing, and one too
// long for the bound gives none.
TEST(HuellaCopia, CadaEleccionQueCambiaLaCopiaLaCambia) {
  using stamping::OpcionesCopia;
  using stamping::OpcionesLeyenda;
  EXPECT_EQ(huella_copia({}, {}, "1.0.0"), kPorDefecto);
  EXPECT_EQ(huella_copia({}, {}), huella_copia({}, {}, version_programa()));

  const auto con = [](const std::function<void(OpcionesLeyenda&, OpcionesCopia&)>& cambio) {
    OpcionesLeyenda l;
    OpcionesCopia c;
    cambio(l, c);
    return huella_copia(l, c, "1.0.0");
  };
  const auto con_texto = [&](const std::string& texto) {
    return con([&](OpcionesLeyenda& l, OpcionesCopia&) { l.texto_propio = true, l.texto = texto; });
  };
  const std::vector<std::string> huellas = {
      kPorDefecto,
      huella_copia({}, {}, "1.0.1"),
      con([](OpcionesLeyenda& l, OpcionesCopia&) { l.posicion = false; }),
      con([](OpcionesLeyenda& l, OpcionesCopia&) { l.altitud = false; }),
      con([](OpcionesLeyenda& l, OpcionesCopia&) { l.altitud_relativa = false; }),
      con([](OpcionesLeyenda& l, OpcionesCopia&) { l.fecha = true; }),
      con([](OpcionesLeyenda& l, OpcionesCopia&) { l.rumbo = true; }),
      con([](OpcionesLeyenda& l, OpcionesCopia&) { l.credito = false; }),
      con([](OpcionesLeyenda& l, OpcionesCopia&) { l.coordenadas = stamping::FormatoCoordenadas::kGms; }),
      con([](OpcionesLeyenda& l, OpcionesCopia&) { l.unidades = stamping::UnidadAltitud::kPies; }),
      con([](OpcionesLeyenda&, OpcionesCopia& c) { c.conservar_metadatos = true; }),
      con([](OpcionesLeyenda&, OpcionesCopia& c) { c.calidad_original = true; }),
      con([](OpcionesLeyenda&, OpcionesCopia& c) { c.calidad_original = c.conservar_metadatos = true; }),
      con_texto(""),
      con_texto("Torre 7"),
      con_texto("Torre 8"),
      // A text that reads like the choices after it.
      con_texto("Torre 7; metadatos=1"),
      con_texto("Torre 7; calidad=original"),
      con_texto("Вышка 7"),
  };
  EXPECT_EQ(std::set<std::string>(huellas.begin(), huellas.end()).size(), huellas.size());
  EXPECT_EQ(con_texto("Torre 7"),
            "generador-overlay 1.0.0; leyenda=posicion,altitud,altitud-relativa,texto,credito; "
            "coordenadas=decimal; unidades=m; metadatos=0; texto=Torre 7");

  EXPECT_EQ(con([](OpcionesLeyenda&, OpcionesCopia& c) { c.calidad_original = true; }),
            std::string(kPorDefecto) + "; calidad=original");
  EXPECT_EQ(con([](OpcionesLeyenda& l, OpcionesCopia&) { l.texto = "oculto"; }), kPorDefecto);
  EXPECT_EQ(con([](OpcionesLeyenda&, OpcionesCopia& c) { c.comentario = "otro"; }), kPorDefecto);
  EXPECT_EQ(con_texto(std::string(kMaxHuella, 'x')), "");
}

// Whether a copy on disk is the one this run would write, case by case:
// only a complete copy, newer than its photo, that carries exactly this
// run's fingerprint is, whatever name and folder the run gave it.
TEST(CopiaYaHecha, SoloLaEnteraMasNuevaQueLaFotoYConEstaHuella) {
  CarpetaTemporal origen, salida;
  const std::string foto = origen / "a.jpg";
  escribir_foto(foto);
  const auto momento_foto = fs::file_time_type::clock::now() - 1h;
  fs::last_write_time(ruta_fs(foto), momento_foto);
  const std::string huella = huella_copia({}, {});

  // The copy a run with `leyenda` and `copia` writes, named `nombre`.
  const auto estampada = [&](const std::string& nombre,
                             const stamping::OpcionesLeyenda& leyenda = {},
                             const stamping::OpcionesCopia& copia = {}) {
    const Resultado r = estampar_foto(origen.ruta(), "a.jpg", kCopyright, salida.ruta(),
                                      fuentes_de_prueba(), nombre, {}, leyenda, copia);
    EXPECT_TRUE(r.hecho) << r.motivo;
    return r.salida;
  };
  // A good copy named `nombre`, then changed by `cambio`.
  const auto cambiada = [&](const std::string& nombre,
                            const std::function<void(const std::string&)>& cambio) {
    const std::string ruta = estampada(nombre);
    cambio(ruta);
    return ruta;
  };
  const auto bytes_cambiados = [&](const std::string& nombre,
                                   const std::function<std::string(std::string)>& cambio) {
    return cambiada(nombre, [&](const std::string& r) { escribir(r, cambio(leer(r))); });
  };
  stamping::OpcionesLeyenda gms;
  gms.coordenadas = stamping::FormatoCoordenadas::kGms;
  stamping::OpcionesCopia con_metadatos;
  con_metadatos.conservar_metadatos = true;
  std::string otra_version(version_programa());
  otra_version[0] = otra_version[0] == '9' ? '8' : '9';

  const struct {
    const char* que;
    std::function<std::string()> copia;  // makes it, returns its path
    bool hecha;
  } casos[] = {
      {"entera", [&] { return estampada("a_overlay.jpg"); }, true},
      {"renombrada por un choque", [&] { return estampada("a_overlay (2).jpg"); }, true},
      {"en una subcarpeta", [&] { return estampada(con_separador("vuelo/a_overlay.jpg")); }, true},
      {"cortada",
       [&] { return bytes_cambiados("cortada.jpg", [](std::string b) { return b.substr(0, b.size() / 2); }); },
       false},
      {"sin su último byte",
       [&] { return bytes_cambiados("sin_fin.jpg", [](std::string b) { return b.substr(0, b.size() - 1); }); },
       false},
      {"cabecera ilegible con su fin",
       [&] { return bytes_cambiados("cero.jpg", [](std::string b) {
           return stamping::prueba::con_dimensiones(std::move(b), 0, 0); }); },
       false},
      {"más vieja que la foto",
       [&] { return cambiada("vieja.jpg", [&](const std::string& r) {
           fs::last_write_time(ruta_fs(r), momento_foto - 1min); }); },
       false},
      {"de la misma hora que la foto",
       [&] { return cambiada("misma.jpg", [&](const std::string& r) {
           fs::last_write_time(ruta_fs(r), momento_foto); }); },
       false},
      {"no es un JPEG",
       [&] { escribir(salida / "texto.jpg", "no es una foto"); return salida / "texto.jpg"; }, false},
      {"otra leyenda", [&] { return estampada("gms.jpg", gms); }, false},
      {"otra elección de metadatos", [&] { return estampada("meta.jpg", {}, con_metadatos); }, false},
      {"de otra versión",
       [&] { return bytes_cambiados("version.jpg", [&](std::string b) {
           const std::size_t p = b.find(std::string(version_programa()) + "; leyenda=");
           return p == std::string::npos ? b : b.replace(p, otra_version.size(), otra_version); }); },
       false},
      {"sin huella",
       [&] {
         stamping::generar_overlay_como(foto, "x", salida.ruta(), "sin.jpg", fuentes_de_prueba());
         return salida / "sin.jpg";
       },
       false},
      {"no existe", [&] { return salida / "nunca.jpg"; }, false},
      {"una carpeta con su nombre",
       [&] { fs::create_directory(ruta_fs(salida / "carpeta.jpg")); return salida / "carpeta.jpg"; },
       false},
  };
  for (const auto& caso : casos) {
    const std::string copia = caso.copia();
    EXPECT_EQ(copia_ya_hecha(foto, copia, huella), caso.hecha) << caso.que;
  }
  EXPECT_FALSE(copia_ya_hecha(foto, salida / "a_overlay.jpg", "")) << "sin huella pedida";
  EXPECT_FALSE(copia_ya_hecha(origen / "no-existe.jpg", salida / "a_overlay.jpg", huella))
      << "sin foto";
}

// A run asked to skip what is done stamps nothing already made this way:
// each such photo is done, ya_hecha, its copy untouched, its values read
// and its progress told; another caption makes them all again.
TEST(OmitirHechas, UnaSegundaEjecucionNoVuelveAEstamparLoHecho) {
  CarpetaTemporal origen, destino;
  escribir(origen / "a.jpg", foto_con_xmp(64, 48, "+1.5", "-2.5"));
  escribir(origen / "b.jpg", foto_con_xmp(80, 48, "+3.5", "-4.5"));
  escribir(origen / "roto.jpg", "no es una foto");
  for (const char* nombre : {"a.jpg", "b.jpg", "roto.jpg"}) {
    fs::last_write_time(ruta_fs(origen / nombre), fs::file_time_type::clock::now() - 1h);
  }
  Lote lote = preparar_lote(origen.ruta(), destino.ruta(), false);
  lote.omitir_hechas = true;
  const auto primera = estampar_en_paralelo(lote, 2, {});
  std::map<std::string, fs::file_time_type> momentos;
  for (const auto& r : primera) {
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->ya_hecha);
    if (r->hecho) momentos[r->salida] = fs::last_write_time(ruta_fs(r->salida));
  }
  ASSERT_EQ(momentos.size(), 2u);

  std::size_t contadas = 0;
  Seguimiento seguimiento;
  seguimiento.al_terminar_foto = [&](std::size_t, const Resultado&) { ++contadas; };
  const auto segunda = estampar_en_paralelo(lote, 2, seguimiento);
  EXPECT_EQ(contadas, 3u);
  for (std::size_t i = 0; i < lote.archivos.size(); ++i) {
    const std::optional<Resultado>& r = segunda[i];
    ASSERT_TRUE(r);
    SCOPED_TRACE(lote.archivos[i]);
    if (lote.archivos[i] == "roto.jpg") {
      EXPECT_FALSE(r->hecho || r->ya_hecha);
      continue;
    }
    EXPECT_TRUE(r->hecho && r->ya_hecha);
    EXPECT_EQ(r->salida, primera[i]->salida);
    EXPECT_EQ(r->datos, primera[i]->datos);
    EXPECT_EQ(r->leyenda, primera[i]->leyenda);
    EXPECT_EQ(fs::last_write_time(ruta_fs(r->salida)), momentos[r->salida]);
  }

  lote.leyenda.unidades = stamping::UnidadAltitud::kPies;
  for (const auto& r : estampar_en_paralelo(lote, 2, {})) {
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->ya_hecha);
  }
}

}  // namespace
}  // namespace lote
