#include "estampado/memoria_sistema.h"

#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

#include <jerror.h>
#include <jpeglib.h>

namespace stamping {
namespace {

// The heap serves blocks below about this size from its own segments,
// which keep their pages; only larger ones are worth keeping here.
constexpr size_t kBloqueGrande = size_t{1} << 20;

// libjpeg's large blocks freed while keeping is on, by size, for the next
// request of exactly that size: a batch's photos mostly share one.
struct Retenidos {
  std::mutex cerrojo;
  bool activo = false;
  std::multimap<size_t, void*> libres;
  size_t bytes = 0;
};

Retenidos& retenidos() {
  static Retenidos r;
  return r;
}

void* tomar(size_t n) {
  if (n >= kBloqueGrande) {
    Retenidos& r = retenidos();
    std::lock_guard<std::mutex> l(r.cerrojo);
    const auto it = r.libres.find(n);
    if (it != r.libres.end()) {
      void* p = it->second;
      r.libres.erase(it);
      r.bytes -= n;
      return p;
    }
  }
  return std::malloc(n);
}

void devolver(void* p, size_t n) {
  if (p != nullptr && n >= kBloqueGrande) {
    Retenidos& r = retenidos();
    std::lock_guard<std::mutex> l(r.cerrojo);
    if (r.activo) {
      // Past the limit, the oldest sizes go first: a batch that moved on
      // to other photos won't ask for them again.
      while (r.bytes + n > kMemoriaRetenida && !r.libres.empty()) {
        const auto viejo = r.libres.begin();
        r.bytes -= viejo->first;
        std::free(viejo->second);
        r.libres.erase(viejo);
      }
      if (n <= kMemoriaRetenida) {
        r.libres.emplace(n, p);
        r.bytes += n;
        return;
      }
    }
  }
  std::free(p);
}

}  // namespace

void conservar_memoria_liberada() {
  Retenidos& r = retenidos();
  std::lock_guard<std::mutex> l(r.cerrojo);
  r.activo = true;
}

uint64_t fallos_de_pagina() {
  PROCESS_MEMORY_COUNTERS contadores{};
  contadores.cb = sizeof contadores;
  if (!K32GetProcessMemoryInfo(GetCurrentProcess(), &contadores, sizeof contadores)) return 0;
  return contadores.PageFaultCount;
}

}  // namespace stamping

// libjpeg's memory system, as its jmemnobs.c has it (malloc and free, no
// backing store, no limit unless the caller sets one) but for the large
// blocks, which are kept. Every function of that file is here, so the
// linker takes none of it from the library.
extern "C" {

void* jpeg_get_small(j_common_ptr, size_t n) { return std::malloc(n); }

void jpeg_free_small(j_common_ptr, void* p, size_t) { std::free(p); }

void* jpeg_get_large(j_common_ptr, size_t n) { return stamping::tomar(n); }

void jpeg_free_large(j_common_ptr, void* p, size_t n) { stamping::devolver(p, n); }

size_t jpeg_mem_available(j_common_ptr cinfo, size_t, size_t max_bytes_needed,
                          size_t already_allocated) {
  const long maximo = cinfo->mem->max_memory_to_use;
  if (maximo == 0) return max_bytes_needed;
  return static_cast<size_t>(maximo) > already_allocated
             ? static_cast<size_t>(maximo) - already_allocated
             : 0;
}

// libjpeg's declaration takes its own backing_store_ptr, a pointer too.
void jpeg_open_backing_store(j_common_ptr cinfo, void*, long) {
  ERREXIT(cinfo, JERR_NO_BACKING_STORE);
}

long jpeg_mem_init(j_common_ptr) { return 0; }

void jpeg_mem_term(j_common_ptr) {}

}  // extern "C"
