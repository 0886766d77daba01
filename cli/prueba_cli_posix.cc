// The program run as a child process, on POSIX systems: fork and exec, its
// standard streams sent to files; and a Ctrl-C sent to the test itself.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <vector>

#include "cli/prueba_cli.h"
#include "stamping/prueba_util.h"

namespace cli::prueba {

bool interrumpir_este_proceso() { return kill(getpid(), SIGINT) == 0; }

pid_t lanzar(const std::vector<std::string>& argumentos, const std::string& out,
             const std::string& err) {
  std::vector<std::string> copia = argumentos;
  copia.insert(copia.begin(), OVERLAY_CLI);
  std::vector<char*> argv;
  for (std::string& a : copia) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    const int fo = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int fe = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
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

}  // namespace cli::prueba
