#include "lote/vista_previa.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "archivos/archivo.h"
#include "lote/prueba_util.h"

namespace lote {
namespace {

using namespace prueba;  // fixtures: folders and photos made on the fly

// The first photo is the one the run takes first, in the run's own order,
// and the listing makes nothing.
TEST(PrimeraFotoTest, LaQueElLoteTomaPrimero) {
  CarpetaTemporal origen, destino;
  std::filesystem::create_directories(stamping::prueba::ruta_fs(origen / "b"));
  escribir_foto(origen / "z.jpg");
  escribir_foto(origen / unir_ruta("b", "a.jpg"));
  escribir_foto(origen / "c.JPEG");
  EXPECT_EQ(primera_foto(origen.ruta(), destino.ruta(), false), listar_jpeg(origen.ruta()).front());
  EXPECT_EQ(primera_foto(origen.ruta(), destino.ruta(), true), unir_ruta("b", "a.jpg"));
  EXPECT_TRUE(nombres_en(destino.ruta()).empty());

  // The run's output folder inside the source is no source of photos.
  CarpetaTemporal vacio;
  std::filesystem::create_directories(stamping::prueba::ruta_fs(vacio / "overlay"));
  escribir_foto(vacio / unir_ruta("overlay", "a_overlay.jpg"));
  EXPECT_EQ(primera_foto(vacio.ruta(), vacio.ruta(), true), std::nullopt);
  EXPECT_EQ(primera_foto(vacio.ruta(), "", false), std::nullopt);
  EXPECT_THROW(primera_foto(vacio / "no-existe", "", false), ErrorCarpeta);
}

// Collects what the generator delivers, for the test's thread to wait on.
class Recibidas {
 public:
  GeneradorVistaPrevia::Entrega entrega() {
    return [this](uint64_t numero, VistaPrevia vista) {
      std::lock_guard<std::mutex> guarda(cerrojo_);
      numeros_.push_back(numero);
      ultima_ = std::move(vista);
      aviso_.notify_all();
    };
  }
  // The preview of request `numero`, once delivered; later ones are never
  // delivered before it. Fails the test after a minute.
  VistaPrevia esperar(uint64_t numero) {
    std::unique_lock<std::mutex> guarda(cerrojo_);
    const bool llego = aviso_.wait_for(guarda, std::chrono::minutes(1), [&] {
      return !numeros_.empty() && numeros_.back() >= numero;
    });
    EXPECT_TRUE(llego) << "no llegó la vista previa " << numero;
    EXPECT_EQ(numeros_.back(), numero);
    return ultima_;
  }
  std::vector<uint64_t> numeros() {
    std::lock_guard<std::mutex> guarda(cerrojo_);
    return numeros_;
  }

