// Windows-only test helpers: what another program, a card or the system can
// put in the way of the file layer. Kept apart so that the tests themselves
// need not include <windows.h> (whose `boolean` clashes with libjpeg's).
// Paths are UTF-8 and go through the long form, like the program's own.
#ifndef PRUEBAS_PRUEBA_WINDOWS_H_
#define PRUEBAS_PRUEBA_WINDOWS_H_

#include <cstdint>
#include <string>

namespace stamping::prueba {

// A file held open by "another program" while the object lives.
class Abierto {
 public:
  // Open for reading with no sharing at all: nobody may read, write,
  // rename or delete it meanwhile.
  static Abierto sin_compartir(const std::string& ruta);
  // Open for reading and writing, sharing only reading: a picture viewer
  // or editor.
  static Abierto como_visor(const std::string& ruta);
  // Open as como_visor, with every byte from `desde` on locked (LockFileEx):
  // reads of them through other handles fail while it lives.
  static Abierto con_tramo_bloqueado(const std::string& ruta, uint64_t desde);

  Abierto(Abierto&& otro) noexcept;
  Abierto& operator=(Abierto&&) = delete;
  Abierto(const Abierto&) = delete;
  ~Abierto();
  bool abierto() const;

 private:
  explicit Abierto(void* h) : h_(h) {}
  void* h_;
};

// Whether reading the byte at `desde` of `ruta` through a handle of its own
// fails as a locked range does (the system enforces such locks).
bool lectura_bloqueada(const std::string& ruta, uint64_t desde);

// Whether `ruta` names an existing file (not a folder).
bool es_archivo(const std::string& ruta);

// A named pipe server, "\\\\.\\pipe\\..." while the object lives.
class Tubo {
 public:
  Tubo();
  ~Tubo();
  Tubo(const Tubo&) = delete;
  Tubo& operator=(const Tubo&) = delete;
  const std::string& ruta() const { return ruta_; }

 private:
  std::string ruta_;
  void* h_;
};

// Writes a file through the long form (the only way to make "CON.jpg").
void escribir_largo(const std::string& ruta, const std::string& bytes);
void crear_carpeta(const std::string& ruta);
void borrar_archivo(const std::string& ruta);
// Removes a folder with all it holds, however deep.
void borrar_arbol(const std::string& ruta);
std::string carpeta_de_trabajo();

// Whether `ruta` itself, not what it leads to, is a reparse point: how a
// link the system made shows (Wine makes some it shows as their targets).
bool es_punto_de_reanalisis(const std::string& ruta);

// Makes `enlace` a symbolic link to the file `destino`. False where the
// system does not let this program make links.
bool crear_enlace(const std::string& destino, const std::string& enlace);
// The same for a link to the folder `destino`; false also when the system
// shows the link made as what it leads to, not as a link (a reparse point).
bool crear_enlace_carpeta(const std::string& destino, const std::string& enlace);

// Makes `union_` a junction (a mount-point reparse point, which Windows
// lets any user make) to the folder `destino`. False where the system
// does not make one it then shows as a reparse point.
bool crear_union(const std::string& destino, const std::string& union_);
// Removes the junction or folder link `enlace` itself, never what it
// leads to.
void borrar_enlace_carpeta(const std::string& enlace);

// Gives `carpeta` an access list that denies adding files, then checks it
// holds. False where the system lets us write anyway (Wine as root).
bool denegar_escritura(const std::string& carpeta);

}  // namespace stamping::prueba

#endif  // PRUEBAS_PRUEBA_WINDOWS_H_
