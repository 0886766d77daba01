// A photo's EXIF and XMP made fit for a stamped copy of it whose pixels are
// upright and `ancho` × `alto`: the APP1 segments the copy carries, and what
// was left out and why.
//
// Only APP1 segments are looked at, and of those only EXIF ("Exif\0\0" and a
// TIFF block), XMP ("http://ns.adobe.com/xap/1.0/\0" and a packet) and
// extended XMP ("http://ns.adobe.com/xmp/extension/\0"). Other segments (a
// thermal camera's readings, ICC profiles, MPF, JFIF) are neither carried
// nor reported here.
//
// EXIF is patched in place: the block keeps its length and every offset, so
// the maker note, the GPS IFD and all they point to stay valid and byte for
// byte as they were. Where present, and every occurrence of a repeated tag:
//   IFD0      Orientation (0x0112) reads 1, ImageWidth (0x0100) `ancho`,
//             ImageLength (0x0101) `alto`;
//   Exif IFD  PixelXDimension (0xA002) `ancho`, PixelYDimension (0xA003)
//             `alto`, in each distinct Exif IFD an IFD0 pointer (0x8769, a
//             LONG or IFD of count 1) leads to.
// A SHORT or LONG of count 1 keeps its type. A SHORT too small for its new
// value (above 65535: never for a JPEG copy, whose sides are 16-bit), or an
// entry of any other type or count, is rewritten within its 12 bytes as a
// SHORT of count 1 (a LONG when the value needs it); a value it pointed to
// stays where it was, unreferenced. IFD0's link to the next IFD reads 0, so
// IFD1 and its thumbnail, a picture of the unstamped original, are no longer
// reached; their bytes stay in the block, unread.
//
// Hostile EXIF never makes a read or a write leave the block. Only IFD0 and
// the Exif IFDs it points to are walked, never a chain of links, so a loop
// of offsets can't spin. Entries after the first one cut off by the block's
// end, and a link that lies outside it, are left as they are: no reader can
// reach them. After patching, the block is walked again; unless every tag
// above then reads its new value and the link reads 0 (hostile offsets can
// make one patch land on another, or on the header; an entry cut off inside
// its value can't be rewritten), the EXIF is left out, as it is when its
// header or IFD0's count can't be read, or IFD0 points to more than four
// distinct Exif IFDs (cameras write one; the bound keeps a hostile block's
// walk short): nothing is carried that the copy's own pixels contradict.
//
// XMP: tiff:Orientation reads 1, tiff:ImageWidth and exif:PixelXDimension
// `ancho`, tiff:ImageLength and exif:PixelYDimension `alto`, wherever one is
// an attribute (name="value" or name='value', white space allowed around the
// '=') or an element of text (<name ...>value</name>: the text up to its own
// closing tag, the opening tag's attributes kept). The packet may change
// length. Names are matched with these prefixes, case-sensitive and whole;
// an occurrence that is neither form (inside a longer name, in running text,
// a closing tag, an empty element) is not a value and stays. One that looks
// like either form but can't be patched (a quote never closed, an element
// whose text is followed by anything but its closing tag) leaves the XMP out.
//
// Extended XMP is left out: it holds what did not fit the packet, in
// practice large pictures of the original's pixels (depth maps, panorama
// sources) that the stamped, upright copy contradicts. The packet's
// xmpNote:HasExtendedXMP then names a GUID no segment carries, which readers
// take as no extension.
//
// Only the first EXIF and the first XMP segment are considered: a second of
// either would contradict the first (EXIF spread over several segments is
// no standard form, and readers don't join it). Later ones are left out,
// also when the first is.
//
// A segment whose payload, identifier included, would exceed
// kMaxCargaSegmento bytes can't be written and is left out.
//
// What was left out, one line each in the order met, for a report:
//   "EXIF ilegible"                 its header or IFD0 unreadable, or
//                                   more than four Exif IFDs
//   "EXIF dañado: su orientación o su tamaño no se pueden corregir"
//   "EXIF demasiado grande (70000 bytes)"
//   "EXIF repetido: solo se copia el primero"
//   "XMP dañado: tiff:Orientation no se puede corregir" (the name met)
//   "XMP demasiado grande (65536 bytes)"
//   "XMP repetido: solo se copia el primero"
//   "XMP extendido: no se copia (3 segmentos)"  one line for all, last
#ifndef METADATOS_COPIA_METADATOS_H_
#define METADATOS_COPIA_METADATOS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace stamping {

// A JPEG segment's length field counts itself: 65535 - 2 bytes of payload.
inline constexpr std::size_t kMaxCargaSegmento = 65533;

struct MetadatosCopia {
  // APP1 payloads, identifier included, to write as they are: the EXIF one
  // first, then the XMP one; each may be missing.
  std::vector<std::string> segmentos;
  // What was left out and why, in Spanish.
  std::vector<std::string> omitidos;

  bool operator==(const MetadatosCopia&) const = default;
};

// `cargas` are the payloads of a photo's APP1 segments in file order, as
// cargas_app1() (metadatos/exif_gps.h) gives them. Never throws but for
// lack of memory.
MetadatosCopia metadatos_para_copia(const std::vector<std::string_view>& cargas,
                                    uint32_t ancho, uint32_t alto);

// The same over the segments before the first scan of `cabecera`, a JPEG's
// bytes from its start (leer_cabecera_jpeg() reads them from a file).
MetadatosCopia metadatos_para_copia(std::string_view cabecera, uint32_t ancho, uint32_t alto);

}  // namespace stamping

#endif  // METADATOS_COPIA_METADATOS_H_
