// What the process does with the memory its photos free, which differs
// between the systems: memoria_sistema_posix.cc and
// memoria_sistema_windows.cc, one of which is built.
//
// A photo decoded whole (a progressive one, or one whose quality is kept)
// has libjpeg take its coefficients in blocks of tens of megabytes, zero
// them, and give them back when the photo is done. Given back to the
// system, they return for the next photo as fresh pages, each one faulted
// in and cleared by the system again: for a copy that keeps its photo's
// quality that cost as much as the rest of the copy. Kept by the process,
// the next photo finds them mapped.
#ifndef ESTAMPADO_MEMORIA_SISTEMA_H_
#define ESTAMPADO_MEMORIA_SISTEMA_H_

#include <cstddef>
#include <cstdint>

namespace stamping {

// The most freed memory the process keeps; past it the rest goes back.
inline constexpr size_t kMemoriaRetenida = size_t{1} << 30;

// From now on, memory the process frees stays with it for its next
// allocations, up to kMemoriaRetenida bytes. On POSIX systems glibc's
// allocator takes large blocks from its heaps instead of mapping and
// unmapping each, and trims a heap only past that much free at its top.
// Windows' heap gives every block over about 1 MiB straight back to the
// system and can't be told otherwise, so there libjpeg's own large blocks
// are kept, each for the next request of its size (the Windows file
// stands in for libjpeg's memory system, jmemnobs.c: libjpeg is linked
// statically there). What a photo holds while it is stamped is the same,
// and so is every byte the program writes. Call it once, first thing,
// before other threads start.
void conservar_memoria_liberada();

// The page faults the process has taken so far, those served from memory
// included, as the system counts them.
uint64_t fallos_de_pagina();

}  // namespace stamping

#endif  // ESTAMPADO_MEMORIA_SISTEMA_H_
