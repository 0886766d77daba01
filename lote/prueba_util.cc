/*
 * Makes JPEG photos for the batch tests, reads back what a run left in a folder, and controls a
 * run's threads. Small photos are encoded in memory and then written, while the large one is
 * streamed to disk a row at a time. RetenerEnMano counts held photos under its mutex, so a test
 * thread can wait for that count while the workers poll a flag. HilosLimitados and the starter it
 * installs share one global counter, so only one limit can be in force at a time.
 */
#include "lote/prueba_util.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "estampado/jpeg_io.h"

namespace lote::prueba {

void escribir_foto(const std::string& ruta) {
  escribir(ruta, stamping::prueba::codificar_jpeg(stamping::prueba::imagen_de_prueba(64, 64)));
}

namespace fs = std::filesystem;

std::string foto_con_xmp(int ancho, int alto, const std::string& lat, const std::string& lon,
                         const std::string& mas) {
  stamping::prueba::OpcionesJpeg opciones;
  // The explicit length 29 keeps the NUL that ends the 28-character XMP signature; built from the
  // bare literal, the string would stop before it.
  opciones.app1 = std::string("http://ns.adobe.com/xap/1.0/\0", 29) +
                  "<x:xmpmeta><rdf:Description drone-dji:GpsLatitude=\"" + lat +
                  "\" drone-dji:GpsLongitude=\"" + lon +
                  "\" drone-dji:AbsoluteAltitude=\"+512.25\" "
                  "drone-dji:RelativeAltitude=\"+98.50\" " + mas + "/></x:xmpmeta>";
  return stamping::prueba::codificar_jpeg(stamping::prueba::imagen_de_prueba(ancho, alto),
                                          opciones);
}

std::string enlace_de_imagen(const std::string& descripcion) {
  const std::string marca = "<img src=\"";
  const std::size_t inicio = descripcion.find(marca);
  if (inicio == std::string::npos) return {};
  const std::size_t desde = inicio + marca.size();
  const std::string src = descripcion.substr(desde, descripcion.find('"', desde) - desde);
  std::string enlace;
  for (std::size_t i = 0; i < src.size(); ++i) {
    // An escape needs two characters after the percent sign: "a%20b" gives "a b", while a trailing
    // "%2" is copied as it stands. Non-hexadecimal digits make std::stoi throw.
    if (src[i] == '%' && i + 2 < src.size()) {
      enlace += static_cast<char>(std::stoi(src.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      enlace += src[i];
    }
  }
  return enlace;
}

void escribir_foto_grande(const std::string& ruta, int ancho, int alto) {
  std::FILE* f = std::fopen(ruta.c_str(), "wb");
  if (f == nullptr) throw std::runtime_error("no se pudo crear " + ruta);
  {
    // The inner scope destroys the encoder before fclose, so it never outlives the file it writes
    // to.
    stamping::CodificadorJpeg codificador(f, ancho, alto, 75);
    std::vector<uint8_t> fila(static_cast<size_t>(ancho) * 3, 128);
    uint8_t* filas[1] = {fila.data()};
    for (int y = 0; y < alto; ++y) codificador.escribir(filas, 1);
    codificador.terminar();
  }
  std::fclose(f);
}

void esperar_bandera(const std::atomic<bool>& bandera) {
  while (!bandera.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

RetenerEnMano::RetenerEnMano(std::function<bool(std::size_t indice)> retener)
    : retener_(std::move(retener)) {}

void RetenerEnMano::en_mano(std::size_t indice, const std::atomic<bool>& hasta) {
  if (retener_ && !retener_(indice)) return;
  {
    std::lock_guard<std::mutex> guarda(cerrojo_);
    ++retenidas_;
  }
  // Counted and announced before blocking, so esperar() can return while this photo is still held.
  aviso_.notify_all();
  esperar_bandera(hasta);
}

bool RetenerEnMano::esperar(std::size_t n) {
  std::unique_lock<std::mutex> guarda(cerrojo_);
  // The predicate is checked before sleeping, so photos held before this call count too.
  return aviso_.wait_for(guarda, std::chrono::minutes(2), [&] { return retenidas_ >= n; });
}

std::map<std::string, std::string> contenido(const std::string& carpeta) {
  std::map<std::string, std::string> archivos;
  for (const auto& e : fs::directory_iterator(stamping::prueba::ruta_fs(carpeta))) {
    archivos[stamping::prueba::texto_de(e.path().filename())] =
        stamping::prueba::leer(stamping::prueba::texto_de(e.path()));
  }
  return archivos;
}

std::vector<std::string> temporales_en(const std::string& carpeta) {
  std::vector<std::string> nombres;
  for (const auto& e : fs::directory_iterator(stamping::prueba::ruta_fs(carpeta))) {
    const std::string nombre = stamping::prueba::texto_de(e.path().filename());
    if (nombre.starts_with(".overlay-") && nombre.ends_with(".tmp")) nombres.push_back(nombre);
  }
  return nombres;
}

namespace {

std::atomic<int> hilos_que_quedan{0};

std::thread arrancar_si_queda(std::function<void()> cuerpo) {
  // fetch_sub returns the value before the subtraction: with a limit of 1, the first call sees 1
  // and starts, the second sees 0 and is refused, as are later ones, which see negatives.
  if (hilos_que_quedan.fetch_sub(1) <= 0) {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                            "pthread_create");
  }
  return std::thread(std::move(cuerpo));
}

}  // namespace

HilosLimitados::HilosLimitados(int cuantos) {
  hilos_que_quedan.store(cuantos);
  anterior_ = poner_arrancador_de_hilos(arrancar_si_queda);
}

HilosLimitados::~HilosLimitados() { poner_arrancador_de_hilos(anterior_); }

}  // namespace lote::prueba
