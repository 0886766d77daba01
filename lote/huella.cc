#include "lote/huella.h"

#include <cstdint>
#include <cstdio>

#include "archivos/archivo.h"
#include "estampado/jpeg_io.h"

namespace lote {

namespace {

constexpr char kPrograma[] = "generador-overlay";

// The two bytes of a big-endian segment length at `p`.
std::size_t largo_en(const unsigned char* p) { return std::size_t{p[0]} << 8 | p[1]; }

// Whether `f`, read from its start, holds SOI, a JFIF APP0 and then a
// comment of exactly `huella`.
bool lleva_huella(FILE* f, std::string_view huella) {
  unsigned char inicio[6];
  if (stamping::leer_hasta(f, reinterpret_cast<char*>(inicio), sizeof inicio) != sizeof inicio ||
      inicio[0] != 0xFF || inicio[1] != 0xD8 || inicio[2] != 0xFF || inicio[3] != 0xE0) {
    return false;
  }
  const std::size_t app0 = largo_en(inicio + 4);
  if (app0 < 2) return false;
  // The rest of APP0, then the comment's marker, length and text.
  std::string resto(app0 - 2 + 4 + huella.size(), '\0');
  if (stamping::leer_hasta(f, resto.data(), resto.size()) != resto.size()) return false;
  const auto* com = reinterpret_cast<const unsigned char*>(resto.data()) + (app0 - 2);
  return com[0] == 0xFF && com[1] == 0xFE && largo_en(com + 2) == huella.size() + 2 &&
         std::string_view(resto).substr(app0 - 2 + 4) == huella;
}

// Whether `f` ends with the end-of-image marker.
bool termina_entera(FILE* f) {
  unsigned char cola[2];
  return std::fseek(f, -2, SEEK_END) == 0 &&
         stamping::leer_hasta(f, reinterpret_cast<char*>(cola), 2) == 2 && cola[0] == 0xFF &&
         cola[1] == 0xD9;
}

// Whether `f`'s header, read from its start, decodes.
bool cabecera_legible(FILE* f) {
  if (std::fseek(f, 0, SEEK_SET) != 0) return false;
  const stamping::DecodificadorJpeg decodificador(f);
  return decodificador.ancho() > 0 && decodificador.alto() > 0;
}

}  // namespace

std::string_view version_programa() { return OVERLAY_VERSION; }

std::string huella_copia(const stamping::OpcionesLeyenda& leyenda,
                         const stamping::OpcionesCopia& copia, std::string_view version) {
  // Naming every field: one added later fails to compile here until it is
  // recorded, so no choice that changes a caption escapes the fingerprint.
  [[maybe_unused]] const auto& [posicion, altitud, altitud_relativa, fecha, rumbo, texto_propio,
                                credito, texto, coordenadas, unidades] = leyenda;
  std::string huella = std::string(kPrograma) + " " + std::string(version) + "; leyenda=";
  const auto piezas = stamping::piezas_de_leyenda(leyenda);  // the seven flags above
  for (std::size_t i = 0; i < piezas.size(); ++i) huella += (i > 0 ? "," : "") + piezas[i];
  huella += "; coordenadas=" + std::string(stamping::palabra_coordenadas(coordenadas));
  huella += "; unidades=" + std::string(stamping::palabra_unidades(unidades));
  huella += "; " + stamping::palabras_de_copia(copia);
  if (texto_propio) huella += "; texto=" + texto;
  if (huella.size() > kMaxHuella) return {};
  return huella;
}

bool copia_ya_hecha(const stamping::ArchivoOrigen& origen, const std::string& ruta_copia,
                    std::string_view huella) noexcept {
  if (huella.empty()) return false;
  try {
    const stamping::ArchivoLeido copia(stamping::abrir_para_leer(ruta_copia));
    {
      const stamping::ArchivoLeido fuente(stamping::abrir_para_leer(origen));
      if (stamping::momento_de_escritura(copia.get()) <=
          stamping::momento_de_escritura(fuente.get())) {
        return false;
      }
    }
    return lleva_huella(copia.get(), huella) && termina_entera(copia.get()) &&
           cabecera_legible(copia.get());
  } catch (...) {
    return false;
  }
}

}  // namespace lote
