// The metadata reader and the step that completes it (other XMP forms, EXIF
// GPS) on arbitrary bytes: neither may fail outward, every value must be
// valid UTF-8, the reader's values must pass through unchanged, every
// other value must be found in the input or be one of the formatted numbers,
// and the file reader's piecewise scan must give the scan in memory at any
// piece size. The capture date and heading readers, on the same bytes, must
// give a date of the calendar, a heading the caption reads as a number, and
// a source exactly when they found one. The EXIF orientation, on the same
// bytes, must be one of 1..8.
//
// The EXIF and XMP made for a stamped copy, on the same bytes, must fit
// their segments, keep the EXIF's length, and be carried as they are, with
// nothing left out, when made again for a copy of the same size.
//
// An input is a header of kLargoCabecera bytes, then the file's bytes: the
// header picks the piece size and a run of one byte, around kMaxValorDji
// long, put into the file at a chosen place, since inputs are kept shorter
// than a value too long to be read; the same bytes give the copy's size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "leyenda/opciones_leyenda.h"
#include "metadatos/copia_metadatos.h"
#include "metadatos/decimal.h"
#include "metadatos/exif_gps.h"
#include "metadatos/fecha_rumbo.h"
#include "metadatos/metadatos_dji.h"
#include "metadatos/posicion.h"

