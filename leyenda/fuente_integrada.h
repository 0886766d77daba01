// The bold sans face compiled into the program, the caption font of last
// resort when neither the fixed font file nor fontconfig yields a face.
#ifndef LEYENDA_FUENTE_INTEGRADA_H_
#define LEYENDA_FUENTE_INTEGRADA_H_

#include <span>

namespace stamping {

// The bytes of the font file, in read-only memory for the whole run.
std::span<const unsigned char> fuente_integrada();

}  // namespace stamping

#endif  // LEYENDA_FUENTE_INTEGRADA_H_
