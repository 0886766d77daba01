// The caption's text with no choice made (leyenda/opciones_leyenda.h
// composes it with the user's choices), from the values a photo's metadata
// gave:
//   "LAT: <lat> | LON: <lon> | ALT (MSL): <alt_msl>m | RELATIVE ALT: <rel_alt>m | <copyright>"
// Each value goes in exactly as read, sign, digits and spacing kept; a value
// not found reads "N/A" (metadatos/metadatos_dji.h), with no unit after
// it. Nothing is checked or converted here:
// the text is what the stamper draws (leyenda/texto.h shapes it).
#ifndef LEYENDA_LEYENDA_H_
#define LEYENDA_LEYENDA_H_

#include <string>
#include <string_view>

#include "metadatos/metadatos_dji.h"

namespace stamping {

std::string componer_texto(const MetadatosDji& datos, std::string_view copyright);

}  // namespace stamping

#endif  // LEYENDA_LEYENDA_H_
