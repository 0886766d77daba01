// Speed of the stamper against the floor that any design pays: decoding
// every row to RGB and encoding it again at quality 95 into a synced file.
//
//   build/bench/overlay_bench
//
// Runs on a generated 5472 x 3648 photo (4:2:0, quality 92) and on every
// sample photo found beside the checkout.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "archivos/archivo.h"
#include "archivos/archivo.h"
#include "estampado/jpeg_io.h"
#include "estampado/jpeg_io.h"
#include "estampado/overlay.h"
#include "estampado/overlay.h"
#include "leyenda/leyenda.h"
#include "leyenda/opciones_leyenda.h"
#include "lote/lote.h"
#include "lote/paralelo.h"
#include "lote/vista_previa.h"
#include "metadatos/fecha_rumbo.h"
#include "metadatos/metadatos_dji.h"
#include "metadatos/posicion.h"
#include "pruebas/exif_prueba.h"
#include "pruebas/prueba_util.h"

namespace {

using namespace stamping;
namespace fs = std::filesystem;

const prueba::CarpetaTemporal& carpeta() {
  static prueba::CarpetaTemporal c;
  return c;
}

// The benchmarks run on one thread: one catalogue serves them all.
CatalogoFuentes& fuentes() {
  static const auto catalogo = CatalogoFuentes::nuevo_del_sistema();
  return *catalogo;
}

const std::string& foto_generada() {
  static const std::string ruta = [] {
    const std::string r = carpeta() / "generada_5472x3648.jpg";
    prueba::escribir(r, prueba::codificar_jpeg(prueba::imagen_de_prueba(5472, 3648)));
    return r;
  }();
  return ruta;
}

void piso(const std::string& ruta, const std::string& destino) {
  ArchivoLeido entrada(abrir_para_leer(ruta));
  DecodificadorJpeg dec(entrada.get());
  FILE* salida = std::fopen(destino.c_str(), "wb");
  {
    CodificadorJpeg enc(salida, dec.ancho(), dec.alto(), kCalidadJpeg);
    std::vector<uint8_t> lote(static_cast<size_t>(dec.ancho()) * 3 * 16);
    uint8_t* filas[16];
    for (int i = 0; i < 16; ++i) filas[i] = lote.data() + static_cast<size_t>(dec.ancho()) * 3 * i;
    while (dec.fila_actual() < dec.alto()) enc.escribir(filas, dec.leer(filas, 16));
    dec.terminar();
    enc.terminar();
  }
  std::fflush(salida);
  ::fsync(::fileno(salida));
  std::fclose(salida);
}

void BM_piso_jpeg_en(benchmark::State& state, std::string ruta) {
  const std::string destino = carpeta() / "piso.jpg";
  for (auto _ : state) piso(ruta, destino);
}

void BM_generar_overlay_en(benchmark::State& state, std::string ruta) {
  const std::string texto = componer_texto(obtener_metadatos_dji(ruta), "© Peltaron");
  for (auto _ : state) generar_overlay(ruta, "foto.jpg", texto, carpeta().ruta(), fuentes());
}

// One photo through the batch's own step, as the window and the command line
// stamp it: its metadata read, then the stamper. A batch run at one thread
// should cost this per photo and little more. The caption as `leyenda`
// asks: BM_estampar_foto_todas shows every piece (date and heading read
// too, coordinates and altitudes converted), against the usual one.
void BM_estampar_foto_con(benchmark::State& state, std::string ruta,
                          const OpcionesLeyenda& leyenda) {
  const fs::path origen(ruta);
  const std::string salida = carpeta().ruta();
  const std::string nombre = origen.filename().string();
  const std::string archivo_salida = lote::nombres_de_salida({nombre}, std::nullopt).front();
  for (auto _ : state) {
    const lote::Resultado r = lote::estampar_foto(origen.parent_path().string(), nombre,
                                                  lote::kCopyright, salida, fuentes(),
                                                  archivo_salida, {}, leyenda);
    if (!r.hecho) state.SkipWithError(r.motivo.c_str());
  }
}
void BM_estampar_foto_en(benchmark::State& state, std::string ruta) {
  BM_estampar_foto_con(state, std::move(ruta), {});
}
void BM_estampar_foto_todas_en(benchmark::State& state, std::string ruta) {
  OpcionesLeyenda todas;
  todas.fecha = todas.rumbo = todas.texto_propio = true;
  todas.texto = "Proyecto Torre 7 · Cliente Norte";
  todas.coordenadas = FormatoCoordenadas::kGms;
  todas.unidades = UnidadAltitud::kPies;
  BM_estampar_foto_con(state, std::move(ruta), todas);
}

void BM_piso_jpeg(benchmark::State& state) { BM_piso_jpeg_en(state, foto_generada()); }
void BM_generar_overlay(benchmark::State& state) {
  BM_generar_overlay_en(state, foto_generada());
}
BENCHMARK(BM_piso_jpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_generar_overlay)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_estampar_foto_en, generada, foto_generada())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_estampar_foto_todas_en, generada, foto_generada())
    ->Unit(benchmark::kMillisecond);

