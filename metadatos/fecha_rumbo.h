// When a photo was taken and where its camera looked: the values the caption
// shows beside the position when the user asks for them, and where they are
// read from. The caption's composition (leyenda/opciones_leyenda.h) writes them out.
//
// Date and time, the first source that gives a valid one:
//   1. EXIF DateTimeOriginal (Exif IFD 0x9003), its offset from
//      OffsetTimeOriginal (0x9011), else OffsetTime (0x9010);
//   2. EXIF CreateDate (0x9004), offset from OffsetTimeDigitized (0x9012),
//      else OffsetTime;
//   3. XMP xmp:CreateDate, then exif:DateTimeOriginal, each as an attribute
//      or an element (metadatos/posicion.h's forms) in an XMP packet (an APP1
//      segment under Adobe's namespace), its zone written in the value
//      ("Z", "+02:00");
//   4. EXIF DateTime (IFD0 0x0132), offset from OffsetTime;
//   5. the GPS date and time stamps (GPS 0x001D and 0x0007), which are UTC.
// An EXIF date without an offset tag takes the zone of an XMP date of 3.
// that gives the same date and time with one (DJI's enterprise models write
// the zone only there). Fractions of a second are dropped. A date is written
// "YYYY:MM:DD hh:mm:ss", or with dashes ("2020-11-22 12:40:37", as some
// firmware does), or as XMP's "YYYY-MM-DDThh:mm[:ss[.s…]][zone]"; it must
// be a real day of the calendar and a time of day (second 60 allowed), so
// the blanks and zeros cameras write for "unknown" pass to the next source.
// An offset is "±hh:mm", "±hhmm", "±hh" (at most 18 hours) or "Z"; a
// malformed one counts as missing. The file's modification time is never
// used: it is when the photo was copied, not taken.
//
// Heading, the camera's rather than the aircraft's: DJI XMP GimbalYawDegree,
// else FlightYawDegree (attribute or element in an XMP packet, a plain number:
// metadatos/decimal.h), else EXIF GPSImgDirection (GPS 0x0011), magnetic when
// its Ref (0x0010) is 'M', true north otherwise.
//
// The readers look only at the segments before the image data, are bounded
// by their size, and never fail outward: what can't be read is not found.
#ifndef METADATOS_FECHA_RUMBO_H_
#define METADATOS_FECHA_RUMBO_H_

#include <optional>
#include <string>
#include <string_view>

#include "archivos/archivo.h"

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

// Where a date or heading came from.
enum class FuenteFecha {
  kNinguna, kExifOriginal, kExifDigitalizada, kXmpCreateDate, kXmpDateTimeOriginal,
  kExifIfd0, kGps
};
enum class FuenteRumbo { kNinguna, kGimbal, kVuelo, kExifGps };

// "exif:DateTimeOriginal", "exif:CreateDate", "xmp:CreateDate",
// "xmp:DateTimeOriginal", "exif:DateTime", "gps"; "" for kNinguna.
std::string_view nombre_fuente(FuenteFecha f) noexcept;
// "xmp:GimbalYawDegree", "xmp:FlightYawDegree", "exif:GPSImgDirection"; "".
std::string_view nombre_fuente(FuenteRumbo f) noexcept;

struct FechaRumbo {
  std::optional<FechaCaptura> fecha;
  FuenteFecha fuente_fecha = FuenteFecha::kNinguna;
  std::optional<RumboCamara> rumbo;
  FuenteRumbo fuente_rumbo = FuenteRumbo::kNinguna;

  bool operator==(const FechaRumbo&) const = default;
};

// A date and time as written above, with the zone it carries, if any.
std::optional<FechaCaptura> interpretar_fecha(std::string_view texto) noexcept;
// An offset as written above, in minutes east of UTC.
std::optional<int> interpretar_desfase(std::string_view texto) noexcept;

// The date (when `fecha`) and heading (when `rumbo`) of the photo whose
// file starts with `bytes`; what is not asked for is not looked for.
FechaRumbo leer_fecha_rumbo(std::string_view bytes, bool fecha, bool rumbo) noexcept;

// The same for the file `archivo`, reading only its metadata segments (at
// most 2 MiB); nothing at all when neither is asked for. A file that can't
// be read gives neither.
FechaRumbo leer_fecha_rumbo_foto(const ArchivoOrigen& archivo, bool fecha, bool rumbo) noexcept;

}  // namespace stamping

#endif  // METADATOS_FECHA_RUMBO_H_
