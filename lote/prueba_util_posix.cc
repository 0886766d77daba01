#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "lote/prueba_util.h"

namespace lote::prueba {

std::string cadena_ilegible(const std::string& raiz, const std::string& primero) {
  const std::string parte(250, 'z');
  int fd = open(raiz.c_str(), O_RDONLY | O_DIRECTORY);
  std::string relativa;
  for (int i = 0; i < 18 && fd >= 0; ++i) {
    const std::string nombre = i == 0 ? primero : parte;
    mkdirat(fd, nombre.c_str(), 0700);
    const int siguiente = openat(fd, nombre.c_str(), O_RDONLY | O_DIRECTORY);
    close(fd);
    fd = siguiente;
    relativa += (i == 0 ? "" : "/") + nombre;
  }
  if (fd >= 0) close(fd);
  return relativa;
}

}  // namespace lote::prueba
