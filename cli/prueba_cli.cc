/*
 * Runs the command as a child process for the tests, makes photos to feed it and lists what it
 * leaves in a folder. correr is the whole path: lanzar forks with the output sent to files,
 * esperar reaps the child, and the files are then read back. A test that must act while the child
 * runs calls lanzar itself and then owes it one esperar.
 */
#include "cli/prueba_cli.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "stamping/jpeg_io.h"
#include "stamping/prueba_util.h"

namespace cli::prueba {

namespace fs = std::filesystem;

std::string foto_con_xmp(int ancho, int alto, const std::string& lat, const std::string& lon) {
  stamping::prueba::OpcionesJpeg opciones;
  // The length is explicit to keep the NUL that ends the XMP signature: 28 characters plus the NUL
  // make 29.
  opciones.app1 = std::string("http://ns.adobe.com/xap/1.0/\0", 29) +
                  "<x:xmpmeta><rdf:Description drone-dji:GpsLatitude=\"" + lat +
                  "\" drone-dji:GpsLongitude=\"" + lon +
                  "\" drone-dji:AbsoluteAltitude=\"+512.25\" "
                  "drone-dji:RelativeAltitude=\"+98.50\"/></x:xmpmeta>";
  return stamping::prueba::codificar_jpeg(stamping::prueba::imagen_de_prueba(ancho, alto),
                                          opciones);
}

void escribir_foto_grande(const std::string& ruta, int ancho, int alto) {
  std::FILE* f = std::fopen(ruta.c_str(), "wb");
  if (f == nullptr) throw std::runtime_error("no se pudo crear " + ruta);
  {
    // The inner scope ends the encoder's life before the file it was given is closed.
    stamping::CodificadorJpeg codificador(f, ancho, alto, 75);
    // One grey row, three bytes per pixel, is written `alto` times, so memory does not grow with
    // the height.
    std::vector<uint8_t> fila(static_cast<size_t>(ancho) * 3, 128);
    uint8_t* filas[1] = {fila.data()};
    for (int y = 0; y < alto; ++y) codificador.escribir(filas, 1);
    codificador.terminar();
  }
  std::fclose(f);
}

pid_t lanzar(const std::vector<std::string>& argumentos, const std::string& out,
             const std::string& err) {
  std::vector<std::string> copia = argumentos;
  copia.insert(copia.begin(), OVERLAY_CLI);
  std::vector<char*> argv;
  // argv points into `copia`, which must stay unchanged until execv.
  for (std::string& a : copia) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    const int fo = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int fe = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // _exit skips the exit handlers and stream buffers inherited from the test. Status 120 means
    // the redirection failed, 121 that execv did.
    if (fo < 0 || fe < 0 || dup2(fo, 1) < 0 || dup2(fe, 2) < 0) _exit(120);
    execv(argv[0], argv.data());
    _exit(121);
  }
  return pid;
}

int esperar(pid_t pid) {
  int estado = 0;
  while (waitpid(pid, &estado, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("waitpid");
  }
  // A child killed by SIGINT (2) gives 130, the same number as kSalidaCtrlC.
  if (WIFSIGNALED(estado)) return 128 + WTERMSIG(estado);
  return WEXITSTATUS(estado);
}

Salida correr(const std::vector<std::string>& argumentos) {
  stamping::prueba::CarpetaTemporal capturas;
  Salida s;
  // Reading waits until the child has ended, so the captures are complete.
  s.estado = esperar(lanzar(argumentos, capturas / "out", capturas / "err"));
  s.out = stamping::prueba::leer(capturas / "out");
  s.err = stamping::prueba::leer(capturas / "err");
  return s;
}

// Keyed by bare file name; sub-folders are not descended into.
std::map<std::string, std::string> contenido(const std::string& carpeta) {
  std::map<std::string, std::string> archivos;
  for (const auto& e : fs::directory_iterator(carpeta)) {
    archivos[e.path().filename()] = stamping::prueba::leer(e.path());
  }
  return archivos;
}

std::vector<std::string> temporales_en(const std::string& carpeta) {
  std::vector<std::string> nombres;
  for (const auto& e : fs::directory_iterator(carpeta)) {
    const std::string nombre = e.path().filename();
    if (nombre.starts_with(".overlay-") && nombre.ends_with(".tmp")) nombres.push_back(nombre);
  }
  return nombres;
}

}  // namespace cli::prueba
