#include "lote/lote.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <unordered_set>
#include <utility>

#include "archivos/archivo.h"
#include "archivos/motivos.h"
#include "archivos/plegado.h"
#include "estampado/overlay.h"
#include "leyenda/leyenda.h"
#include "leyenda/texto.h"
#include "lote/huella.h"
#include "metadatos/posicion.h"

namespace lote {

namespace {

constexpr char kCarpetaSalida[] = "overlay";

// The suffix is ASCII, so a tail that folds to it is that suffix in some
// letter case: cutting the tail inside a multi-byte character leaves invalid
// bytes, which fold to nothing ASCII, and no other character folds to a
// letter of ".jpeg" (KELVIN SIGN and long s, the only ones that fold to
// ASCII, give 'k' and 's').
bool termina_en_sin_caso(std::string_view nombre, std::string_view sufijo) {
  return nombre.size() >= sufijo.size() &&
         stamping::plegar_caso(nombre.substr(nombre.size() - sufijo.size())) == sufijo;
}

// Why a folder could not be made or listed, said in Spanish for the causes
// a user can act on; any other cause keeps the system's own words.
std::string motivo_de_carpeta(const std::error_code& causa) {
  if (causa.category() == std::generic_category()) {
    switch (static_cast<std::errc>(causa.value())) {
      case std::errc::no_such_file_or_directory:
        return "no existe";
      case std::errc::not_a_directory:
        return "no es una carpeta (o una de su ruta es un archivo)";
      case std::errc::permission_denied:
      case std::errc::operation_not_permitted:
        return "no hay permiso para usarla";
      case std::errc::read_only_file_system:
        return "está en un disco de solo lectura";
      case std::errc::no_space_on_device:
        return "el disco está lleno";
      case std::errc::file_exists:
        return "ya hay un archivo con ese nombre";
      case std::errc::filename_too_long:
        return "la ruta es demasiado larga";
      default:
        break;
    }
  }
  return causa.message();
}

// How many levels a source folder is looked for above itself: beyond any
// real tree, a bound in case a system's ".." never settles at a root.
constexpr int kMaxNivelesArriba = 4096;

// The path of `carpeta_origen` relative to `carpeta_salida` (parts joined by
// the separator; empty when they are the same folder) when the source lies
// inside the output folder, at any depth; nothing otherwise. The folders are
// compared as the system finds them (stamping::es_misma_carpeta), climbing
// from the source by "..", and the parts' names are read from the listings,
// so no spelling of either path (links, "..", another letter case) hides it.
// Nothing too when a folder in between can't be listed: then its names are
// unknown.
std::optional<std::string> origen_dentro_de_salida(const std::string& carpeta_origen,
                                                   const std::string& carpeta_salida) {
  std::vector<std::string> subida{carpeta_origen};  // the source and its parents
  while (!stamping::es_misma_carpeta(subida.back(), carpeta_salida)) {
    std::string padre = unir_ruta(subida.back(), "..");
    // At the root, ".." is the root itself; an unreachable parent ends it too.
    if (subida.size() > kMaxNivelesArriba || !stamping::es_misma_carpeta(padre, padre) ||
        stamping::es_misma_carpeta(padre, subida.back())) {
      return std::nullopt;
    }
    subida.push_back(std::move(padre));
  }
  std::string relativa;
  for (std::size_t k = subida.size() - 1; k > 0; --k) {
    std::error_code ec;
    const std::vector<stamping::EntradaCarpeta> entradas = stamping::listar_carpeta(subida[k], ec);
    const auto hija = std::find_if(entradas.begin(), entradas.end(), [&](const auto& e) {
      return e.carpeta && stamping::es_misma_carpeta(unir_ruta(subida[k], e.nombre), subida[k - 1]);
    });
    if (hija == entradas.end()) return std::nullopt;
    relativa = relativa.empty() ? hija->nombre : unir_ruta(relativa, hija->nombre);
  }
  return relativa;
}

void anadir_lista(std::string& texto, const std::vector<std::string>& nombres) {
  for (std::size_t i = 0; i < nombres.size() && i < kMaxNombresCierre; ++i) {
    if (i > 0) texto += ", ";
    texto += nombres[i];
  }
  if (nombres.size() > kMaxNombresCierre) texto += ", …";
}

}  // namespace

ErrorCarpeta::ErrorCarpeta(std::string carpeta, const std::error_code& causa)
    : std::runtime_error(carpeta + ": " + motivo_de_carpeta(causa)),
      carpeta_(std::move(carpeta)),
      motivo_(motivo_de_carpeta(causa)) {}

bool es_nombre_jpeg(std::string_view nombre) noexcept {
  return termina_en_sin_caso(nombre, ".jpg") || termina_en_sin_caso(nombre, ".jpeg");
}

std::string unir_ruta(const std::string& carpeta, const std::string& nombre) {
  return stamping::unir_ruta(carpeta, nombre);
}

std::string crear_carpeta_salida(const std::string& ruta_destino) {
  std::string salida = unir_ruta(ruta_destino, kCarpetaSalida);
  if (const std::error_code ec = stamping::crear_carpetas(salida)) {
    throw ErrorCarpeta(std::move(salida), ec);
  }
  stamping::borrar_temporales_viejos(salida);
  return salida;
}

std::vector<std::string> listar_jpeg(const std::string& ruta_origen,
                                     std::vector<std::string>& enlaces_omitidos) {
  std::error_code ec;
  std::vector<std::string> archivos;
  for (stamping::EntradaCarpeta& e : stamping::listar_carpeta(ruta_origen, ec)) {
    if (!es_nombre_jpeg(e.nombre)) continue;
    (e.enlace ? enlaces_omitidos : archivos).push_back(std::move(e.nombre));
  }
  if (ec) throw ErrorCarpeta(ruta_origen, ec);
  return archivos;
}

std::vector<std::string> listar_jpeg(const std::string& ruta_origen) {
  std::vector<std::string> enlaces_omitidos;
  return listar_jpeg(ruta_origen, enlaces_omitidos);
}

ListadoArbol listar_jpeg_arbol(const std::string& ruta_origen, const std::string& carpeta_salida,
                               const std::function<void(const std::string&)>& antes_de_abrir) {
  // Each level is listed once, into memory, as it is entered; its folder is
  // kept open while its entries are walked, so that each sub-folder is
  // opened from it. Below kNivelesAbiertos levels the folders are closed
  // once listed (a deep tree would otherwise run out of descriptors), and a
  // sub-folder there is reached from the deepest folder still open, again
  // one level at a time without following a link.
  constexpr std::size_t kNivelesAbiertos = 32;
  struct Nivel {
    std::string nombre, relativa;
    stamping::CarpetaAbierta carpeta;
    std::vector<stamping::EntradaCarpeta> entradas;
    std::size_t siguiente = 0;
  };
  const auto listar = [](stamping::CarpetaAbierta& carpeta, std::error_code& ec) {
    std::vector<stamping::EntradaCarpeta> entradas = carpeta.listar(ec);
    std::sort(entradas.begin(), entradas.end(),
              [](const auto& a, const auto& b) { return a.nombre < b.nombre; });
    return entradas;
  };
  // The sub-folder `nombre` of the deepest level.
  const auto abrir = [](const std::vector<Nivel>& pila, const std::string& nombre,
                        std::error_code& ec) {
    std::size_t abierto = pila.size() - 1;
    while (!pila[abierto].carpeta.abierta()) --abierto;  // the source's level always is
    if (abierto + 1 == pila.size()) return pila[abierto].carpeta.abrir_subcarpeta(nombre, ec);
    stamping::CarpetaAbierta carpeta = pila[abierto].carpeta.abrir_subcarpeta(pila[abierto + 1].nombre, ec);
    for (std::size_t i = abierto + 2; i < pila.size() && !ec; ++i) {
      carpeta = carpeta.abrir_subcarpeta(pila[i].nombre, ec);
    }
    if (!ec) carpeta = carpeta.abrir_subcarpeta(nombre, ec);
    return carpeta;
  };
  ListadoArbol listado;
  std::error_code ec;
  // An explicit stack: a tree however deep can't exhaust the thread's own.
  std::vector<Nivel> pila;
  {
    stamping::CarpetaAbierta raiz = stamping::CarpetaAbierta::abrir(ruta_origen, ec);
    std::vector<stamping::EntradaCarpeta> entradas;
    if (!ec) entradas = listar(raiz, ec);
    if (ec) throw ErrorCarpeta(ruta_origen, ec);
    pila.push_back({"", "", std::move(raiz), std::move(entradas)});
  }
  while (!pila.empty()) {
    Nivel& nivel = pila.back();
    if (nivel.siguiente == nivel.entradas.size()) {
      pila.pop_back();
      continue;
    }
    const stamping::EntradaCarpeta& e = nivel.entradas[nivel.siguiente++];
    std::string relativa = nivel.relativa.empty() ? e.nombre : unir_ruta(nivel.relativa, e.nombre);
    if (e.enlace) {
      if (e.enlace_a_carpeta || es_nombre_jpeg(e.nombre)) {
        listado.enlaces_omitidos.push_back(std::move(relativa));
      }
      continue;
    }
    if (!e.carpeta) {
      if (es_nombre_jpeg(e.nombre)) listado.archivos.push_back(std::move(relativa));
      continue;
    }
    if (stamping::es_misma_carpeta(unir_ruta(ruta_origen, relativa), carpeta_salida)) continue;
    if (antes_de_abrir) antes_de_abrir(relativa);
    std::string nombre = e.nombre;
    stamping::CarpetaAbierta carpeta = abrir(pila, nombre, ec);
    std::vector<stamping::EntradaCarpeta> entradas;
    if (!ec) entradas = listar(carpeta, ec);
    if (ec == std::errc::too_many_symbolic_link_levels) {
      // A link by now, put there after the listing: left out like the others.
      listado.enlaces_omitidos.push_back(std::move(relativa));
      continue;
    }
    if (ec) {
      listado.carpetas_fallidas.emplace_back(std::move(relativa), ec);
      continue;
    }
    if (pila.size() >= kNivelesAbiertos) carpeta.cerrar();
    pila.push_back({std::move(nombre), std::move(relativa), std::move(carpeta),
                    std::move(entradas)});  // `nivel` and `e` dangle now
  }
  return listado;
}

std::string linea_carpeta_fallida(const ErrorCarpeta& error) {
  return error.carpeta() + ": no se pudo leer la carpeta (" + error.motivo() + ")";
}

std::vector<std::string> nombres_de_salida(const std::vector<std::string>& archivos,
                                           const std::optional<std::string>& origen_en_salida) {
  using stamping::plegar_caso;
  std::unordered_set<std::string> ocupados;
  if (origen_en_salida) {
    for (const std::string& a : archivos) {
      ocupados.insert(plegar_caso(origen_en_salida->empty() ? a : unir_ruta(*origen_en_salida, a)));
    }
  }
  // Whichever photo sorts first keeps the plain name, so the choice depends
  // neither on the listing's order nor on which worker finishes first.
  std::vector<std::size_t> orden(archivos.size());
  for (std::size_t i = 0; i < orden.size(); ++i) orden[i] = i;
  std::stable_sort(orden.begin(), orden.end(),
                   [&](std::size_t a, std::size_t b) { return archivos[a] < archivos[b]; });
  std::vector<std::string> salidas(archivos.size());
  for (const std::size_t i : orden) {
    std::string salida = stamping::nombre_salida(archivos[i]);
    const std::string tallo = salida.substr(0, salida.size() - 4);  // less ".jpg"
    for (int n = 2; ocupados.contains(plegar_caso(salida)); ++n) {
      salida = tallo + " (" + std::to_string(n) + ").jpg";
    }
    ocupados.insert(plegar_caso(salida));
    salidas[i] = std::move(salida);
  }
  return salidas;
}

std::vector<std::string> nombres_de_salida(const std::string& carpeta_origen,
                                           const std::vector<std::string>& archivos,
                                           const std::string& carpeta_salida) {
  return nombres_de_salida(archivos, origen_dentro_de_salida(carpeta_origen, carpeta_salida));
}

std::string nota_de_salida(const std::string& nombre, const std::string& archivo_salida) {
  if (archivo_salida == stamping::nombre_salida(nombre)) return {};
  return nombre + ": guardada como " + archivo_salida;
}

void poner_valores(stamping::MetadatosFoto metadatos, stamping::FechaRumbo fecha_rumbo,
                   const stamping::OpcionesLeyenda& leyenda, std::string_view copyright,
                   Resultado& resultado) {
  resultado.datos = std::move(metadatos.datos);
  resultado.procedencia = metadatos.procedencia;
  resultado.fecha_rumbo = std::move(fecha_rumbo);
  resultado.leyenda = stamping::componer_texto(
      {resultado.datos, resultado.fecha_rumbo.fecha, resultado.fecha_rumbo.rumbo}, leyenda,
      copyright);
}

void leer_leyenda(const stamping::ArchivoOrigen& foto, const stamping::OpcionesLeyenda& leyenda,
                  std::string_view copyright, Resultado& resultado) {
  poner_valores(stamping::leer_metadatos_foto(foto),
                stamping::leer_fecha_rumbo_foto(foto, leyenda.fecha, leyenda.rumbo), leyenda,
                copyright, resultado);
}

Resultado estampar_foto(const std::string& carpeta_origen, const std::string& nombre,
                        std::string_view copyright, const std::string& carpeta_salida,
                        stamping::CatalogoFuentes& fuentes, const std::string& archivo_salida,
                        const stamping::EsperaMemoria& espera,
                        const stamping::OpcionesLeyenda& leyenda,
                        const stamping::OpcionesCopia& copia) {
  Resultado resultado;
  try {
    const stamping::ArchivoOrigen foto(carpeta_origen, nombre);
    // Who the photo is, taken before its values: one changed while it is
    // stamped keeps the name of what it was, and its copy is made again.
    const std::optional<IdentidadOrigen> identidad = identidad_origen(foto);
    leer_leyenda(foto, leyenda, copyright, resultado);
    const std::string& texto = resultado.leyenda;
    std::string salida = unir_ruta(carpeta_salida, archivo_salida);
    const auto [carpeta, nombre_archivo] = stamping::separar_ruta(salida);
    if (carpeta != carpeta_salida) {
      if (const std::error_code ec = stamping::crear_carpetas(carpeta)) {
        throw stamping::ErrorOverlay(foto.ruta(), stamping::causa_de_errno(ec.value()),
                                     stamping::con_causa("no se pudo crear la carpeta", ec.value()));
      }
    }
    stamping::OpcionesCopia con_huella = copia;
    // A photo that could not be named carries none: its copy is never
    // taken for done.
    con_huella.comentario =
        identidad ? huella_foto(huella_copia(leyenda, copia), *identidad,
                                {{resultado.datos, resultado.procedencia}, resultado.fecha_rumbo})
                  : std::string();
    stamping::InformeCopia informe = stamping::generar_overlay_como(
        foto, texto, carpeta, nombre_archivo, fuentes, espera, con_huella);
    resultado.metadatos_omitidos = std::move(informe.metadatos_omitidos);
    resultado.calidad_no_conservada = std::move(informe.calidad_no_conservada);
    resultado.perfil_omitido = std::move(informe.perfil_omitido);
    resultado.jpeg_reducido = std::move(informe.reducida.jpeg);
    resultado.salida = std::move(salida);
    resultado.hecho = true;
  } catch (const stamping::EsperaAbandonada&) {
    throw;  // not begun, which only the batch can say
  } catch (const stamping::ErrorOverlay& e) {
    resultado.motivo = e.motivo();
  } catch (const std::exception& e) {
    resultado.motivo = stamping::motivo_legible(stamping::Causa::kOtra, e.what());
  } catch (...) {
    resultado.motivo = std::string(stamping::frase(stamping::Causa::kOtra));
  }
  return resultado;
}

std::string texto_cierre(std::size_t total, const std::vector<std::string>& fallidas) {
  return texto_cierre(total - fallidas.size(), total, fallidas);
}

std::string texto_cierre(std::size_t hechas, std::size_t total,
                         const std::vector<std::string>& fallidas,
                         const std::vector<std::string>& carpetas_fallidas,
                         const std::vector<std::string>& enlaces_omitidos) {
  std::string texto = "Se han procesado ";
  if (hechas != total) texto += std::to_string(hechas) + " de ";
  texto += std::to_string(total) + " imágenes.";
  if (!fallidas.empty()) {
    texto += "\nNo se pudieron procesar: ";
    anadir_lista(texto, fallidas);
  }
  if (!carpetas_fallidas.empty()) {
    texto += "\nNo se pudieron leer las carpetas: ";
    anadir_lista(texto, carpetas_fallidas);
  }
  if (!enlaces_omitidos.empty()) {
    texto += "\nSe omitieron los enlaces: ";
    anadir_lista(texto, enlaces_omitidos);
  }
  return texto;
}

}  // namespace lote
