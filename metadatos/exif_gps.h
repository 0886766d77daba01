// Position and altitude from the GPS block of a JPEG's EXIF metadata, for
// photos whose XMP lacks them (most cameras, and older DJI models, write
// their position only there); and, from the same block, the photo's capture
// date and heading and the way it is meant to be turned for viewing.
//
// The reader walks the JPEG's segments from the start of the file up to the
// first scan (or the end of the bytes given) and takes the first APP1
// segment that starts "Exif\0\0". Inside it, it follows IFD0's GPS pointer
// (tag 0x8825) to the GPS IFD and reads six tags: GPSLatitudeRef and
// GPSLatitude, GPSLongitudeRef and GPSLongitude, GPSAltitudeRef and
// GPSAltitude. No other IFD, no chain of next-IFD links, is followed, so an
// offset loop can't make it spin. leer_fecha_rumbo_exif walks the same way,
// following only IFD0's pointers to the Exif IFD (0x8769) and the GPS IFD,
// and orientacion_exif reads one tag of IFD0 itself.
//
// Both byte orders are read, entries in any order (the first of a repeated
// tag counts), values inline or by offset. Every offset and count is checked
// against the segment, so hostile bytes give no value, never a read outside.
//
// Values are formatted the way DJI's own XMP writes them:
//   latitude/longitude  degrees + minutes/60 + seconds/3600, negative for an
//                       'S' or 'W' Ref, sign and 7 decimals ("+46.8427776");
//   altitude            the rational, negative when GPSAltitudeRef is 1 (no
//                       Ref: above sea level), sign and 2 decimals ("-0.50");
// rounded half away from zero from the exact rationals, and never with a
// minus sign on zero.
//
// No value rather than a wrong one: a field is left empty when its Ref is
// missing or unknown, a denominator is zero, minutes or seconds reach 60,
// |latitude| > 90, |longitude| > 180, the altitude lies outside
// -1,000..20,000 m, or a tag has an unexpected type or count. A block whose
// latitude and longitude are both exactly zero is a receiver without a fix:
// all three fields are empty then.
#ifndef METADATOS_EXIF_GPS_H_
#define METADATOS_EXIF_GPS_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archivos/archivo.h"

namespace stamping {

struct GpsExif {
  std::optional<std::string> lat;
  std::optional<std::string> lon;
  std::optional<std::string> alt;

  bool operator==(const GpsExif&) const = default;
};

// How the payload of an APP1 segment that holds EXIF starts.
inline constexpr std::string_view kFirmaExif{"Exif\0\0", 6};

// `jpeg` is the file's bytes from its start; any length (the segments before
// the first scan are enough). Never throws but for lack of memory.
GpsExif leer_gps_exif(std::string_view jpeg);

// The EXIF tags a caption's capture date and heading come from (metadatos/
// fecha_rumbo.h weighs them), as the file holds them: an ASCII tag's text up
// to its first NUL (at most 64 bytes); empty when missing or of another type.
struct FechaRumboExif {
  std::optional<std::string> fecha_original;        // Exif IFD 0x9003 DateTimeOriginal
  std::optional<std::string> fecha_digitalizada;    // Exif IFD 0x9004 CreateDate
  std::optional<std::string> desfase;               // Exif IFD 0x9010 OffsetTime
  std::optional<std::string> desfase_original;      // Exif IFD 0x9011 OffsetTimeOriginal
  std::optional<std::string> desfase_digitalizada;  // Exif IFD 0x9012 OffsetTimeDigitized
  std::optional<std::string> fecha_ifd0;            // IFD0 0x0132 DateTime
  std::optional<std::string> gps_fecha;             // GPS 0x001D GPSDateStamp
  // GPS 0x0007 GPSTimeStamp: hours, minutes and whole seconds (each
  // rational rounded down), unchecked.
  std::optional<std::array<uint32_t, 3>> gps_hora;
  // GPS 0x0011 GPSImgDirection as a decimal with 9 places ("+154.300000000"),
  // and the first byte of its Ref 0x0010 ('T', 'M'; -1 when missing).
  std::optional<std::string> rumbo;
  int rumbo_ref = -1;

  bool operator==(const FechaRumboExif&) const = default;
};

// `jpeg` as for leer_gps_exif. Never throws but for lack of memory.
FechaRumboExif leer_fecha_rumbo_exif(std::string_view jpeg);

// How the photo is meant to be turned for viewing: IFD0's Orientation tag
// (0x0112), one SHORT, 1..8 as EXIF defines them (1: as stored; 2 mirrored
// left to right; 3 turned 180 degrees; 4 mirrored top to bottom; 5
// transposed; 6 to be turned 90 degrees clockwise; 7 transversed; 8 to be
// turned 90 degrees anticlockwise). Read from the first of `cargas` (the
// payloads of a JPEG's APP1 segments in file order, as cargas_app1 gives
// them, or the one a decoder kept) that starts with kFirmaExif, the same
// block the other readers take. 1 when there is no such block, no such tag, a tag of
// another type or count, or a value outside 1..8: a photo is never turned
// on a guess. Never throws.
int orientacion_exif(const std::vector<std::string_view>& cargas);

// The payloads of the APP1 segments before the first scan, in order: where
// EXIF and XMP live, apart from the larger segments of other kinds (a
// thermal camera's raw readings) that a search for XMP need not read.
std::vector<std::string_view> cargas_app1(std::string_view jpeg);

// `numerador`/`denominador` (denominador > 0), negated when `negativo`, as
// text with a sign and `decimales` digits after the point (0..18), rounded
// half away from zero; zero is always "+0.00…".
std::string decimal_con_signo(uint64_t numerador, uint64_t denominador, bool negativo,
                              int decimales);

// Where the metadata segments end: the offset of the first scan's marker
// (SOS), or of the first byte the segment walk could not make sense of, in
// a file that starts with a JPEG SOI marker; 0 in any other file.
std::size_t fin_de_cabecera_jpeg(std::string_view jpeg) noexcept;

// fin_de_cabecera_jpeg of every file that starts with `inicio`, once these
// first bytes settle it (more of the file could not move it); nullopt while
// they don't. The file's first that many bytes are then all that
// fin_de_cabecera_jpeg and leer_gps_exif look at: on them both give what
// they give on the whole file.
std::optional<std::size_t> fin_de_cabecera_fijo(std::string_view inicio) noexcept;

// How much of a file's start is looked at for its metadata segments: those
// of every camera we know fit (thermal photos carry the most, about 740 KB
// of raw readings), and a bound keeps memory flat.
inline constexpr std::size_t kMaxCabeceraJpeg = 2 * 1024 * 1024;

// The first bytes of the file `archivo` up to fin_de_cabecera_jpeg of them,
// read a piece at a time: at most kMaxCabeceraJpeg of them, all of a shorter
// file that never settles. Throws ErrorFoto (archivos/archivo.h) when the
// file can't be opened or read, and for lack of memory.
std::string leer_cabecera_jpeg(const ArchivoOrigen& archivo);

}  // namespace stamping

#endif  // METADATOS_EXIF_GPS_H_
