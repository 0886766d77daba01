// The batch over what Windows users have: folders and photos named in any
// script, and an output that another program holds open.
//
// The test program has no UTF-8 manifest, so its code page is the ANSI one;
// a name that went through it would come back with "?" in it, or not at all.
#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lote/lote.h"
#include "lote/prueba_util.h"
#include "archivos/motivos.h"
#include "metadatos/metadatos_dji.h"
#include "pruebas/prueba_windows.h"

namespace lote {
namespace {

using namespace prueba;  // fixtures: folders and photos made on the fly

// "Vuelos ñandú", "北京", "🚁" and a composed "é" in folder and file names.
const std::string kCarpetaOrigen = "Vuelos \xC3\xB1" "and\xC3\xBA \xE5\x8C\x97\xE4\xBA\xAC";
const std::string kCarpetaDestino = "Destino \xF0\x9F\x9A\x81 caf\xC3\xA9";
const std::string kNombres[] = {
    "foto_\xC3\xB1" "o\xC3\xB1" "o.jpg",          // foto_ñoño.jpg
    "\xE5\x86\x99\xE7\x9C\x9F.JPG",                // 写真.JPG
    "\xF0\x9F\x9A\x81" "dron.jpeg",                // 🚁dron.jpeg
    "Pe\xC3\xB1" "a \xC3\x81guila d\xC3\xAD" "a.jpg",  // Peña Águila día.jpg
};

std::string salida_de(const std::string& nombre) {
  return nombre.substr(0, nombre.rfind('.')) + "_overlay.jpg";
}

TEST(LoteWindows, NombresYCarpetasEnCualquierEscritura) {
  CarpetaTemporal tmp;
  const std::string origen = tmp / kCarpetaOrigen;
  stamping::prueba::crear_carpeta(origen);
  // One photo carries flight data, to show the reader opens such names too.
  stamping::prueba::OpcionesJpeg con_xmp;
  con_xmp.app1 = std::string("http://ns.adobe.com/xap/1.0/\0", 29) +
                 "<rdf:Description drone-dji:GpsLatitude=\"+40.4168\" "
                 "drone-dji:GpsLongitude=\"-3.7038\" drone-dji:AbsoluteAltitude=\"+667.1\" "
                 "drone-dji:RelativeAltitude=\"+50.0\"/>";
  for (const std::string& nombre : kNombres) escribir_foto(unir_ruta(origen, nombre));
  escribir(unir_ruta(origen, kNombres[0]),
           stamping::prueba::codificar_jpeg(stamping::prueba::imagen_de_prueba(64, 64), con_xmp));
  EXPECT_EQ(stamping::obtener_metadatos_dji(unir_ruta(origen, kNombres[0])).lat, "+40.4168");

  const std::string salida = crear_carpeta_salida(tmp / kCarpetaDestino);
  EXPECT_EQ(nombres_en(tmp.ruta()), (std::vector<std::string>{kCarpetaDestino, kCarpetaOrigen}));
  std::vector<std::string> archivos = listar_jpeg(origen);
  std::sort(archivos.begin(), archivos.end());
  std::vector<std::string> esperados(std::begin(kNombres), std::end(kNombres));
  std::sort(esperados.begin(), esperados.end());
  ASSERT_EQ(archivos, esperados);

  const std::vector<std::string> elegidas = nombres_de_salida(origen, archivos, salida);
  std::vector<std::string> salidas;
  for (std::size_t i = 0; i < archivos.size(); ++i) {
    const Resultado r = estampar_foto(origen, archivos[i], "\xC2\xA9 Peltaron", salida,
                                      fuentes_de_prueba(), elegidas[i]);
    EXPECT_TRUE(r.hecho) << archivos[i] << ": " << r.motivo;
    salidas.push_back(salida_de(archivos[i]));
  }
  std::sort(salidas.begin(), salidas.end());
  EXPECT_EQ(nombres_en(salida), salidas);
}

// Another program holds one output open without sharing: that photo fails
// with a reason saying so, its earlier output stays, and the rest go on.
TEST(LoteWindows, UnaSalidaRetenidaFallaSoloEsaFoto) {
  CarpetaTemporal origen, destino;
  for (const char* nombre : {"a.jpg", "b.jpg", "c.jpg"}) escribir_foto(origen / nombre);
  const std::string salida = crear_carpeta_salida(destino.ruta());
  escribir(unir_ruta(salida, "b_overlay.jpg"), "anterior");
  const auto retenida = stamping::prueba::Abierto::sin_compartir(unir_ruta(salida, "b_overlay.jpg"));
  ASSERT_TRUE(retenida.abierto());

  std::vector<std::string> fallidas;
  const std::vector<std::string> archivos = listar_jpeg(origen.ruta());
  const std::vector<std::string> salidas = nombres_de_salida(origen.ruta(), archivos, salida);
  for (std::size_t i = 0; i < archivos.size(); ++i) {
    const Resultado r =
        estampar_foto(origen.ruta(), archivos[i], "c", salida, fuentes_de_prueba(), salidas[i]);
    if (r.hecho) continue;
    fallidas.push_back(archivos[i]);
    EXPECT_EQ(r.motivo, stamping::frase(stamping::Causa::kEnUso));
  }
  EXPECT_EQ(fallidas, std::vector<std::string>{"b.jpg"});
  EXPECT_EQ(nombres_en(salida), (std::vector<std::string>{"a_overlay.jpg", "b_overlay.jpg",
                                                          "c_overlay.jpg"}));
}

// Links and junctions, to a photo or a folder outside, are never followed
// but named; and a folder swapped for a link after its parent was listed is
// caught by the handle's own attributes and not entered either.
TEST(LoteWindows, NingunEnlaceSeSigueNiAunCambiadoTrasListar) {
  CarpetaTemporal fuera, raiz;
  escribir_foto(fuera / "ajena.jpg");
  stamping::prueba::crear_carpeta(raiz / "dentro");
  stamping::prueba::crear_carpeta(raiz / "vuelo");
  escribir_foto(unir_ruta(raiz / "dentro", "propia.jpg"));
  escribir_foto(unir_ruta(raiz / "vuelo", "propia.jpg"));
  if (!stamping::prueba::crear_enlace(fuera / "ajena.jpg", raiz / "a_foto.jpg") ||
      !stamping::prueba::crear_enlace_carpeta(fuera.ruta(), raiz / "a_carpeta")) {
    GTEST_SKIP() << "this system does not let the test make links it then shows as links "
                    "(Windows without the privilege or developer mode, or Wine)";
  }
  const ListadoArbol listado =
      listar_jpeg_arbol(raiz.ruta(), raiz / "overlay", [&](const std::string& relativa) {
        if (relativa != "vuelo") return;
        std::filesystem::rename(stamping::prueba::ruta_fs(raiz / "vuelo"),
                                stamping::prueba::ruta_fs(raiz / "apartada"));
        ASSERT_TRUE(stamping::prueba::crear_enlace_carpeta(fuera.ruta(), raiz / "vuelo"));
      });
  EXPECT_EQ(listado.archivos, std::vector<std::string>{unir_ruta("dentro", "propia.jpg")});
  EXPECT_EQ(listado.enlaces_omitidos,
            (std::vector<std::string>{"a_carpeta", "a_foto.jpg", "vuelo"}));
  std::vector<std::string> enlaces;
  EXPECT_EQ(listar_jpeg(raiz.ruta(), enlaces), std::vector<std::string>{});
  EXPECT_EQ(enlaces, std::vector<std::string>{"a_foto.jpg"});
}

// After the walk, a sub-folder swapped for a junction to a folder outside
// that holds a photo of the same name with values of its own: the photo
// fails with the link's reason, and neither its values nor a copy of it
// come from outside.
TEST(LoteWindows, UnaCarpetaCambiadaPorUnaUnionTrasElRecorridoNoSeLee) {
  CarpetaTemporal fuera, raiz, destino;
  stamping::prueba::crear_carpeta(raiz / "vuelo");
  escribir_foto(unir_ruta(raiz / "vuelo", "a.jpg"));
  escribir(fuera / "a.jpg", foto_con_xmp(64, 48, "+11.1111111", "+22.2222222"));
  const Lote lote = preparar_lote(raiz.ruta(), destino.ruta(), true);
  ASSERT_EQ(lote.archivos, std::vector<std::string>{unir_ruta("vuelo", "a.jpg")});
  std::filesystem::rename(stamping::prueba::ruta_fs(raiz / "vuelo"),
                          stamping::prueba::ruta_fs(raiz / "apartada"));
  if (!stamping::prueba::crear_union(fuera.ruta(), raiz / "vuelo")) {
    GTEST_SKIP() << "this system does not make junctions (Wine)";
  }
  const std::vector<std::optional<Resultado>> resultados = estampar_en_paralelo(lote, 1, {});
  stamping::prueba::borrar_enlace_carpeta(raiz / "vuelo");
  ASSERT_EQ(resultados.size(), 1u);
  EXPECT_FALSE(resultados[0]->hecho);
  EXPECT_EQ(resultados[0]->motivo, stamping::frase(stamping::Causa::kEnlace));
  EXPECT_EQ(resultados[0]->datos, stamping::MetadatosDji{});
  EXPECT_FALSE(stamping::prueba::es_archivo(unir_ruta(lote.carpeta_salida, lote.salidas[0])));
}

}  // namespace
}  // namespace lote
