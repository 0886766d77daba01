// When a photo was taken and where its camera looked: the values the caption
// shows beside the position when the user asks for them.
//
// These are plain values; the caption's composition (opciones_leyenda.h)
// writes them out.
#ifndef STAMPING_FECHA_RUMBO_H_
#define STAMPING_FECHA_RUMBO_H_

#include <optional>
#include <string>

namespace stamping {

// A capture date and time as the camera's clock read it, to the second
// (fractions are not kept). `desfase_min` is the clock's offset from UTC in
// minutes, east positive, when the file gives it; 0 means UTC.
struct FechaCaptura {
  int anio = 0, mes = 0, dia = 0;
  int hora = 0, minuto = 0, segundo = 0;
  std::optional<int> desfase_min;

  bool operator==(const FechaCaptura&) const = default;
};

// The camera's heading: `grados` a plain decimal text (sign, digits, an
// optional point and decimals), degrees clockwise from north as the file
// gives them, any value (-90, 359.6, 720); `magnetico` when the file says
// they are from magnetic north.
struct RumboCamara {
  std::string grados;
  bool magnetico = false;

  bool operator==(const RumboCamara&) const = default;
};

}  // namespace stamping

#endif  // STAMPING_FECHA_RUMBO_H_
