/*
 * Builds a folder chain whose whole path is too long to open in one call, and reads a shell
 * command's output along with its success.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "lote/prueba_util.h"

namespace lote::prueba {

std::string cadena_ilegible(const std::string& raiz, const std::string& primero) {
  const std::string parte(250, 'z');
  int fd = open(raiz.c_str(), O_RDONLY | O_DIRECTORY);
  std::string relativa;
  for (int i = 0; i < 18 && fd >= 0; ++i) {
    const std::string nombre = i == 0 ? primero : parte;
    // Made and opened relative to the parent's descriptor: seventeen names of 250 bytes with their
    // slashes come to 4267, past Linux's 4096-byte path limit.
    mkdirat(fd, nombre.c_str(), 0700);
    const int siguiente = openat(fd, nombre.c_str(), O_RDONLY | O_DIRECTORY);
    close(fd);
    fd = siguiente;
    relativa += (i == 0 ? "" : "/") + nombre;
  }
  if (fd >= 0) close(fd);
  return relativa;
}

Lectura leer_orden(const std::string& orden) {
  Lectura l;
  FILE* tubo = ::popen((orden + " 2>/dev/null").c_str(), "r");
  if (tubo == nullptr) return l;
  char trozo[4096];
  for (std::size_t n; (n = std::fread(trozo, 1, sizeof trozo, tubo)) > 0;) l.texto.append(trozo, n);
  l.bien = ::pclose(tubo) == 0;
  return l;
}

}  // namespace lote::prueba
