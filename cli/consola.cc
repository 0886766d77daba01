/*
 * Keeps a progress line alive on a stream while whole lines are written around it. linea_progreso
 * builds the text from plain counts; Consola holds those counts and the clock under one mutex,
 * taken by the members that a run calls. A message first erases the bar, is written, and then the
 * bar is drawn again, with ancho_dibujado_ telling how many characters to cover. empezar has to
 * come before photos are counted, as the total and start time it sets drive the bar.
 */
#include "cli/consola.h"

#include <algorithm>
#include <cmath>

namespace cli {
namespace {

constexpr int kAnchoBarra = 24;
constexpr auto kEntreDibujos = std::chrono::milliseconds(100);

std::string duracion(double segundos) {
  // Rounding comes before the split, so 59.6 becomes 60 and prints 1:00, not 0:60; 3725 prints
  // 1:02:05.
  const long s = std::lround(segundos);
  char texto[32];
  if (s >= 3600) {
    std::snprintf(texto, sizeof texto, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  } else {
    std::snprintf(texto, sizeof texto, "%ld:%02ld", s / 60, s % 60);
  }
  return texto;
}

}  // namespace

std::string linea_progreso(std::size_t hechas, std::size_t fallidas, std::size_t total,
                           double segundos, std::size_t pasadas) {
  // Integer division rounds down: 19 of 20 gives 24 * 19 / 20 = 22 marks. hechas must not exceed
  // total, or the count of dashes turns negative.
  const int llenas =
      total == 0 ? kAnchoBarra : static_cast<int>(kAnchoBarra * hechas / total);
  std::string linea = "[" + std::string(llenas, '#') + std::string(kAnchoBarra - llenas, '-') +
                      "] " + std::to_string(hechas) + "/" + std::to_string(total) +
                      "  fallos: " + std::to_string(fallidas);
  if (hechas > pasadas && segundos > 0) {
    const double ritmo = static_cast<double>(hechas - pasadas) / segundos;
    char texto[48];
    std::snprintf(texto, sizeof texto, "  %.1f fotos/s", ritmo);
    linea += texto;
    // 10 done of 20, 5 of them passed over, in 10 s: the pace is 0.5, so the 10 left take 20 s,
    // "0:20".
    linea += "  quedan " + duracion(static_cast<double>(total - hechas) / ritmo);
  } else {
    linea += "  -- fotos/s  quedan --:--";
  }
  return linea;
}

Consola::Consola(std::FILE* salida, bool terminal, bool silencioso)
    : salida_(salida), terminal_(terminal), silencioso_(silencioso) {}

void Consola::empezar(std::size_t total) {
  std::lock_guard<std::mutex> guarda(cerrojo_);
  total_ = total;
  inicio_ = std::chrono::steady_clock::now();
  if (con_barra()) dibujar_barra();
}

void Consola::foto_terminada(const std::string& nombre, bool hecha, const std::string& motivo,
                             bool ya_hecha) {
  std::lock_guard<std::mutex> guarda(cerrojo_);
  ++hechas_;
  if (ya_hecha) ++pasadas_;
  // A success is just counted here; a later redraw shows it.
  if (hecha) return;
  ++fallidas_;
  borrar_barra();
  std::fprintf(salida_, "%s: %s\n", nombre.c_str(), motivo.c_str());
  std::fflush(salida_);
  if (con_barra()) dibujar_barra();
}

void Consola::latido() {
  std::lock_guard<std::mutex> guarda(cerrojo_);
  if (con_barra() && std::chrono::steady_clock::now() - ultimo_dibujo_ >= kEntreDibujos)
    dibujar_barra();
}

void Consola::terminar() {
  std::lock_guard<std::mutex> guarda(cerrojo_);
  if (!con_barra()) return;
  dibujar_barra();
  std::fputc('\n', salida_);
  std::fflush(salida_);
  ancho_dibujado_ = 0;
}

void Consola::aviso(const std::string& texto) {
  std::lock_guard<std::mutex> guarda(cerrojo_);
  if (silencioso_) return;
  borrar_barra();
  std::fprintf(salida_, "%s\n", texto.c_str());
  std::fflush(salida_);
  if (con_barra()) dibujar_barra();
}

void Consola::borrar_barra() {
  if (ancho_dibujado_ == 0) return;
  std::fprintf(salida_, "\r%s\r", std::string(ancho_dibujado_, ' ').c_str());
  ancho_dibujado_ = 0;
}

void Consola::dibujar_barra() {
  ultimo_dibujo_ = std::chrono::steady_clock::now();
  const double segundos = std::chrono::duration<double>(ultimo_dibujo_ - inicio_).count();
  std::string linea = linea_progreso(hechas_, fallidas_, total_, segundos, pasadas_);
  const std::size_t ancho = linea.size();
  // Spaces cover whatever a longer line before left on the screen.
  if (ancho < ancho_dibujado_) linea.append(ancho_dibujado_ - ancho, ' ');
  std::fprintf(salida_, "\r%s", linea.c_str());
  std::fflush(salida_);
  // The padding still occupies the screen, so the wider width is kept until the line is erased or
  // ended.
  ancho_dibujado_ = std::max(ancho, ancho_dibujado_);
}

}  // namespace cli
