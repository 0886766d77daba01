// The window's own run over a folder, for comparison with the command line:
//   ventana_lote ORIGEN DESTINO [HILOS]
// Run it with QT_QPA_PLATFORM=offscreen; the dialogs are answered at once,
// and the closing box's text is printed. It reports the run's wall time, the
// GUI thread's longest gap between two turns of its event loop (a 5 ms timer
// that records how late it fires), and the peak resident memory.
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "app/app_dron.h"
#include "app/dialogos.h"

namespace {

class DialogosMudos : public app::Dialogos {
 public:
  QString elegir_carpeta() override { return {}; }
  void aviso(const QString& titulo, const QString& texto) override { mostrar(titulo, texto); }
  bool informacion(const QString& titulo, const QString& texto, const QString&,
                   const QString&) override {
    mostrar(titulo, texto);
    return false;
  }
  void error(const QString& titulo, const QString& texto) override { mostrar(titulo, texto); }

 private:
  static void mostrar(const QString& titulo, const QString& texto) {
    std::printf("%s: %s\n", titulo.toUtf8().constData(), texto.toUtf8().constData());
  }
};

}  // namespace

int main(int argc, char** argv) {
  QApplication aplicacion(argc, argv);
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "uso: ventana_lote ORIGEN DESTINO [HILOS]\n");
    return 2;
  }
  QWidget root;
  DialogosMudos dialogos;
  app::AppDron ventana(&root, &dialogos);
  if (argc == 4) ventana.hilos = static_cast<unsigned>(std::max(1, std::atoi(argv[3])));
  root.show();
  ventana.ruta_origen.set(QString::fromUtf8(argv[1]));
  ventana.ruta_destino.set(QString::fromUtf8(argv[2]));

  QEventLoop espera;
  QObject::connect(&ventana, &app::AppDron::ejecucion_terminada, &espera, &QEventLoop::quit);
  QTimer latido;
  QElapsedTimer desde_el_ultimo;
  qint64 hueco_maximo = 0;
  QObject::connect(&latido, &QTimer::timeout, [&] {
    hueco_maximo = std::max(hueco_maximo, desde_el_ultimo.restart());
  });
  latido.setTimerType(Qt::PreciseTimer);
  latido.start(5);
  desde_el_ultimo.start();

  const auto inicio = std::chrono::steady_clock::now();
  ventana.procesar();
  if (ventana.en_marcha()) espera.exec();
  const double segundos =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
  rusage uso{};
  getrusage(RUSAGE_SELF, &uso);
  std::printf("ventana (%u hilos): %.3f s; mayor hueco del hilo de la ventana: %lld ms "
              "(temporizador de 5 ms); pico de memoria residente: %.1f MiB\n",
              ventana.hilos, segundos, static_cast<long long>(hueco_maximo),
              uso.ru_maxrss / 1024.0);
  return 0;
}
