// The program run as a child process, on POSIX systems: fork and exec (or
// fork alone, to run it with a test's seam), its standard streams sent to
// files; and a Ctrl-C sent to the test itself.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <stdexcept>
#include <vector>

#include "cli/cli.h"
#include "cli/prueba_cli.h"
#include "pruebas/prueba_util.h"

namespace cli::prueba {

bool interrumpir_este_proceso() { return kill(getpid(), SIGINT) == 0; }

namespace {

// `argumentos` after the program's path, as argv wants them (null-ended;
// pointing into `copia`).
std::vector<char*> argv_de(const std::vector<std::string>& argumentos,
                           std::vector<std::string>& copia) {
  copia = argumentos;
  copia.insert(copia.begin(), OVERLAY_CLI);
  std::vector<char*> argv;
  for (std::string& a : copia) argv.push_back(a.data());
  argv.push_back(nullptr);
  return argv;
}

// Forks; the child sends stdout and stderr to the files `out` and `err`
// and runs `hijo`, whose value ends it (it never returns).
template <typename Hijo>
pid_t bifurcar(const std::string& out, const std::string& err, Hijo&& hijo) {
  // What this process has buffered is its own, not the child's to write.
  std::cout.flush();
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    const int fo = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int fe = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fo < 0 || fe < 0 || dup2(fo, 1) < 0 || dup2(fe, 2) < 0) _exit(120);
    _exit(hijo());
  }
  return pid;
}

}  // namespace

pid_t lanzar(const std::vector<std::string>& argumentos, const std::string& out,
             const std::string& err) {
  std::vector<std::string> copia;
  const std::vector<char*> argv = argv_de(argumentos, copia);
  return bifurcar(out, err, [&] {
    execv(argv[0], argv.data());
    return 121;
  });
}

pid_t lanzar_aqui(
    const std::vector<std::string>& argumentos, const std::string& out, const std::string& err,
    const std::function<void(std::size_t indice, const std::atomic<bool>& parar)>&
        al_tener_memoria) {
  std::vector<std::string> copia;
  const std::vector<char*> argv = argv_de(argumentos, copia);
  return bifurcar(out, err, [&] {
    const int estado = cli::ejecutar(static_cast<int>(argv.size()) - 1, argv.data(),
                                     al_tener_memoria);
    // _exit() leaves the streams' buffers unwritten.
    std::cout.flush();
    std::fflush(nullptr);
    return estado;
  });
}

int esperar(pid_t pid) {
  int estado = 0;
  while (waitpid(pid, &estado, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("waitpid");
  }
  if (WIFSIGNALED(estado)) return 128 + WTERMSIG(estado);
  return WEXITSTATUS(estado);
}

Salida correr(const std::vector<std::string>& argumentos) {
  stamping::prueba::CarpetaTemporal capturas;
  Salida s;
  s.estado = esperar(lanzar(argumentos, capturas / "out", capturas / "err"));
  s.out = stamping::prueba::leer(capturas / "out");
  s.err = stamping::prueba::leer(capturas / "err");
  return s;
}

namespace {

// Sends descriptor `fd` to the file `ruta` while it lives, then back where it
// went before; what the streams buffered goes to the side it was written on.
class Desvio {
 public:
  Desvio(int fd, const std::string& ruta) : fd_(fd) {
    vaciar();
    anterior_ = dup(fd);
    const int archivo = open(ruta.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (anterior_ < 0 || archivo < 0 || dup2(archivo, fd) < 0) throw std::runtime_error("dup2");
    close(archivo);
  }
  ~Desvio() {
    vaciar();
    dup2(anterior_, fd_);
    close(anterior_);
  }
  Desvio(const Desvio&) = delete;
  Desvio& operator=(const Desvio&) = delete;

 private:
  static void vaciar() {
    std::cout.flush();
    std::fflush(stdout);
    std::fflush(stderr);
  }
  int fd_;
  int anterior_ = -1;
};

}  // namespace

Salida correr_aqui(const std::vector<std::string>& argumentos) {
  stamping::prueba::CarpetaTemporal capturas;
  std::vector<const char*> argv = {OVERLAY_CLI};
  for (const std::string& a : argumentos) argv.push_back(a.c_str());
  Salida s;
  {
    const Desvio out(1, capturas / "out");
    const Desvio err(2, capturas / "err");
    s.estado = cli::ejecutar(static_cast<int>(argv.size()), argv.data());
  }
  s.out = stamping::prueba::leer(capturas / "out");
  s.err = stamping::prueba::leer(capturas / "err");
  return s;
}

}  // namespace cli::prueba
