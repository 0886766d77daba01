/*
 * Forwards to the fuller overload with default options and no date or heading.
 */
#include "leyenda/leyenda.h"

#include "leyenda/opciones_leyenda.h"

namespace stamping {

std::string componer_texto(const MetadatosDji& datos, std::string_view copyright) {
  return componer_texto(ValoresLeyenda{datos, {}, {}}, OpcionesLeyenda{}, copyright);
}

}  // namespace stamping
