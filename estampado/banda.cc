/*
 * Turns a band's choices into words and back. One function per choice holds its spelling; the
 * parsers compare against what it returns, and the fingerprint and the report are built from it,
 * so the spellings can't drift apart.
 */
#include "estampado/banda.h"

#include "archivos/archivo.h"
#include "estampado/logotipo.h"

namespace stamping {

std::string_view palabra_posicion(PosicionBanda posicion) {
  return posicion == PosicionBanda::kArriba ? "arriba" : "abajo";
}

std::string_view palabra_tamano(TamanoBanda tamano) {
  return tamano == TamanoBanda::kGrande ? "grande" : "normal";
}

std::optional<PosicionBanda> posicion_de_palabra(std::string_view palabra) {
  // A place added to the enum must be listed here too, or its word reads back as nullopt.
  for (const PosicionBanda p : {PosicionBanda::kAbajo, PosicionBanda::kArriba}) {
    if (palabra == palabra_posicion(p)) return p;
  }
  return std::nullopt;
}

std::optional<TamanoBanda> tamano_de_palabra(std::string_view palabra) {
  for (const TamanoBanda t : {TamanoBanda::kNormal, TamanoBanda::kGrande}) {
    if (palabra == palabra_tamano(t)) return t;
  }
  return std::nullopt;
}

std::string palabras_de_banda(const OpcionesBanda& banda) {
  // Naming every field: one added later fails to compile here until its
  // word is written.
  const auto& [posicion, tamano, logo] = banda;
  // Comparing with a default-built value, not with literals, keeps this in step with the defaults
  // in the header.
  const OpcionesBanda por_defecto;
  std::string palabras;
  if (posicion != por_defecto.posicion) {
    palabras += "; banda=" + std::string(palabra_posicion(posicion));
  }
  if (tamano != por_defecto.tamano) palabras += "; tamano=" + std::string(palabra_tamano(tamano));
  // The default is null, so having a logo at all is the difference.
  if (logo) palabras += "; logo=" + logo->huella();
  return palabras;
}

std::string descripcion_banda(const OpcionesBanda& banda) {
  // Ends in a comma and a space because a logo phrase follows either way.
  std::string texto = std::string(palabra_posicion(banda.posicion)) + ", tamaño " +
                      std::string(palabra_tamano(banda.tamano)) + ", ";
  if (!banda.logo) return texto + "sin logotipo";
  return texto + "logotipo " + separar_ruta(banda.logo->ruta()).nombre;
}

}  // namespace stamping
