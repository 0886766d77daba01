#include "estampado/memoria_sistema.h"

#include <malloc.h>
#include <sys/resource.h>

namespace stamping {

void conservar_memoria_liberada() {
  // A mapped block goes back to the system the moment it is freed (glibc
  // maps blocks from 128 KiB up to 32 MiB as it sees them freed, and
  // always above); from the heaps, it stays. A heap is trimmed only when
  // this much of it lies free at its top.
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(kMemoriaRetenida));
}

uint64_t fallos_de_pagina() {
  rusage uso{};
  getrusage(RUSAGE_SELF, &uso);
  return static_cast<uint64_t>(uso.ru_minflt) + static_cast<uint64_t>(uso.ru_majflt);
}

}  // namespace stamping
