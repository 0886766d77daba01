// The session's end as Windows tells a windowed program, sent to the real
// window in the middle of a run: WM_QUERYENDSESSION, which is answered yes,
// then WM_ENDSESSION, after which the system may end the process at any
// moment. By the time WM_ENDSESSION has been answered the photos in hand
// are finished and no other is begun: nothing is left half-written, no
// temporary file stays, and the main loop ends without a box.
#include <windows.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QProgressBar>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include "app/app_dron.h"
#include "app/dialogos.h"
#include "app/senales.h"
#include "lote/paralelo.h"
#include "lote/prueba_util.h"

namespace app {
namespace {

using namespace lote::prueba;

class DialogosMudos : public Dialogos {
 public:
  QString elegir_carpeta() override { return {}; }
  void aviso(const QString&, const QString&) override { ++cajas; }
  bool informacion(const QString&, const QString&, const QString&, const QString&) override {
    ++cajas;
    return false;
  }
  void error(const QString&, const QString&) override { ++cajas; }
  int cajas = 0;
};

struct Fin {
  const char* nombre;
  bool consulta_antes;  // WM_QUERYENDSESSION a pump before WM_ENDSESSION
};

class FinDeSesion : public ::testing::TestWithParam<Fin> {};

TEST_P(FinDeSesion, LasFotosEnManoSeTerminanYNingunaOtraEmpieza) {
  const Fin& fin = GetParam();
  constexpr int kFotos = 6;
  CarpetaTemporal origen, destino;
  for (int i = 1; i <= kFotos; ++i) escribir_foto(origen / (std::to_string(i) + ".jpg"));
  const std::string overlay = destino / "overlay";
  QWidget root;
  DialogosMudos dialogos;
  AppDron app_dron(&root, &dialogos);
  cerrar_ventana_con_senales(&root);
  root.show();
  app_dron.ruta_origen.set(QString::fromStdString(origen.ruta()));
  app_dron.ruta_destino.set(QString::fromStdString(destino.ruta()));
  // The session ends once the first photo is done and each worker holds
  // another in hand, held there until the run is stopped: however late,
  // under Wine on a busy machine, the window gets to the messages.
  app_dron.hilos = 2;
  RetenerEnMano tras_la_primera([](std::size_t i) { return i > 0; });
  app_dron.al_tener_memoria = std::bind_front(&RetenerEnMano::en_mano, &tras_la_primera);

  const HWND ventana = reinterpret_cast<HWND>(root.winId());
  if (ventana == nullptr) {
    GTEST_SKIP() << "no desktop to make a window on (Wine needs a display)";
  }
  LRESULT respuesta = -1;
  bool consultado = false, dicho = false;
  std::size_t hechas_al_volver = 0;
  std::vector<std::string> temporales_al_volver;
  QTimer espia;
  espia.setInterval(0);
  QObject::connect(&espia, &QTimer::timeout, [&] {
    if (dicho || !app_dron.en_marcha()) return;
    if (!consultado) {
      EXPECT_TRUE(tras_la_primera.esperar(app_dron.hilos));
      respuesta = SendMessageW(ventana, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
      consultado = true;
      if (fin.consulta_antes) return;
    }
    SendMessageW(ventana, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
    dicho = true;
    // What the system may find when it ends the process right now.
    temporales_al_volver = temporales_en(overlay);
    hechas_al_volver = nombres_en(overlay).size() - temporales_al_volver.size();
  });
  espia.start();
  QTimer::singleShot(0, &app_dron, &AppDron::procesar);

  QApplication::exec();  // returns once the program would end

  EXPECT_EQ(respuesta, TRUE);
  ASSERT_TRUE(dicho);
  EXPECT_TRUE(temporales_al_volver.empty());
  const std::vector<std::string> salidas = nombres_en(overlay);
  // The first photo and the one in hand on each worker; nothing was
  // stamped after.
  EXPECT_EQ(hechas_al_volver, 1 + std::size_t{app_dron.hilos});
  EXPECT_EQ(salidas.size(), hechas_al_volver);
  for (const std::string& nombre : salidas) {
    EXPECT_TRUE(nombre.ends_with("_overlay.jpg")) << nombre;
    const std::string bytes = stamping::prueba::leer(overlay + "\\" + nombre);
    EXPECT_EQ(stamping::prueba::decodificar_jpeg(bytes).ancho, 64) << nombre;
  }
  EXPECT_EQ(dialogos.cajas, 0);
  EXPECT_FALSE(root.isVisible());
  EXPECT_FALSE(app_dron.en_marcha());
  // The closed window also queued a quit, which would end the next case.
  QCoreApplication::removePostedEvents(nullptr, QEvent::Quit);
}

INSTANTIATE_TEST_SUITE_P(
    Mensajes, FinDeSesion,
    ::testing::Values(Fin{"ConsultaYFinJuntos", false}, Fin{"ConsultaAntesDelFin", true}),
    [](const ::testing::TestParamInfo<Fin>& info) { return std::string(info.param.nombre); });

}  // namespace
}  // namespace app

// A real window needs the system's own platform, whatever the test run sets
// for the other window tests.
int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "windows");
  QApplication aplicacion(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
