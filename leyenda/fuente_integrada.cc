#include "leyenda/fuente_integrada.h"

#include <cstdint>

#ifndef OVERLAY_FUENTE_INTEGRADA
#error "OVERLAY_FUENTE_INTEGRADA must name the font file to compile in"
#endif

// Turns the macro's string literal into a literal of that literal, so the
// assembler sees the path in quotes with any quote or backslash escaped.
#define STAMPING_LITERAL_(x) #x
#define STAMPING_LITERAL(x) STAMPING_LITERAL_(x)

// The assembler copies the font file into read-only data at build time, so
// no font file has to ship with the program or live in the repository. The
// size is computed by the assembler too, sparing C++ a subtraction between
// two unrelated symbols. The directives are common to GNU as and clang's
// integrated assembler. The two object formats differ only in how the data
// section is entered and left, and in symbol visibility, which PE/COFF
// (Windows) lacks: there the compiler is handed back its text section.
#if defined(_WIN32)
#define STAMPING_ABRIR_SECCION ".section .rdata,\"dr\"\n"
#define STAMPING_OCULTAR(simbolo) ""
#define STAMPING_CERRAR_SECCION ".text\n"
#else
#define STAMPING_ABRIR_SECCION ".pushsection .rodata\n"
#define STAMPING_OCULTAR(simbolo) ".hidden " simbolo "\n"
#define STAMPING_CERRAR_SECCION ".popsection\n"
#endif

asm(STAMPING_ABRIR_SECCION
    ".balign 16\n"
    ".globl stamping_fuente_integrada_datos\n"
    STAMPING_OCULTAR("stamping_fuente_integrada_datos")
    "stamping_fuente_integrada_datos:\n"
    ".incbin " STAMPING_LITERAL(OVERLAY_FUENTE_INTEGRADA) "\n"
    "stamping_fuente_integrada_fin:\n"
    ".balign 4\n"
    ".globl stamping_fuente_integrada_bytes\n"
    STAMPING_OCULTAR("stamping_fuente_integrada_bytes")
    "stamping_fuente_integrada_bytes:\n"
    ".4byte stamping_fuente_integrada_fin - stamping_fuente_integrada_datos\n"
    STAMPING_CERRAR_SECCION);

extern "C" {
extern const unsigned char stamping_fuente_integrada_datos[];
extern const std::uint32_t stamping_fuente_integrada_bytes;
}

namespace stamping {

std::span<const unsigned char> fuente_integrada() {
  return {stamping_fuente_integrada_datos, stamping_fuente_integrada_bytes};
}

}  // namespace stamping
