// The caption's options as the command line spells them:
//
//   --leyenda LISTA      the pieces shown, comma-separated from
//                        posicion,altitud,altitud-relativa,fecha,rumbo,texto,credito
//                        (in any order; the caption keeps its own);
//   --texto TEXTO        the own text; without --leyenda it joins the usual
//                        pieces, with it the list must name "texto";
//   --coordenadas decimal|gms
//   --unidades m|ft
//
// (the words of leyenda/opciones_leyenda.h). Errors are Spanish sentences
// naming the allowed words.
#ifndef CLI_OPCIONES_LEYENDA_H_
#define CLI_OPCIONES_LEYENDA_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "leyenda/opciones_leyenda.h"

namespace cli {

// CLI11 validators: "" when `texto` is valid, else what is wrong with it.
std::string validar_lista_leyenda(const std::string& texto);
std::string validar_texto_propio(const std::string& texto);

// The options the validated words give. `lista` is nullopt when --leyenda
// was not given, `texto` when --texto was not. Returns the Spanish message
// of a clash between the two (a list naming "texto" with no text, a text
// the list leaves out), or the options.
struct LeyendaPedida {
  stamping::OpcionesLeyenda opciones;
  std::string error;  // empty when `opciones` holds
};
LeyendaPedida leyenda_de(const std::optional<std::string>& lista,
                         const std::optional<std::string>& texto,
                         const std::string& coordenadas, const std::string& unidades);

}  // namespace cli

#endif  // CLI_OPCIONES_LEYENDA_H_