// The caption dialog's preview of a 20 MP photo for its 400 x 280 box:
// the first (the metadata read, the reduced decode and the stamp), and
// each one after a change of caption (the photo's decode kept). Baseline
// and progressive (whose reduced decode still reads every scan). A change
// should show well within 300 ms.
const std::string& foto_progresiva() {
  static const std::string ruta = [] {
    const std::string r = carpeta() / "progresiva_5472x3648.jpg";
    prueba::OpcionesJpeg o;
    o.progresivo = true;
    prueba::escribir(r, prueba::codificar_jpeg(prueba::imagen_de_prueba(5472, 3648), o));
    return r;
  }();
  return ruta;
}
void BM_vista_previa_en(benchmark::State& state, const std::string& ruta, bool primera) {
  const fs::path foto(ruta);
  OpcionesLeyenda todas;
  todas.fecha = todas.rumbo = true;
  lote::FotoReducida reducida;
  for (auto _ : state) {
    if (primera) reducida = {};
    todas.credito = !todas.credito;
    const lote::VistaPrevia v = lote::vista_previa_de_foto(
        foto.parent_path().string(), foto.filename().string(), todas, lote::kCopyright,
        fuentes(), 400, 280, reducida);
    if (v.imagen.pixeles.empty()) state.SkipWithError(v.problema.c_str());
  }
}
BENCHMARK_CAPTURE(BM_vista_previa_en, primera_20mp, foto_generada(), true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_vista_previa_en, cambio_20mp, foto_generada(), false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_vista_previa_en, primera_20mp_progresiva, foto_progresiva(), true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_vista_previa_en, cambio_20mp_progresiva, foto_progresiva(), false)
    ->Unit(benchmark::kMillisecond);

// A copy that keeps its photo's coded data above the band (its
// coefficients read and written whole, the band's rows coded again), side
// by side with the ordinary copy of the same photo: it may cost at most
// 1.5 times as much.
void BM_calidad_original_en(benchmark::State& state, const std::string& ruta, bool conservar) {
  const std::string texto = componer_texto(obtener_metadatos_dji(ruta), "© Peltaron");
  OpcionesCopia copia;
  copia.calidad_original = conservar;
  for (auto _ : state) {
    generar_overlay_como(ruta, texto, carpeta().ruta(), "foto_overlay.jpg", fuentes(), {}, copia);
  }
  state.counters["bytes_copia"] =
      static_cast<double>(fs::file_size(carpeta() / "foto_overlay.jpg"));
  state.counters["bytes_foto"] = static_cast<double>(fs::file_size(ruta));
}
BENCHMARK_CAPTURE(BM_calidad_original_en, ordinaria_20mp, foto_generada(), false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_calidad_original_en, conservada_20mp, foto_generada(), true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_calidad_original_en, ordinaria_20mp_progresiva, foto_progresiva(), false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_calidad_original_en, conservada_20mp_progresiva, foto_progresiva(), true)
    ->Unit(benchmark::kMillisecond);

// The same photo stored on its side (EXIF orientation 6, as a camera held
// upright writes it): what turning it upright adds to the stamp.
void BM_generar_overlay_girada(benchmark::State& state) {
  static const std::string ruta = [] {
    const std::string r = carpeta() / "girada_5472x3648.jpg";
    prueba::OpcionesJpeg op;
    op.app1 = prueba::Exif().orientacion(6).app1();
    prueba::escribir(r, prueba::codificar_jpeg(prueba::imagen_de_prueba(5472, 3648), op));
    return r;
  }();
  BM_generar_overlay_en(state, ruta);
}
BENCHMARK(BM_generar_overlay_girada)->Unit(benchmark::kMillisecond);

// The caption's share: shaping and rasterising one typical line.
void BM_leyenda(benchmark::State& state) {
  const int tamano = static_cast<int>(state.range(0));
  const std::string texto = componer_texto(
      {"+23.0639912", "+113.3348573", "+133.23", "+120.07"}, "© Peltaron");
  for (auto _ : state) {
    const LineaTexto linea = fuentes().componer(texto, tamano);
    benchmark::DoNotOptimize(linea.rasterizar(0, 0, 5472, 3648));
  }
}
BENCHMARK(BM_leyenda)->Arg(10)->Arg(72)->Unit(benchmark::kMicrosecond);

// A 10 MB file with none of the attributes: every search runs to the end.
void BM_obtener_metadatos_10mb(benchmark::State& state) {
  const std::string ruta = carpeta() / "sin_xmp.jpg";
  std::string bytes(10 * 1000 * 1000, '\0');
  uint32_t s = 1;
  for (char& b : bytes) b = static_cast<char>((s = s * 1664525u + 1013904223u) >> 24);
  prueba::escribir(ruta, bytes);
  for (auto _ : state) benchmark::DoNotOptimize(obtener_metadatos_dji(ruta));
}
BENCHMARK(BM_obtener_metadatos_10mb)->Unit(benchmark::kMillisecond);

