// Linux: fontconfig picks the file for bold "Arial".
#include "leyenda/fuente_sistema.h"

#include <fontconfig/fontconfig.h>

#include <memory>

namespace stamping {
namespace {

struct BorrarPatron {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct BorrarConfiguracion {
  void operator()(FcConfig* c) const { FcConfigDestroy(c); }
};
using Patron = std::unique_ptr<FcPattern, BorrarPatron>;
using Configuracion = std::unique_ptr<FcConfig, BorrarConfiguracion>;

}  // namespace

// The lookup loads a configuration of its own and drops it at once rather
// than touching fontconfig's process-wide one: it leaves no state behind for
// a GUI toolkit sharing the process to trip over, and the global one is
// never freed, which leak checkers report.
std::optional<FuenteSistema> buscar_arial_negrita() {
  Configuracion config(FcInitLoadConfigAndFonts());
  Patron patron(FcPatternBuild(nullptr, FC_FAMILY, FcTypeString, "Arial", FC_WEIGHT,
                               FcTypeInteger, FC_WEIGHT_BOLD,
                               static_cast<const char*>(nullptr)));
  if (!config || !patron || !FcConfigSubstitute(config.get(), patron.get(), FcMatchPattern))
    return std::nullopt;
  FcDefaultSubstitute(patron.get());
  FcResult resultado;
  Patron elegido(FcFontMatch(config.get(), patron.get(), &resultado));
  if (!elegido) return std::nullopt;
  FcChar8* archivo = nullptr;
  if (FcPatternGetString(elegido.get(), FC_FILE, 0, &archivo) != FcResultMatch)
    return std::nullopt;
  int indice = 0;
  if (FcPatternGetInteger(elegido.get(), FC_INDEX, 0, &indice) != FcResultMatch) indice = 0;
  return FuenteSistema{reinterpret_cast<const char*>(archivo), indice};
}

}  // namespace stamping
