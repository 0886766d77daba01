// Where a batch's time goes, layer by layer, on COPIAS copies of one photo:
//
//   codec         decoding to RGB and encoding again at quality 95, both in
//                 memory: libjpeg-turbo alone
//   estampado     the whole stamp in memory (estampar_en_memoria): the codec
//                 plus memory allowance, caption and band
//   lectura       the source read through the file layer as a batch reads
//                 it: the metadata reader, then libjpeg's 4 KiB reads
//   escritura     an output of the stamped size written through SalidaAtomica
//                 in libjpeg's 4 KiB writes and dropped unconfirmed: created,
//                 written, closed and removed, never synced
//   confirmada    the same confirmed: flushed to disk, closed and renamed
//   lote -j N     the whole batch through lote at N threads (set-up, fonts,
//                 metadata, stamp, files), per photo of wall time
//
// Plain timing, no benchmark library, so that the same program runs on Linux
// and, cross-built, under Wine, and the two can be set side by side (see
// windows_vs_linux.sh). Each repetition times every layer over all the
// copies; a line gives the median and range over the repetitions of the
// milliseconds per photo: "<capa>\t<mediana>\t<mínimo>\t<máximo>".
//
//   capas [FOTO] [COPIAS] [REPETICIONES]
//
// The copies live in a scratch folder under the system's temporary folder.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "archivos/archivo.h"
#include "estampado/jpeg_io.h"
#include "estampado/overlay.h"
#include "leyenda/leyenda.h"
#include "leyenda/texto.h"
#include "lote/lote.h"
#include "lote/paralelo.h"
#include "metadatos/posicion.h"
#include "pruebas/prueba_util.h"

namespace {

using namespace stamping;

// libjpeg's own buffer sizes for stdio sources and destinations.
constexpr size_t kBloqueLibjpeg = 4096;
constexpr int kFilas = 16;

double milisegundos_desde(std::chrono::steady_clock::time_point inicio) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - inicio)
      .count();
}

// `salida` and `lote` (room for kFilas rows) are kept from photo to photo,
// so that only libjpeg's own work is timed.
void codec(const std::string& jpeg, std::string& salida, std::vector<uint8_t>& lote) {
  DecodificadorJpeg dec(jpeg);
  salida.clear();
  CodificadorJpeg enc(salida, dec.ancho(), dec.alto(), kCalidadJpeg);
  const size_t bytes_fila = static_cast<size_t>(dec.ancho()) * 3;
  lote.resize(bytes_fila * kFilas);
  uint8_t* filas[kFilas];
  for (int i = 0; i < kFilas; ++i) filas[i] = lote.data() + bytes_fila * i;
  while (dec.fila_actual() < dec.alto()) enc.escribir(filas, dec.leer(filas, kFilas));
  dec.terminar();
  enc.terminar();
}

void leer_como_un_lote(const std::string& ruta) {
  const MetadatosFoto metadatos = leer_metadatos_foto(ruta);
  if (metadatos.datos.alt_msl == stamping::kNoDisponible) std::fprintf(stderr, "sin metadatos: %s\n", ruta.c_str());
  ArchivoLeido f(abrir_para_leer(ruta));
  char bloque[kBloqueLibjpeg];
  while (leer_hasta(f.get(), bloque, sizeof bloque) == sizeof bloque) {
  }
}

void escribir_salida(const std::string& carpeta, const std::string& nombre,
                     const std::string& bytes, bool confirmar) {
  SalidaAtomica salida(carpeta, nombre);
  for (size_t i = 0; i < bytes.size(); i += kBloqueLibjpeg) {
    const size_t n = std::min(kBloqueLibjpeg, bytes.size() - i);
    if (std::fwrite(bytes.data() + i, 1, n, salida.archivo()) != n) {
      throw ErrorFoto(Causa::kOtra, "no se pudo escribir");
    }
  }
  if (confirmar) salida.confirmar();
}

