#include "leyenda/leyenda.h"

namespace stamping {

std::string componer_texto(const MetadatosDji& datos, std::string_view copyright) {
  std::string t;
  t.reserve(64 + datos.lat.size() + datos.lon.size() + datos.alt_msl.size() +
            datos.rel_alt.size() + copyright.size());
  t += "LAT: ";
  t += datos.lat;
  t += " | LON: ";
  t += datos.lon;
  t += " | ALT (MSL): ";
  t += datos.alt_msl;
  t += "m | RELATIVE ALT: ";
  t += datos.rel_alt;
  t += "m | ";
  t += copyright;
  return t;
}

}  // namespace stamping
