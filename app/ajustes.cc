/*
 * Turns the window's settings into QSettings entries and back. Missing values, and words or
 * numbers that are not recognised, fall back to defaults; the caption, the report and the band
 * have a reader each, as their checks differ. Choices are stored as words, converted by the
 * modules that define them, and both directions share the key constants. The default QSettings
 * finds its place from the organisation and application names, so these must be set before either
 * call.
 */
#include "app/ajustes.h"

#include <string>
#include <string_view>

#include <QSettings>
#include <QStringList>

namespace app {
namespace {

// Renaming a key orphans what users have saved under it: the old value is no longer found and the
// default comes back. A slash in a key puts it in a group, so "informe/papel" is "papel" under
// "informe".
constexpr char kAjusteOrigen[] = "origen";
constexpr char kAjusteDestino[] = "destino";
constexpr char kAjusteSubcarpetas[] = "subcarpetas";
constexpr char kAjusteMetadatos[] = "conservar_metadatos";
constexpr char kAjusteOmitir[] = "omitir_hechas";
constexpr char kAjusteCalidad[] = "calidad_original";
constexpr char kAjusteMapa[] = "guardar_mapa";
constexpr char kAjusteInformePdf[] = "informe_pdf";
// The report's settings, the paper in the command's words.
constexpr char kAjusteTitulo[] = "informe/titulo";
constexpr char kAjusteAutor[] = "informe/autor";
constexpr char kAjustePapel[] = "informe/papel";
constexpr char kAjusteFotosPorPagina[] = "informe/fotos_por_pagina";
// The caption's choices, in the command's words (leyenda/opciones_leyenda.h).
constexpr char kAjustePiezas[] = "leyenda/piezas";
constexpr char kAjusteTexto[] = "leyenda/texto";
constexpr char kAjusteCoordenadas[] = "leyenda/coordenadas";
constexpr char kAjusteUnidades[] = "leyenda/unidades";
// The band's choices, in the command's words (estampado/banda.h).
constexpr char kAjustePosicionBanda[] = "banda/posicion";
constexpr char kAjusteTamanoBanda[] = "banda/tamano";
constexpr char kAjusteLogo[] = "banda/logo";

// A key never saved gives an empty string, just like one saved empty; where the difference matters
// the caller asks contains().
std::string texto(const QSettings& ajustes, const char* clave) {
  return ajustes.value(clave).toString().toStdString();
}

stamping::OpcionesLeyenda leer_leyenda(const QSettings& ajustes) {
  stamping::OpcionesLeyenda o;
  // Never saved keeps the default caption, while saved but empty means every piece off.
  if (ajustes.contains(kAjustePiezas)) {
    const std::string piezas = texto(ajustes, kAjustePiezas);
    // No word at all is a caption with every piece off, which the words
    // can't say otherwise.
    if (piezas.empty()) {
      o.posicion = o.altitud = o.altitud_relativa = o.credito = false;
    } else if (stamping::poner_piezas(piezas, o)) {
      // One refused word drops the whole list, along with anything poner_piezas() may have set
      // before it. This has to come before the fields below are read, or it would wipe them too.
      o = {};
    }
  }
  o.texto = texto(ajustes, kAjusteTexto);
  // The comma keeps both assignments under the if: a refused text also switches its piece off,
  // whatever the saved pieces asked for.
  if (stamping::problema_texto_propio(o.texto)) o.texto.clear(), o.texto_propio = false;
  o.coordenadas = stamping::coordenadas_de_palabra(texto(ajustes, kAjusteCoordenadas))
                      .value_or(stamping::FormatoCoordenadas::kDecimal);
  o.unidades = stamping::unidades_de_palabra(texto(ajustes, kAjusteUnidades))
                   .value_or(stamping::UnidadAltitud::kMetros);
  return o;
}

informe::OpcionesInforme leer_informe(const QSettings& ajustes) {
  informe::OpcionesInforme o;
  o.titulo = texto(ajustes, kAjusteTitulo);
  o.autor = texto(ajustes, kAjusteAutor);
  // An unknown or missing name keeps the paper OpcionesInforme starts with.
  o.papel = informe::papel_de_nombre(texto(ajustes, kAjustePapel)).value_or(o.papel);
  bool numero = false;
  const int fotos = ajustes.value(kAjusteFotosPorPagina).toInt(&numero);
  // toInt() gives 0 for text such as "abc" and clears `numero`, so the default stays; a real
  // number must also be one the report offers.
  if (numero && informe::fotos_por_pagina_valido(fotos)) o.fotos_por_pagina = fotos;
  return o;
}

BandaVentana leer_banda(const QSettings& ajustes) {
  BandaVentana b;
  b.posicion = stamping::posicion_de_palabra(texto(ajustes, kAjustePosicionBanda)).value_or(b.posicion);
  b.tamano = stamping::tamano_de_palabra(texto(ajustes, kAjusteTamanoBanda)).value_or(b.tamano);
  // Taken as saved, with no look at the disk.
  b.logo = ajustes.value(kAjusteLogo).toString();
  return b;
}

// The length is passed because a string_view need not end in NUL.
QString palabra(std::string_view p) { return QString::fromUtf8(p.data(), static_cast<int>(p.size())); }

}  // namespace

AjustesVentana leer_ajustes() {
  const QSettings ajustes;
  // Designated initialisers must follow the order in which AjustesVentana declares its fields.
  return {.origen = ajustes.value(kAjusteOrigen).toString(),
          .destino = ajustes.value(kAjusteDestino).toString(),
          .subcarpetas = ajustes.value(kAjusteSubcarpetas, false).toBool(),
          .conservar_metadatos = ajustes.value(kAjusteMetadatos, false).toBool(),
          .omitir_hechas = ajustes.value(kAjusteOmitir, false).toBool(),
          .calidad_original = ajustes.value(kAjusteCalidad, false).toBool(),
          .guardar_mapa = ajustes.value(kAjusteMapa, false).toBool(),
          .informe_pdf = ajustes.value(kAjusteInformePdf, false).toBool(),
          .pdf = leer_informe(ajustes),
          .leyenda = leer_leyenda(ajustes),
          .banda = leer_banda(ajustes)};
}

// Writes every key on each call, so after the first save the caption's pieces are always present,
// even when empty.
void guardar_ajustes(const AjustesVentana& a) {
  QSettings ajustes;
  ajustes.setValue(kAjusteOrigen, a.origen);
  ajustes.setValue(kAjusteDestino, a.destino);
  ajustes.setValue(kAjusteSubcarpetas, a.subcarpetas);
  ajustes.setValue(kAjusteMetadatos, a.conservar_metadatos);
  ajustes.setValue(kAjusteOmitir, a.omitir_hechas);
  ajustes.setValue(kAjusteCalidad, a.calidad_original);
  ajustes.setValue(kAjusteMapa, a.guardar_mapa);
  ajustes.setValue(kAjusteInformePdf, a.informe_pdf);
  ajustes.setValue(kAjusteTitulo, QString::fromStdString(a.pdf.titulo));
  ajustes.setValue(kAjusteAutor, QString::fromStdString(a.pdf.autor));
  // Stored as a word, not as the enum's number, so reordering the enum does not change what a
  // saved setting means.
  ajustes.setValue(kAjustePapel, palabra(informe::nombre_papel(a.pdf.papel)));
  ajustes.setValue(kAjusteFotosPorPagina, a.pdf.fotos_por_pagina);
  QStringList piezas;
  for (const std::string& p : stamping::piezas_de_leyenda(a.leyenda)) piezas << palabra(p);
  // Joined into a single string because texto() reads it with toString(), which gives nothing for
  // a list of several items. With no pieces this saves "", which leer_leyenda() reads back as all
  // off.
  ajustes.setValue(kAjustePiezas, piezas.join(','));
  // Kept even when its piece is off, so the user's wording is there if it is switched on again.
  ajustes.setValue(kAjusteTexto, QString::fromStdString(a.leyenda.texto));
  ajustes.setValue(kAjusteCoordenadas, palabra(stamping::palabra_coordenadas(a.leyenda.coordenadas)));
  ajustes.setValue(kAjusteUnidades, palabra(stamping::palabra_unidades(a.leyenda.unidades)));
  ajustes.setValue(kAjustePosicionBanda, palabra(stamping::palabra_posicion(a.banda.posicion)));
  ajustes.setValue(kAjusteTamanoBanda, palabra(stamping::palabra_tamano(a.banda.tamano)));
  ajustes.setValue(kAjusteLogo, a.banda.logo);
}

}  // namespace app
