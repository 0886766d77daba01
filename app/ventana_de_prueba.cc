// The window as the program builds it, with its answer to the system's
// requests to end: a process of its own that senales_test can signal, and
// whose Wine session scripts/probar-windows.sh ends.
//
//   ventana_de_prueba                  stays idle; prints "lista" once its
//                                      main loop runs
//   ventana_de_prueba ORIGEN DESTINO   runs a batch at once, one photo at a
//                                      time; prints "en marcha" once its
//                                      second photo is in hand, and holds
//                                      it there until the run is stopped
//
// So a request to end always finds the first photo done and the second in
// hand, whatever the machine's speed.
//
// Either way it prints "fin" when its main loop has returned. Message boxes
// are not shown: each prints "caja: <title>".
#include <atomic>
#include <cstddef>
#include <iostream>
#include <string>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include "app/app_dron.h"
#include "app/dialogos.h"
#include "app/senales.h"
#include "lote/prueba_util.h"

namespace {

class DialogosMudos : public app::Dialogos {
 public:
  QString elegir_carpeta() override { return {}; }
  void aviso(const QString& titulo, const QString&) override { decir(titulo); }
  bool informacion(const QString& titulo, const QString&, const QString&,
                   const QString&) override {
    decir(titulo);
    return false;
  }
  void error(const QString& titulo, const QString&) override { decir(titulo); }

 private:
  static void decir(const QString& titulo) { std::cout << "caja: " << titulo.toStdString() << std::endl; }
};

}  // namespace

int main(int argc, char* argv[]) {
  QApplication aplicacion(argc, argv);
  QWidget root;
  DialogosMudos dialogos;
  app::AppDron app_dron(&root, &dialogos);
  app::cerrar_ventana_con_senales(&root);
  root.show();

  if (argc == 3) {
    app_dron.ruta_origen.set(QString::fromLocal8Bit(argv[1]));
    app_dron.ruta_destino.set(QString::fromLocal8Bit(argv[2]));
    app_dron.hilos = 1;
    app_dron.al_tener_memoria = [](std::size_t indice, const std::atomic<bool>& parar) {
      if (indice != 1) return;
      std::cout << "en marcha" << std::endl;
      lote::prueba::esperar_bandera(parar);  // until the run is stopped
    };
    QTimer::singleShot(0, &app_dron, &app::AppDron::procesar);
  } else {
    QTimer::singleShot(0, [] { std::cout << "lista" << std::endl; });
  }
  const int resultado = QApplication::exec();
  std::cout << "fin" << std::endl;
  return resultado;
}
