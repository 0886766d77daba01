// The map read back by a real XML parser (Python's xml.dom.minidom), with
// names no file system of Windows holds: POSIX only.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "lote/mapa.h"
#include "lote/prueba_util.h"

namespace lote {
namespace {

using prueba::CarpetaTemporal;

// Parses the map and prints, as JSON, each placemark's folder (null in the
// Document), name, description and coordinates, in the file's order.
constexpr char kLector[] = R"(import json, sys, xml.dom.minidom
def texto(nodo):
    return ''.join(h.data for h in nodo.childNodes if h.nodeType in (h.TEXT_NODE, h.CDATA_SECTION_NODE))
def hijo(nodo, nombre):
    return next(h for h in nodo.childNodes if h.nodeType == h.ELEMENT_NODE and h.tagName == nombre)
doc = xml.dom.minidom.parse(sys.argv[1])
marcas = []
for p in doc.getElementsByTagName('Placemark'):
    padre = p.parentNode
    marcas.append({'carpeta': texto(hijo(padre, 'name')) if padre.tagName == 'Folder' else None,
                   'nombre': texto(hijo(p, 'name')),
                   'descripcion': texto(hijo(p, 'description')),
                   'coordenadas': texto(p.getElementsByTagName('coordinates')[0])})
print(json.dumps(marcas))
)";

TEST(MapaPosixTest, NombresRarosDanUnXmlBienFormado) {
  ASSERT_TRUE(prueba::leer_orden("python3 --version").bien) << "falta python3";
  const struct {
    std::string nombre;   // relative to the source
    std::string visto;    // as the map names it
    std::string carpeta;  // its Folder's name, or "" in the Document
  } casos[] = {
      {"a&b<c>\"d'e.jpg", "a&b<c>\"d'e.jpg", ""},
      {"x]]>y.jpg", "x]]>y.jpg", ""},
      {"Вышка 7.jpg", "Вышка 7.jpg", ""},
      {"北京 航拍.JPG", "北京 航拍.JPG", ""},
      {"ctl\x01\x1f.jpg", "ctl\uFFFD\uFFFD.jpg", ""},
      {"mal\xFF\xC3.jpg", "mal\uFFFD\uFFFD.jpg", ""},
      {"\xEF\xBF\xBE\xED\xA0\x80.jpg", "\uFFFD\uFFFD\uFFFD\uFFFD.jpg", ""},
      {"vuelo #1/DJI 100%.jpg", "vuelo #1/DJI 100%.jpg", "vuelo #1"},
      {"vuelo #1/¿q?&amp;.jpg", "vuelo #1/¿q?&amp;.jpg", "vuelo #1"},
      {"a\\b/c\xFE/d e.jpg", "a\\b/c\uFFFD/d e.jpg", "a\\b/c\uFFFD"},
  };
  Lote lote;
  lote.carpeta_origen = "/tarjeta/<DCIM>&";
  for (const auto& c : casos) lote.archivos.push_back(c.nombre);
  lote.salidas = nombres_de_salida(lote.archivos, std::nullopt);
  std::vector<std::optional<Resultado>> resultados;
  for (std::size_t i = 0; i < lote.archivos.size(); ++i) {
    Resultado r;
    r.hecho = true;
    r.datos.lat = "+" + std::to_string(i) + ".25";
    r.datos.lon = "-" + std::to_string(i) + ".5";
    // The own text may hold anything the caption takes.
    r.leyenda = "LAT: " + r.datos.lat + " | <b>" + lote.archivos[i] + "</b> & ]]> \x02";
    resultados.push_back(r);
  }

  CarpetaTemporal carpeta;
  const std::string mapa = carpeta / "mapa.kml", lector = carpeta / "leer.py";
  stamping::prueba::escribir(mapa, kml_de_lote(lote, resultados));
  stamping::prueba::escribir(lector, kLector);
  ASSERT_TRUE(
      prueba::leer_orden("python3 -c 'import xml.dom.minidom,sys; xml.dom.minidom.parse(sys.argv[1])' '" +
                         mapa + "'")
          .bien);
  const prueba::Lectura leida = prueba::leer_orden("python3 '" + lector + "' '" + mapa + "'");
  ASSERT_TRUE(leida.bien) << stamping::prueba::leer(mapa);
  const nlohmann::json marcas = nlohmann::json::parse(leida.texto);

  // Placemarks of the Document first, then each folder's, in the run's
  // order within each.
  std::vector<std::size_t> orden;
  for (bool en_carpeta : {false, true}) {
    for (std::size_t i = 0; i < std::size(casos); ++i) {
      if (casos[i].carpeta.empty() != en_carpeta) orden.push_back(i);
    }
  }
  ASSERT_EQ(marcas.size(), orden.size()) << leida.texto;
  for (std::size_t k = 0; k < orden.size(); ++k) {
    const std::size_t i = orden[k];
    const nlohmann::json& m = marcas[k];
    SCOPED_TRACE(m.dump());
    EXPECT_EQ(m["nombre"], casos[i].visto);
    EXPECT_EQ(m["carpeta"], casos[i].carpeta.empty() ? nlohmann::json(nullptr)
                                                     : nlohmann::json(casos[i].carpeta));
    EXPECT_EQ(m["coordenadas"],
              "-" + std::to_string(i) + ".5000000," + std::to_string(i) + ".2500000");
    // The link leads to the copy's very bytes; the caption shows as text.
    const std::string descripcion = m["descripcion"];
    EXPECT_EQ(prueba::enlace_de_imagen(descripcion), lote.salidas[i]);
    EXPECT_TRUE(descripcion.starts_with("<p>LAT: +" + std::to_string(i) + ".25 | &lt;b&gt;"));
    EXPECT_NE(descripcion.find("&lt;/b&gt; &amp; ]]&gt; \uFFFD</p>"), std::string::npos);
  }
}

}  // namespace
}  // namespace lote
