/*
 * Counts the entries of /proc/self/fd, which include the descriptor opened to list them.
 */
#include <filesystem>

#include "pruebas/prueba_util.h"

namespace stamping::prueba {

std::size_t descriptores_abiertos() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

}  // namespace stamping::prueba