struct Capa {
  std::string nombre;
  std::function<void(const prueba::CarpetaTemporal& salida)> medir_todas;
  std::vector<double> ms_por_foto;
};

}  // namespace

int main(int argc, char** argv) {
  const std::string foto =
      argc > 1 ? argv[1] : std::string(OVERLAY_SAMPLES_DIR) + "/dji_fc300s_phantom3std_4000x2250.jpg";
  const int copias = argc > 2 ? std::atoi(argv[2]) : 20;
  const int repeticiones = argc > 3 ? std::atoi(argv[3]) : 5;
  if (copias < 1 || repeticiones < 1) {
    std::fprintf(stderr, "uso: capas [FOTO] [COPIAS] [REPETICIONES]\n");
    return 2;
  }
  try {
    const std::string jpeg = prueba::leer(foto);
    prueba::CarpetaTemporal origen;
    std::vector<std::string> rutas;
    for (int i = 0; i < copias; ++i) {
      char nombre[32];
      std::snprintf(nombre, sizeof nombre, "foto_%03d.jpg", i);
      rutas.push_back(origen / nombre);
      prueba::escribir(rutas.back(), jpeg);
    }
    const auto fuentes = CatalogoFuentes::nuevo_del_sistema();
    const std::string texto = componer_texto(leer_metadatos_foto(rutas[0]).datos, lote::kCopyright);
    std::string estampada;
    estampar_en_memoria(jpeg, texto, *fuentes, estampada);
    std::string en_memoria;
    std::vector<uint8_t> filas;

    const auto por_copia = [&](auto&& paso) {
      return [&, paso](const prueba::CarpetaTemporal& salida) {
        for (int i = 0; i < copias; ++i) paso(i, salida);
      };
    };
    const auto lote_a = [&](unsigned hilos) {
      return [&, hilos](const prueba::CarpetaTemporal& salida) {
        const lote::Lote l = lote::preparar_lote(origen.ruta(), salida.ruta(), false);
        for (const auto& r : lote::estampar_en_paralelo(l, hilos, {})) {
          if (!r || !r->hecho) throw ErrorFoto(Causa::kOtra, "una foto del lote falló");
        }
      };
    };
    std::vector<Capa> capas = {
        {"codec", por_copia([&](int, const auto&) { codec(jpeg, en_memoria, filas); }), {}},
        {"estampado", por_copia([&](int, const auto&) {
           estampar_en_memoria(jpeg, texto, *fuentes, en_memoria);
         }),
         {}},
        {"lectura", por_copia([&](int i, const auto&) { leer_como_un_lote(rutas[i]); }), {}},
        {"escritura", por_copia([&](int i, const auto& s) {
           escribir_salida(s.ruta(), nombre_salida("foto_" + std::to_string(i)), estampada, false);
         }),
         {}},
        {"confirmada", por_copia([&](int i, const auto& s) {
           escribir_salida(s.ruta(), nombre_salida("foto_" + std::to_string(i)), estampada, true);
         }),
         {}},
        {"lote -j 1", lote_a(1), {}},
        {"lote -j 2", lote_a(2), {}},
    };
    for (int r = 0; r < repeticiones; ++r) {
      for (Capa& capa : capas) {
        prueba::CarpetaTemporal salida;  // removed, with what it holds, untimed
        const auto inicio = std::chrono::steady_clock::now();
        capa.medir_todas(salida);
        capa.ms_por_foto.push_back(milisegundos_desde(inicio) / copias);
      }
    }
    std::printf("# %d copias de %s, %d repeticiones: ms por foto (mediana, mínimo, máximo)\n",
                copias, foto.c_str(), repeticiones);
    for (Capa& capa : capas) {
      std::vector<double>& v = capa.ms_por_foto;
      std::sort(v.begin(), v.end());
      const size_t m = v.size() / 2;
      const double mediana = v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
      std::printf("%s\t%.2f\t%.2f\t%.2f\n", capa.nombre.c_str(), mediana, v.front(), v.back());
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "capas: %s\n", e.what());
    return 1;
  }
  return 0;
}
