// The metadata reader on arbitrary bytes: it must never fail outward, and
// every value it returns must be valid UTF-8 found in the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "stamping/metadatos_dji.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* datos, size_t tamano) {
  const std::string_view bytes(reinterpret_cast<const char*>(datos), tamano);
  const stamping::MetadatosDji m = stamping::extraer_metadatos_dji(bytes);
  for (const std::string* v : {&m.lat, &m.lon, &m.alt_msl, &m.rel_alt}) {
    if (!stamping::es_utf8_valido(*v)) std::abort();
    if (*v != "N/A" && bytes.find(*v) == std::string_view::npos) std::abort();
  }
  return 0;
}
