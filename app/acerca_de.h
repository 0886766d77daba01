// The "Acerca de" box: the program's name and version, its own licence and
// the notices of the third-party code that ships with it or is compiled into
// it. The window opens it when its credit line is clicked.
//
// The notices are a text file installed with the program, read each time the
// box opens (UTF-8, shown as plain text). Where it lives differs by system
// (one file each, acerca_de_posix.cc and acerca_de_windows.cc):
//  - Linux: the package's copyright file, <prefix>/share/doc/generador-overlay/
//    copyright for a program in <prefix>/bin;
//  - Windows: AVISOS-DE-TERCEROS.txt beside the program.
// A file that can't be read leaves a line in its place naming where it was
// looked for; the box still opens.
#ifndef APP_ACERCA_DE_H_
#define APP_ACERCA_DE_H_

#include <QDialog>
#include <QString>

class QLabel;

namespace app {

inline constexpr char kNombrePrograma[] = "Generador de Overlay";

// The program's version, as the build defines it ("1.0.0").
const char* version_programa();

// Where this system keeps the third-party notices of the running program.
QString ruta_avisos();

// The box, built on `padre` (it is a window of its own, modal to the
// padre's window while open); it reads the notices from `avisos`.
// Object names, for tests: the box "acerca_de"; its parts "acerca_nombre",
// "acerca_version", "acerca_licencia", "acerca_avisos", "acerca_cerrar".
class AcercaDe : public QDialog {
  Q_OBJECT

 public:
  AcercaDe(QWidget* padre, const QString& avisos);
};

// Makes a left click on `credito` open the box over its window, reading the
// notices from `avisos`; a click while it is open brings it to the front
// instead of opening another. The label keeps its look; the pointer turns
// into a hand over it. The hook lives as long as the label.
void abrir_acerca_de_al_pulsar(QLabel* credito, const QString& avisos = ruta_avisos());

}  // namespace app

#endif  // APP_ACERCA_DE_H_