namespace {

// "+12.3456789" / "-0.50": a sign, digits, a point and digits.
bool es_numero_formateado(std::string_view v) {
  if (v.size() < 4 || (v[0] != '+' && v[0] != '-')) return false;
  const std::size_t punto = v.find('.');
  if (punto == std::string_view::npos || punto < 2 || punto + 1 == v.size()) return false;
  for (std::size_t i = 1; i < v.size(); ++i) {
    if (i != punto && (v[i] < '0' || v[i] > '9')) return false;
  }
  return true;
}

constexpr std::size_t kLargoCabecera = 7;

struct Entrada {
  std::size_t pieza;
  std::string bytes;
  uint32_t ancho, alto;
};

// The header: [0] a power of two, [1..2] a piece size under it, from 1 byte
// to 128 KiB, small ones as likely as large; [3] the run's length,
// kMaxValorDji - 128 + [3] (0: no run); [4..5] where it goes; [6] its byte.
// The copy's width is [1..2] and its height [4..5], each above 65535 when
// bit 0 or 1 of [0] says so.
Entrada entrada(const uint8_t* datos, std::size_t tamano) {
  uint8_t c[kLargoCabecera] = {};
  for (std::size_t i = 0; i < kLargoCabecera && i < tamano; ++i) c[i] = datos[i];
  const std::size_t desde = tamano < kLargoCabecera ? tamano : kLargoCabecera;
  std::string bytes(reinterpret_cast<const char*>(datos) + desde, tamano - desde);
  const std::size_t tope = std::size_t{1} << (c[0] % 18);
  const std::size_t pieza = 1 + (c[1] | std::size_t{c[2]} << 8) % tope;
  if (c[3] != 0) {
    const std::size_t donde = (c[4] | std::size_t{c[5]} << 8) % (bytes.size() + 1);
    bytes.insert(donde, stamping::kMaxValorDji - 128 + c[3], static_cast<char>(c[6]));
  }
  const uint32_t ancho = c[1] | uint32_t{c[2]} << 8 | uint32_t{c[0] & 1u} << 16;
  const uint32_t alto = c[4] | uint32_t{c[5]} << 8 | uint32_t{c[0] & 2u} << 15;
  return {pieza, std::move(bytes), ancho, alto};
}

void comprobar_copia(std::string_view bytes, uint32_t ancho, uint32_t alto) {
  const stamping::MetadatosCopia copia = stamping::metadatos_para_copia(bytes, ancho, alto);
  const std::string_view id_exif("Exif\0\0", 6);
  const std::string_view id_xmp("http://ns.adobe.com/xap/1.0/\0", 29);
  std::string_view exif_fuente;
  for (const std::string_view c : stamping::cargas_app1(bytes)) {
    if (c.starts_with(id_exif)) {
      exif_fuente = c;
      break;
    }
  }
  if (copia.segmentos.size() > 2) std::abort();
  for (std::size_t i = 0; i < copia.segmentos.size(); ++i) {
    const std::string& s = copia.segmentos[i];
    if (s.size() > stamping::kMaxCargaSegmento) std::abort();
    if (s.starts_with(id_exif)) {
      if (i != 0 || s.size() != exif_fuente.size()) std::abort();
    } else if (!s.starts_with(id_xmp) || (i == 1 && !copia.segmentos[0].starts_with(id_exif))) {
      std::abort();
    }
  }
  for (const std::string& o : copia.omitidos) {
    if (o.empty() || !stamping::es_utf8_valido(o)) std::abort();
  }
  const std::vector<std::string_view> cargas(copia.segmentos.begin(), copia.segmentos.end());
  if (stamping::metadatos_para_copia(cargas, ancho, alto) !=
      stamping::MetadatosCopia{copia.segmentos, {}})
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* datos, size_t tamano) {
  const Entrada e = entrada(datos, tamano);
  const std::string_view bytes = e.bytes;
  const stamping::MetadatosDji m = stamping::extraer_metadatos_dji(bytes);
  if (stamping::extraer_metadatos_dji_por_piezas(bytes, e.pieza) != m) std::abort();
  for (const std::string* v : {&m.lat, &m.lon, &m.alt_msl, &m.rel_alt}) {
    if (!stamping::es_utf8_valido(*v)) std::abort();
    if (*v != stamping::kNoDisponible && bytes.find(*v) == std::string_view::npos) std::abort();
  }

  const stamping::MetadatosFoto foto = stamping::completar_metadatos(m, bytes);
  const std::string* antes[] = {&m.lat, &m.lon, &m.alt_msl, &m.rel_alt};
  const std::string* despues[] = {&foto.datos.lat, &foto.datos.lon, &foto.datos.alt_msl,
                                  &foto.datos.rel_alt};
  const stamping::Procedencia origen[] = {foto.procedencia.lat, foto.procedencia.lon,
                                          foto.procedencia.alt_msl, foto.procedencia.rel_alt};
  for (int i = 0; i < 4; ++i) {
    const std::string& v = *despues[i];
    if (*antes[i] != stamping::kNoDisponible && v != *antes[i]) std::abort();
    if (!stamping::es_utf8_valido(v)) std::abort();
    switch (origen[i]) {
      case stamping::Procedencia::kNinguna:
        if (v != stamping::kNoDisponible) std::abort();
        break;
      case stamping::Procedencia::kXmp:
        if (bytes.find(v) == std::string_view::npos && !(i == 3 && es_numero_formateado(v)))
          std::abort();
        break;
      case stamping::Procedencia::kExif:
        if (i == 3 || !es_numero_formateado(v)) std::abort();
        break;
    }
  }

  const stamping::FechaRumbo fr = stamping::leer_fecha_rumbo(bytes, true, true);
  if (fr.fecha.has_value() != (fr.fuente_fecha != stamping::FuenteFecha::kNinguna)) std::abort();
  if (fr.rumbo.has_value() != (fr.fuente_rumbo != stamping::FuenteRumbo::kNinguna)) std::abort();
  if (fr.fecha) {
    // Written out and read back, the same moment.
    const std::string escrita = stamping::texto_fecha(fr.fecha).substr(6, 19);
    stamping::FechaCaptura sin_zona = *fr.fecha;
    sin_zona.desfase_min.reset();
    if (stamping::interpretar_fecha(escrita) != sin_zona) std::abort();
  }
  if (fr.rumbo && !stamping::es_decimal(fr.rumbo->grados)) std::abort();
  stamping::OpcionesLeyenda todas;
  todas.fecha = todas.rumbo = true;
  todas.coordenadas = stamping::FormatoCoordenadas::kGms;
  todas.unidades = stamping::UnidadAltitud::kPies;
  const std::string leyenda =
      stamping::componer_texto({foto.datos, fr.fecha, fr.rumbo}, todas, "c");
  if (!stamping::es_utf8_valido(leyenda)) std::abort();
  stamping::interpretar_fecha(bytes.substr(0, 64));
  const int orientacion = stamping::orientacion_exif(stamping::cargas_app1(bytes));
  if (orientacion < 1 || orientacion > 8) std::abort();
  comprobar_copia(bytes, e.ancho, e.alto);
  return 0;
}
