#include "archivos/temporales.h"

#include <set>

#include "archivos/archivo_plataforma.h"

namespace stamping {
namespace {

std::mutex& cerrojo() {
  static std::mutex m;
  return m;
}

// Guarded by cerrojo().
std::set<std::string>& anotados() {
  static std::set<std::string> s;
  return s;
}

}  // namespace

RegistroTemporales::RegistroTemporales() : cerrojo_(cerrojo()) {}

void RegistroTemporales::anotar(const std::string& ruta) { anotados().insert(ruta); }

void RegistroTemporales::olvidar(const std::string& ruta) noexcept { anotados().erase(ruta); }

void borrar_temporales_en_curso() noexcept {
  // Never unlocked: the process ends right after, and until then no
  // temporary file may appear or be renamed into place.
  cerrojo().lock();
  for (const std::string& ruta : anotados()) plataforma::borrar(ruta);
}

}  // namespace stamping
