// The folder a drop carries: a folder stands for itself, a file for its
// folder, and nothing that is not on this machine is taken.
#include "app/soltar.h"

#include <QDir>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace app {

class SoltarTest : public QObject {
  Q_OBJECT

 private slots:
  void carpeta_de_cada_arrastre() {
    QTemporaryDir raiz;
    QVERIFY(raiz.isValid());
    QVERIFY(QDir(raiz.path()).mkdir("vuelo ñ"));
    const QString vuelo = raiz.path() + "/vuelo ñ";
    QFile foto(vuelo + "/DJI_0001.JPG");
    QVERIFY(foto.open(QIODevice::WriteOnly));
    foto.close();

    const struct {
      const char* que;
      QList<QUrl> urls;
      std::optional<QString> esperada;
    } casos[] = {
        {"una carpeta", {QUrl::fromLocalFile(vuelo)}, QDir::toNativeSeparators(vuelo)},
        {"una foto: su carpeta", {QUrl::fromLocalFile(foto.fileName())},
         QDir::toNativeSeparators(vuelo)},
        {"varias: la primera", {QUrl::fromLocalFile(vuelo), QUrl::fromLocalFile(raiz.path())},
         QDir::toNativeSeparators(vuelo)},
        {"un enlace de la web", {QUrl("https://example.com/DJI_0001.JPG")}, std::nullopt},
        {"nada", {}, std::nullopt},
    };
    for (const auto& caso : casos) {
      QMimeData datos;
      datos.setUrls(caso.urls);
      QVERIFY2(carpeta_soltada(datos) == caso.esperada, caso.que);
    }
  }
};

}  // namespace app

QTEST_GUILESS_MAIN(app::SoltarTest)
#include "soltar_test.moc"
