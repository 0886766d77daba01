/*
 * Checks the words given to --leyenda and --texto and turns them into one set of caption options.
 * The validators answer with an empty string or a Spanish complaint; leyenda_de relies on them
 * having run, since it ignores a bad list and replaces an unknown word with the default.
 */
#include "cli/opciones_leyenda.h"

namespace cli {

using stamping::FormatoCoordenadas;
using stamping::OpcionesLeyenda;
using stamping::UnidadAltitud;

std::string validar_lista_leyenda(const std::string& texto) {
  OpcionesLeyenda prueba;
  // Parsed into scratch options that are thrown away: only the refused word matters here.
  const std::optional<std::string> mala = stamping::poner_piezas(texto, prueba);
  if (!mala) return {};
  return "debe ser una lista separada por comas de " + stamping::palabras_de_piezas() +
         "; no «" + *mala + "»";
}

std::string validar_texto_propio(const std::string& texto) {
  return stamping::problema_texto_propio(texto).value_or("");
}

LeyendaPedida leyenda_de(const std::optional<std::string>& lista,
                         const std::optional<std::string>& texto,
                         const std::string& coordenadas, const std::string& unidades) {
  LeyendaPedida r;
  OpcionesLeyenda& o = r.opciones;
  // The validators have let only known words through.
  if (lista) stamping::poner_piezas(*lista, o);
  // An empty --texto counts as none, so a list naming "texto" still fails with it.
  const bool con_texto = texto && !texto->empty();
  if (con_texto) {
    o.texto = *texto;
    if (!lista) o.texto_propio = true;
  }
  if (o.texto_propio && !con_texto) {
    r.error = "La pieza «texto» de --leyenda necesita --texto TEXTO.";
  } else if (con_texto && !o.texto_propio) {
    r.error = "--texto no se mostraría: añade «texto» a --leyenda.";
  }
  o.coordenadas = stamping::coordenadas_de_palabra(coordenadas).value_or(FormatoCoordenadas::kDecimal);
  o.unidades = stamping::unidades_de_palabra(unidades).value_or(UnidadAltitud::kMetros);
  return r;
}

}  // namespace cli
