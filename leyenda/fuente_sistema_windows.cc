// Windows: no font lookup. Arial Bold lives at the caption's fixed path.
#include "leyenda/fuente_sistema.h"

namespace stamping {

std::optional<FuenteSistema> buscar_arial_negrita() { return std::nullopt; }

}  // namespace stamping
