/*
 * Makes caption previews on a worker thread fed through a single waiting slot. pedir() fills the
 * slot and numbers the request; trabajar() empties it, has hacer() build the preview with the lock
 * released, and passes the result to the callback. The folder listing and the reduced decode live
 * on between requests as locals of trabajar(), which only that thread touches, so the mutex covers
 * just the slot, the counter and the stop flag.
 */
#include "lote/vista_previa.h"

#include <memory>
#include <utility>

#include "leyenda/texto.h"
#include "lote/lote.h"
#include "lote/paralelo.h"

namespace lote {

std::optional<std::string> primera_foto(const std::string& origen, const std::string& destino,
                                        bool subcarpetas) {
  std::vector<std::string> fotos;
  if (subcarpetas) {
    // The output folder as the run would name it; the walk leaves it out
    // when it is there, and nothing is made.
    const std::string salida = destino.empty() ? std::string() : unir_ruta(destino, "overlay");
    fotos = listar_jpeg_arbol(origen, salida).archivos;
  } else {
    fotos = listar_jpeg(origen);
  }
  if (fotos.empty()) return std::nullopt;
  return std::move(fotos.front());
}

VistaPrevia vista_previa_de_foto(const std::string& origen, const std::string& nombre,
                                 const stamping::OpcionesLeyenda& leyenda,
                                 std::string_view copyright, stamping::CatalogoFuentes& fuentes,
                                 int ancho, int alto, FotoReducida& reducida,
                                 const stamping::OpcionesBanda& banda) {
  VistaPrevia vista;
  vista.foto = nombre;
  const stamping::ArchivoOrigen foto(origen, nombre);
  const std::string& ruta = foto.ruta();
  Resultado leida;
  // Read on every call and before the decode, so the caption is there even when the picture fails.
  leer_leyenda(foto, leyenda, copyright, leida);
  vista.leyenda = std::move(leida.leyenda);
  if (reducida.ruta != ruta || reducida.ancho != ancho || reducida.alto != alto) {
    reducida = FotoReducida{.ruta = ruta, .ancho = ancho, .alto = alto, .imagen = {}, .problema = {}};
    try {
      reducida.imagen = stamping::decodificar_reducida(foto, ancho, alto);
    } catch (const stamping::ErrorOverlay& e) {
      // The failure is kept with its path and box, so a broken photo isn't decoded again at each
      // caption change.
      reducida.problema = nombre + ": " + e.motivo();
    }
  }
  vista.problema = reducida.problema;
  if (vista.problema.empty()) {
    // Stamped on a copy: the kept decode must stay without a caption for the next request to
    // reuse.
    vista.imagen = reducida.imagen;
    stamping::estampar_imagen(vista.imagen, vista.leyenda, fuentes, banda);
  }
  return vista;
}

namespace {

// The preview `peticion` asks for, its source's first photo found in
// `primera` unless the folders changed since it was found.
VistaPrevia hacer(const PeticionVistaPrevia& peticion, stamping::CatalogoFuentes& fuentes,
                  std::optional<PeticionVistaPrevia>& listada,
                  std::optional<std::string>& primera, FotoReducida& reducida) {
  VistaPrevia vista;
  if (peticion.origen.empty()) {
    vista.problema = kSinOrigenVistaPrevia;
    return vista;
  }
  if (!listada || listada->origen != peticion.origen || listada->destino != peticion.destino ||
      listada->subcarpetas != peticion.subcarpetas) {
    // Forgotten before listing, so that after a failure the next request lists again, even for
    // folders listed earlier.
    listada.reset();
    try {
      primera = primera_foto(peticion.origen, peticion.destino, peticion.subcarpetas);
    } catch (const ErrorCarpeta& e) {
      vista.problema = std::string(kFalloCarpetaOrigen) + " " + e.motivo();
      return vista;
    }
    listada = peticion;
  }
  if (!primera) {
    vista.problema = kSinArchivos;
    return vista;
  }
  return vista_previa_de_foto(peticion.origen, *primera, peticion.leyenda, kCopyright, fuentes,
                              peticion.ancho, peticion.alto, reducida, peticion.banda);
}

}  // namespace

GeneradorVistaPrevia::GeneradorVistaPrevia(Entrega entregar) : entregar_(std::move(entregar)) {
  // Started in the body, once every other member is built, since trabajar() uses them at once.
  hilo_ = arrancar_hilo([this] { trabajar(); });
}

GeneradorVistaPrevia::~GeneradorVistaPrevia() {
  {
    std::lock_guard<std::mutex> guarda(cerrojo_);
    // Set under the lock, or the worker could test the flag, miss the notice and then sleep for
    // good, leaving join() waiting.
    terminar_ = true;
  }
  aviso_.notify_one();
  hilo_.join();
}

uint64_t GeneradorVistaPrevia::pedir(PeticionVistaPrevia peticion) {
  uint64_t numero;
  {
    std::lock_guard<std::mutex> guarda(cerrojo_);
    pendiente_ = std::move(peticion);
    // Raised under the same lock that stores the request, so the number the worker reads belongs
    // to the request it takes. With 1 in hand, requests 2 and 3 leave only 3 to be made.
    numero = ++numero_;
  }
  aviso_.notify_one();
  return numero;
}

void GeneradorVistaPrevia::trabajar() {
  std::unique_ptr<stamping::CatalogoFuentes> fuentes;
  std::optional<PeticionVistaPrevia> listada;
  std::optional<std::string> primera;
  FotoReducida reducida;
  for (;;) {
    PeticionVistaPrevia peticion;
    uint64_t numero;
    {
      std::unique_lock<std::mutex> guarda(cerrojo_);
      // The condition also catches a request made while the worker was busy, whose notice nobody
      // was waiting for.
      aviso_.wait(guarda, [this] { return terminar_ || pendiente_; });
      if (terminar_) return;
      peticion = std::move(*pendiente_);
      pendiente_.reset();
      numero = numero_;
    }
    VistaPrevia vista;
    try {
      // Loaded here, not in the constructor: the caller's thread never
      // waits for the system's fonts.
      if (!fuentes) fuentes = stamping::CatalogoFuentes::nuevo_del_sistema();
      vista = hacer(peticion, *fuentes, listada, primera, reducida);
    } catch (...) {
      // Memory ran out, or the fonts failed: no picture this time, and the
      // next request tries again.
      vista = VistaPrevia{};
      vista.problema = "No se pudo preparar la vista previa.";
      // A decode cut short by another kind of exception leaves the path and box set with no
      // picture and no problem; kept, it would pass for a finished decode at the next request.
      reducida = {};
    }
    // Called with the lock released, so the callback may itself call pedir(). It is outside the
    // try: what it throws isn't caught here.
    entregar_(numero, std::move(vista));
  }
}

}  // namespace lote
