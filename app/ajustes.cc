#include "app/ajustes.h"

#include <QSettings>

namespace app {
namespace {

constexpr char kAjusteOrigen[] = "origen";
constexpr char kAjusteDestino[] = "destino";
constexpr char kAjusteSubcarpetas[] = "subcarpetas";

}  // namespace

AjustesVentana leer_ajustes() {
  const QSettings ajustes;
  return {.origen = ajustes.value(kAjusteOrigen).toString(),
          .destino = ajustes.value(kAjusteDestino).toString(),
          .subcarpetas = ajustes.value(kAjusteSubcarpetas, false).toBool()};
}

void guardar_ajustes(const AjustesVentana& a) {
  QSettings ajustes;
  ajustes.setValue(kAjusteOrigen, a.origen);
  ajustes.setValue(kAjusteDestino, a.destino);
  ajustes.setValue(kAjusteSubcarpetas, a.subcarpetas);
}

}  // namespace app
