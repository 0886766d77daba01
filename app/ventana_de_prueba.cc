// The window as the program builds it, with its answer to the system's
// requests to end: a process of its own that senales_test can signal, and
// whose Wine session scripts/probar-windows.sh ends.
//
//   ventana_de_prueba                  stays idle; prints "lista" once its
//                                      main loop runs
//   ventana_de_prueba ORIGEN DESTINO   runs a batch at once; at the pump of
//                                      its second photo prints "en marcha"
//                                      and waits for a line on stdin
//
// Either way it prints "fin" when its main loop has returned. Message boxes
// are not shown: each prints "caja: <title>".
#include <iostream>
#include <string>

#include <QApplication>
#include <QLabel>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include "app/app_dron.h"
#include "app/dialogos.h"
#include "app/senales.h"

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

  QTimer espia;  // looks once per pump of the run
  QSet<QString> vistos;
  if (argc == 3) {
    app_dron.ruta_origen.set(QString::fromLocal8Bit(argv[1]));
    app_dron.ruta_destino.set(QString::fromLocal8Bit(argv[2]));
    espia.setInterval(0);
    QObject::connect(&espia, &QTimer::timeout, [&] {
      const QString linea = app_dron.lbl_estado->text();
      if (!linea.startsWith("Procesando: ") || vistos.contains(linea)) return;
      vistos.insert(linea);
      if (vistos.size() != 2) return;
      std::cout << "en marcha" << std::endl;
      std::string respuesta;
      std::getline(std::cin, respuesta);
    });
    espia.start();
    QTimer::singleShot(0, &app_dron, &app::AppDron::procesar);
  } else {
    QTimer::singleShot(0, [] { std::cout << "lista" << std::endl; });
  }
  const int resultado = QApplication::exec();
  std::cout << "fin" << std::endl;
  return resultado;
}
