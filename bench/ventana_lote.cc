// Wall time of the window's own run over a folder, for comparison with the
// command line: ventana_lote ORIGEN DESTINO. Run it with
// QT_QPA_PLATFORM=offscreen; the dialogs are answered at once, and the
// closing box's text is printed.
#include <QApplication>
#include <QWidget>

#include <chrono>
#include <cstdio>

#include "app/app_dron.h"
#include "app/dialogos.h"

namespace {

class DialogosMudos : public app::Dialogos {
 public:
  QString elegir_carpeta() override { return {}; }
  void aviso(const QString& titulo, const QString& texto) override { mostrar(titulo, texto); }
  void informacion(const QString& titulo, const QString& texto, const QString&) override {
    mostrar(titulo, texto);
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
  if (argc != 3) {
    std::fprintf(stderr, "uso: ventana_lote ORIGEN DESTINO\n");
    return 2;
  }
  QWidget root;
  DialogosMudos dialogos;
  app::AppDron ventana(&root, &dialogos);
  root.show();
  ventana.ruta_origen.set(QString::fromUtf8(argv[1]));
  ventana.ruta_destino.set(QString::fromUtf8(argv[2]));
  const auto inicio = std::chrono::steady_clock::now();
  ventana.procesar();
  const double segundos =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
  std::printf("ventana: %.3f s\n", segundos);
  return 0;
}
