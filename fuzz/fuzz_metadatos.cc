// The metadata reader and the step that completes it (other XMP forms, EXIF
// GPS) on arbitrary bytes: neither may fail outward, every value must be
// valid UTF-8, the reader's values must pass through unchanged, and every
// other value must be found in the input or be one of the formatted numbers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "stamping/metadatos_dji.h"
#include "stamping/posicion.h"

namespace {

// "+12.3456789" / "-0.50": a sign, digits, a point and digits.
bool es_numero_formateado(std::string_view v) {
  if (v.size() < 4 || (v[0] != '+' && v[0] != '-')) return false;
  const std::size_t punto = v.find('.');
  if (punto == std::string_view::npos || punto < 2 || punto + 1 == v.size()) return false;
  for (std::size_t i = 1; i < v.size(); ++i) {
    if (i != punto && (v[i] < '0' || v[i] > '9')) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* datos, size_t tamano) {
  const std::string_view bytes(reinterpret_cast<const char*>(datos), tamano);
  const stamping::MetadatosDji m = stamping::extraer_metadatos_dji(bytes);
  for (const std::string* v : {&m.lat, &m.lon, &m.alt_msl, &m.rel_alt}) {
    if (!stamping::es_utf8_valido(*v)) std::abort();
    if (*v != "N/A" && bytes.find(*v) == std::string_view::npos) std::abort();
  }

  const stamping::MetadatosFoto foto = stamping::completar_metadatos(m, bytes);
  const std::string* antes[] = {&m.lat, &m.lon, &m.alt_msl, &m.rel_alt};
  const std::string* despues[] = {&foto.datos.lat, &foto.datos.lon, &foto.datos.alt_msl,
                                  &foto.datos.rel_alt};
  const stamping::Procedencia origen[] = {foto.procedencia.lat, foto.procedencia.lon,
                                          foto.procedencia.alt_msl, foto.procedencia.rel_alt};
  for (int i = 0; i < 4; ++i) {
    const std::string& v = *despues[i];
    if (*antes[i] != "N/A" && v != *antes[i]) std::abort();
    if (!stamping::es_utf8_valido(v)) std::abort();
    switch (origen[i]) {
      case stamping::Procedencia::kNinguna:
        if (v != "N/A") std::abort();
        break;
      case stamping::Procedencia::kXmp:
        if (bytes.find(v) == std::string_view::npos && !(i == 3 && es_numero_formateado(v)))
          std::abort();
        break;
      case stamping::Procedencia::kExif:
        if (i == 3 || !es_numero_formateado(v)) std::abort();
        break;
    }
  }
  return 0;
}
