// The few file operations that differ between Linux and Windows, behind
// which archivo.cc keeps one logic for both, and the size of the machine's
// memory, on which the memory allowance (presupuesto_memoria.cc) bounds a
// photo. Exactly one of archivo_posix.cc and archivo_windows.cc is built.
// Internal to the engine: callers use archivos/archivo.h.
//
// Failures throw ErrorFoto whose what() is "<contexto>: <system's reason>"
// and whose causa() classifies it. The folder calls declared in archivo.h
// (CarpetaAbierta's opening, listing and closing, crear_carpetas) live in
// the same two files.
#ifndef ARCHIVOS_ARCHIVO_PLATAFORMA_H_
#define ARCHIVOS_ARCHIVO_PLATAFORMA_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace stamping::plataforma {

// True for every character the platform takes as a path separator.
bool es_separador(char c);

// Opens an existing regular file for binary reading, refusing folders,
// devices, pipes and sockets at once (without waiting on them).
FILE* abrir_regular(const std::string& ruta);

// Creates `ruta` for binary writing (and reading, when `tambien_leer`)
// only if no entry of that name exists (a link there counts as existing and
// is not followed). Returns null when the name is taken; other failures
// throw with `contexto`.
FILE* crear_nuevo(const std::string& ruta, const std::string& contexto,
                  bool tambien_leer = false);

// Moves `f` to byte `posicion` from its start, past 2 GiB too.
void ir_a(FILE* f, std::uint64_t posicion, const std::string& contexto);

// Flushes `f` to the disk and closes it, even on failure.
void volcar_y_cerrar(FILE* f, const std::string& contexto);

// Renames `origen` over `destino`, replacing a file or link there.
void reemplazar(const std::string& origen, const std::string& destino,
                const std::string& contexto);

// Makes the renames done in `carpeta` last through a power cut, where the
// system needs telling: POSIX systems sync the folder itself (a folder they
// can't open for reading, or a file system that can't sync one, is left as
// it is); Windows renamed with write-through already.
void sincronizar_carpeta(const std::string& carpeta, const std::string& contexto);

// Removes a file, ignoring failures: only for cleaning up.
void borrar(const std::string& ruta) noexcept;

// The machine's total physical memory in bytes; 0 when the system won't say.
uint64_t memoria_fisica() noexcept;

// A block of `bytes` (at least one) straight from the system, for a large
// picture kept from photo to photo and read down its columns: aligned to a
// page, and its pages handed back to the system as soon as it is given back
// (devolver_bloque), so that the process's resident memory drops then
// rather than staying with the heap, where the other allocations of the
// photos in between would split it. On Linux it is asked in transparent
// huge pages of 2 MiB, where they are given on request (madvise), for the
// whole 2 MiB stretches within it: far fewer page faults, and far fewer of
// the address translations a turn reading a strip of every row would
// otherwise miss; Windows' large pages need a privilege users lack. Its
// contents are unset. Throws std::bad_alloc when the system has no room.
uint8_t* pedir_bloque(std::size_t bytes);

// Gives back a block pedir_bloque(bytes) made, with the same `bytes`.
void devolver_bloque(uint8_t* bloque, std::size_t bytes) noexcept;

}  // namespace stamping::plataforma

#endif  // ARCHIVOS_ARCHIVO_PLATAFORMA_H_