 private:
  std::mutex cerrojo_;
  std::condition_variable aviso_;
  std::vector<uint64_t> numeros_;
  VistaPrevia ultima_;
};

// The preview shows the caption a run would stamp, with every choice, and
// says in Spanish why it has no picture.
TEST(GeneradorVistaPreviaTest, LaLeyendaDelLoteYLosProblemas) {
  CarpetaTemporal origen, salida;
  escribir(origen / "dron.jpg", foto_con_xmp(640, 480, "+46.8427776", "-91.9942994"));
  Recibidas recibidas;
  GeneradorVistaPrevia generador(recibidas.entrega());

  stamping::OpcionesLeyenda opciones;
  opciones.fecha = opciones.texto_propio = true;
  opciones.texto = "Torre 7";
  opciones.coordenadas = stamping::FormatoCoordenadas::kGms;
  PeticionVistaPrevia peticion{.origen = origen.ruta(), .destino = salida.ruta(),
                               .subcarpetas = false, .leyenda = opciones, .ancho = 160,
                               .alto = 120, .banda = {}};
  const VistaPrevia vista = recibidas.esperar(generador.pedir(peticion));
  const Resultado estampada = estampar_foto(origen.ruta(), "dron.jpg", kCopyright, salida.ruta(),
                                            fuentes_de_prueba(), "dron_overlay.jpg", {}, opciones);
  ASSERT_TRUE(estampada.hecho) << estampada.motivo;
  EXPECT_EQ(vista.leyenda, estampada.leyenda);
  EXPECT_NE(vista.leyenda.find("46°50'34.00\"N"), std::string::npos) << vista.leyenda;
  EXPECT_EQ(vista.foto, "dron.jpg");
  EXPECT_EQ(vista.imagen.ancho, 160);
  EXPECT_EQ(vista.imagen.alto, 120);
  EXPECT_EQ(vista.problema, "");

  // Another choice, same folders: the caption follows.
  peticion.leyenda = {};
  EXPECT_EQ(recibidas.esperar(generador.pedir(peticion)).leyenda,
            "LAT: +46.8427776 | LON: -91.9942994 | ALT (MSL): +512.25m | "
            "RELATIVE ALT: +98.50m | © Peltaron");

  struct Caso {
    const char* que;
    std::string origen;
    std::string problema;
  };
  CarpetaTemporal vacia, rota;
  escribir(rota / "roto.jpg", "no es un jpeg");
  const Caso casos[] = {
      {"sin origen", "", kSinOrigenVistaPrevia},
      {"sin fotos", vacia.ruta(), kSinArchivos},
      {"origen que no existe", vacia / "no-existe", kFalloCarpetaOrigen},
      {"foto ilegible", rota.ruta(), "roto.jpg: "},
  };
  for (const Caso& c : casos) {
    peticion.origen = c.origen;
    const VistaPrevia v = recibidas.esperar(generador.pedir(peticion));
    EXPECT_TRUE(v.imagen.pixeles.empty()) << c.que;
    EXPECT_EQ(v.problema.rfind(c.problema, 0), 0u) << c.que << ": " << v.problema;
  }
}

// The preview draws the band where and as tall as asked: at the top, the
// first rows of the photo's reduced decode darkened and its last rows as
// they are; the generator passes its request's band on.
TEST(GeneradorVistaPreviaTest, LaBandaDondeSePide) {
  CarpetaTemporal origen;
  escribir(origen / "dron.jpg", foto_con_xmp(640, 480, "+46.8427776", "-91.9942994"));
  const stamping::OpcionesBanda arriba{.posicion = stamping::PosicionBanda::kArriba,
                                       .tamano = stamping::TamanoBanda::kGrande};
  FotoReducida reducida;
  const VistaPrevia vista = vista_previa_de_foto(origen.ruta(), "dron.jpg", {}, kCopyright,
                                                 fuentes_de_prueba(), 320, 240, reducida, arriba);
  ASSERT_EQ(vista.problema, "");
  const stamping::ImagenRgb& foto = reducida.imagen;
  ASSERT_EQ(vista.imagen.alto, 240);
  const size_t fila = size_t{3} * 320;
  const int banda = static_cast<int>(stamping::calcular_banner_h(240, arriba.tamano));  // 19
  for (const int y : {0, banda - 1, banda, 239}) {
    const uint8_t original = foto.pixeles[fila * static_cast<size_t>(y)];
    EXPECT_EQ(vista.imagen.pixeles[fila * static_cast<size_t>(y)],
              y < banda ? (original * 85 + 127) / 255 : original)
        << y;
  }

  Recibidas recibidas;
  GeneradorVistaPrevia generador(recibidas.entrega());
  const VistaPrevia pedida = recibidas.esperar(
      generador.pedir({.origen = origen.ruta(), .destino = {}, .subcarpetas = false,
                       .leyenda = {}, .ancho = 320, .alto = 240, .banda = arriba}));
  EXPECT_TRUE(pedida.imagen.pixeles == vista.imagen.pixeles);
}

// A burst of requests: the last one is always delivered, and none after it;
// the numbers delivered grow.
TEST(GeneradorVistaPreviaTest, LaUltimaPeticionGana) {
  CarpetaTemporal origen;
  escribir_foto(origen / "a.jpg");
  Recibidas recibidas;
  uint64_t ultima = 0;
  {
    GeneradorVistaPrevia generador(recibidas.entrega());
    PeticionVistaPrevia peticion{.origen = origen.ruta(), .destino = {}, .subcarpetas = false,
                                 .leyenda = {}, .ancho = 32, .alto = 32, .banda = {}};
    for (int i = 0; i < 50; ++i) {
      peticion.leyenda.credito = i % 2 == 0;
      ultima = generador.pedir(peticion);
    }
    EXPECT_EQ(recibidas.esperar(ultima).leyenda.find("©"), std::string::npos);
  }
  const std::vector<uint64_t> numeros = recibidas.numeros();
  EXPECT_TRUE(std::is_sorted(numeros.begin(), numeros.end()));
  EXPECT_EQ(numeros.back(), ultima);
}

}  // namespace
}  // namespace lote