// A memory card of 500 flight folders of 20 photos each, walked as a run
// with sub-folders does before its first photo.
void BM_listar_arbol_10000(benchmark::State& state) {
  const std::string raiz = carpeta() / "tarjeta";
  if (!fs::exists(raiz)) {
    for (int v = 0; v < 500; ++v) {
      const std::string vuelo = raiz + "/DJI_" + std::to_string(100000 + v);
      fs::create_directories(vuelo);
      for (int f = 0; f < 20; ++f) {
        prueba::escribir(vuelo + "/DJI_" + std::to_string(1000 + f) + ".JPG", "");
      }
    }
  }
  const std::string salida = carpeta() / "salida_tarjeta";
  fs::create_directories(salida);
  for (auto _ : state) {
    const lote::ListadoArbol listado = lote::listar_jpeg_arbol(raiz, salida);
    if (listado.archivos.size() != 10000) state.SkipWithError("not 10,000 photos");
  }
}
BENCHMARK(BM_listar_arbol_10000)->Unit(benchmark::kMillisecond);

// A run picking up where another ended: 2,000 photos whose copies are all
// already made, run again with omitir_hechas on both cores, set-up
// included (the output folder, the listing, the names). Each copy is
// checked for real (its time, fingerprint, end marker and header) and its
// photo's values read for the report; none is stamped. Well under 5 s.
void BM_omitir_hechas_2000(benchmark::State& state) {
  const std::string origen = carpeta() / "hechas";
  const std::string destino = carpeta() / "hechas_destino";
  if (!fs::exists(origen)) {
    fs::create_directories(origen);
    prueba::OpcionesJpeg o;
    o.app1 = std::string("Exif\0\0", 6) + prueba::exif_completo(false).tiff();
    const std::string foto = prueba::codificar_jpeg(prueba::imagen_de_prueba(160, 120), o);
    const auto antes = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (int i = 0; i < 2000; ++i) {
      const std::string ruta = origen + "/DJI_" + std::to_string(10000 + i) + ".JPG";
      prueba::escribir(ruta, foto);
      fs::last_write_time(ruta, antes);
    }
    const lote::Lote primera = lote::preparar_lote(origen, destino, false);
    for (const auto& r : lote::estampar_en_paralelo(primera, 2, {})) {
      if (!r || !r->hecho) state.SkipWithError("the first run failed");
    }
  }
  for (auto _ : state) {
    lote::Lote l = lote::preparar_lote(origen, destino, false);
    l.omitir_hechas = true;
    for (const auto& r : lote::estampar_en_paralelo(l, 2, {})) {
      if (!r || !r->ya_hecha) state.SkipWithError("a copy was stamped again");
    }
  }
}
BENCHMARK(BM_omitir_hechas_2000)->Unit(benchmark::kMillisecond)->Iterations(5);

// The step after the reader that fills what it left "N/A" from other XMP
// forms and EXIF GPS, on bytes already in memory: its own cost per photo.
void BM_completar_metadatos_en(benchmark::State& state, std::string ruta) {
  const std::string bytes = prueba::leer(ruta);
  const MetadatosDji leidos = extraer_metadatos_dji(bytes);
  for (auto _ : state) benchmark::DoNotOptimize(completar_metadatos(leidos, bytes));
}
void BM_completar_metadatos(benchmark::State& state) {
  BM_completar_metadatos_en(state, foto_generada());
}
BENCHMARK(BM_completar_metadatos)->Unit(benchmark::kMicrosecond);

// What a caption with the date and heading adds per photo: its metadata
// segments read again and both looked for.
void BM_leer_fecha_rumbo_en(benchmark::State& state, std::string ruta) {
  for (auto _ : state) benchmark::DoNotOptimize(leer_fecha_rumbo_foto(ruta, true, true));
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path muestras = OVERLAY_SAMPLES_DIR;
  if (fs::is_directory(muestras)) {
    std::vector<fs::path> fotos;
    for (const auto& e : fs::directory_iterator(muestras)) {
      if (e.path().extension() == ".jpg") fotos.push_back(e.path());
    }
    std::sort(fotos.begin(), fotos.end());
    for (const auto& f : fotos) {
      const std::string nombre = f.stem().string();
      benchmark::RegisterBenchmark(("BM_piso_jpeg/" + nombre).c_str(),
                                   BM_piso_jpeg_en, f.string())
          ->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(("BM_generar_overlay/" + nombre).c_str(),
                                   BM_generar_overlay_en, f.string())
          ->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(("BM_estampar_foto/" + nombre).c_str(),
                                   BM_estampar_foto_en, f.string())
          ->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(("BM_estampar_foto_todas/" + nombre).c_str(),
                                   BM_estampar_foto_todas_en, f.string())
          ->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(("BM_leer_fecha_rumbo/" + nombre).c_str(),
                                   BM_leer_fecha_rumbo_en, f.string())
          ->Unit(benchmark::kMicrosecond);
      benchmark::RegisterBenchmark(("BM_completar_metadatos/" + nombre).c_str(),
                                   BM_completar_metadatos_en, f.string())
          ->Unit(benchmark::kMicrosecond);
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
