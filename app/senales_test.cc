// The window in a process of its own, ended by the system's signals: it
// closes as if the user had closed it, finishing the photo in hand, and
// leaves no temporary file.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lote/prueba_util.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using namespace lote::prueba;

// A child running VENTANA_DE_PRUEBA with `argumentos`, its stdout piped to
// us.
class Ventana {
 public:
  explicit Ventana(const std::vector<std::string>& argumentos) {
    int salida[2];
    if (pipe(salida) != 0) std::abort();
    pid_ = fork();
    if (pid_ == 0) {
      dup2(salida[1], 1);
      close(salida[0]);
      // Whatever the test runner ignores, the program starts as a desktop
      // would start it.
      for (const int senal : {SIGTERM, SIGINT, SIGHUP}) signal(senal, SIG_DFL);
      std::vector<char*> argv = {const_cast<char*>(VENTANA_DE_PRUEBA)};
      for (const std::string& a : argumentos) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(salida[1]);
    de_su_salida_ = fdopen(salida[0], "r");
  }
  ~Ventana() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (de_su_salida_) fclose(de_su_salida_);
  }

  // The next line it prints, without the line break; empty at its end.
  std::string linea() {
    char buffer[4096];
    if (!fgets(buffer, sizeof buffer, de_su_salida_)) return "";
    std::string s(buffer);
    if (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
  }
  void senal(int numero) { kill(pid_, numero); }

  // Waits for it to end; returns its wait status.
  int esperar() {
    int estado = 0;
    waitpid(pid_, &estado, 0);
    pid_ = -1;
    return estado;
  }

 private:
  pid_t pid_ = -1;
  FILE* de_su_salida_ = nullptr;
};

std::string describir(int estado) {
  if (WIFSIGNALED(estado)) return "killed by signal " + std::to_string(WTERMSIG(estado));
  return "exit " + std::to_string(WEXITSTATUS(estado));
}

TEST(Senales, AnIdleWindowClosesCleanly) {
  for (const int numero : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(numero));
    Ventana ventana({});
    ASSERT_EQ(ventana.linea(), "lista");
    ventana.senal(numero);
    EXPECT_EQ(ventana.linea(), "fin");
    const int estado = ventana.esperar();
    EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0) << describir(estado);
  }
}

// SIGTERM while the second of six photos is in hand (held there until the
// run is stopped): that photo is written whole, the first was already, no
// other is begun, and the program ends by its main loop.
TEST(Senales, DuringARunThePhotoInHandIsFinishedAndNothingIsLeft) {
  CarpetaTemporal origen, destino;
  for (const char* nombre : {"1.jpg", "2.jpg", "3.jpg", "4.jpg", "5.jpg", "6.jpg"}) {
    escribir_foto(origen / nombre);
  }
  Ventana ventana({origen.ruta(), destino.ruta()});
  ASSERT_EQ(ventana.linea(), "en marcha");
  ventana.senal(SIGTERM);

  EXPECT_EQ(ventana.linea(), "fin");  // no closing box: the run was cut short
  const int estado = ventana.esperar();
  EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0) << describir(estado);
  const std::vector<std::string> salidas = nombres_en(destino / "overlay");
  EXPECT_EQ(salidas.size(), 2u);
  for (const std::string& nombre : salidas) {
    EXPECT_TRUE(nombre.ends_with("_overlay.jpg")) << nombre;  // no temporary file
    const std::string bytes = stamping::prueba::leer(destino / ("overlay/" + nombre));
    EXPECT_EQ(stamping::prueba::decodificar_jpeg(bytes).ancho, 64) << nombre;
  }
}

}  // namespace
}  // namespace app
