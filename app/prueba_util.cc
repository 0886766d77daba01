#include "app/prueba_util.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace app::prueba {

namespace fs = std::filesystem;

void escribir_foto(const std::string& ruta) {
  escribir(ruta, stamping::prueba::codificar_jpeg(stamping::prueba::imagen_de_prueba(64, 64)));
}

std::vector<std::string> nombres_en(const std::string& carpeta) {
  std::vector<std::string> nombres;
  std::error_code ec;
  for (fs::directory_iterator it(carpeta, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    nombres.push_back(it->path().filename().native());
  }
  std::sort(nombres.begin(), nombres.end());
  return nombres;
}

}  // namespace app::prueba
