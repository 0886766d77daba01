/*
 * Turns the command line into an Opciones, or into an exit status with the reason already written.
 * CLI11 parses into local variables and fields of Opciones, while small validators refuse bad
 * words in Spanish during the parse. What needs more than one option, the fonts or a file is
 * checked afterwards: leftover arguments, empty folders, the caption, the logo and the PDF
 * settings, in that order, stopping at the first problem. The conversions at the end take their
 * words for granted, so they rely on the validators having run.
 */
#include "cli/opciones.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <thread>

#include "cli/opciones_leyenda.h"
#include "estampado/logotipo.h"
#include "leyenda/texto.h"
#include "lote/huella.h"

namespace cli {
namespace {

constexpr char kPrograma[] = "generador-overlay-cli";
// The window's warning for the same fault, in one line.
constexpr char kFaltanCarpetas[] =
    "Faltan carpetas. Por favor, indica las rutas de origen y destino.";

// Accepts a whole number from 1 to kMaxHilos; the message says what is
// wrong in Spanish (CLI11 puts the option's name before it).
std::string validar_hilos(const std::string& texto) {
  // The digit and length tests come first, so std::stoul sees at most four digits and can neither
  // throw nor overflow. "0" passes them and is refused by the range; "-1", "+2" and "" fail here.
  const bool digitos = !texto.empty() && texto.size() <= 4 &&
                       std::all_of(texto.begin(), texto.end(),
                                   [](char c) { return c >= '0' && c <= '9'; });
  if (!digitos || std::stoul(texto) < 1 || std::stoul(texto) > kMaxHilos) {
    return "debe ser un número entero de 1 a " + std::to_string(kMaxHilos) + ", no «" + texto +
           "»";
  }
  return {};
}

// An option taking one of two words, which `de_palabra` knows: the help
// names them as its type, and anything else is refused with a Spanish
// sentence naming both.
template <class Valor>
CLI::Option* opcion_de_dos_palabras(CLI::App& app, const std::string& nombre,
                                    std::string& palabra, const std::string& ayuda,
                                    std::optional<Valor> (*de_palabra)(std::string_view),
                                    const std::string& a, const std::string& b) {
  // Captures by value because the validator is kept by the app and runs during the parse, after
  // this function has returned and its string arguments may be gone. An empty result tells CLI11
  // that the word is accepted.
  auto validar = [=](const std::string& texto) -> std::string {
    if (de_palabra(texto)) return {};
    return "debe ser «" + a + "» o «" + b + "», no «" + texto + "»";
  };
  // Stores the word itself, not its Valor: the caller converts it after the parse with the same
  // de_palabra, which also covers a default that was never typed.
  return app.add_option(nombre, palabra, ayuda)
      ->type_name(a + "|" + b)
      ->check(CLI::Validator(validar, "", nombre));
}

// Compares text, not numbers, so "02" is refused, and the later std::stoi can only meet 1, 2 or 4.
std::string validar_fotos_por_pagina(const std::string& texto) {
  if (texto == "1" || texto == "2" || texto == "4") return {};
  return "debe ser 1, 2 o 4, no «" + texto + "»";
}

// The first part of CLI11's message, up to the colon: the option it is
// about.
std::string opcion_del_error(const CLI::Error& e) {
  const std::string texto = e.what();
  // Without a colon, find gives npos and the whole message is returned.
  return texto.substr(0, texto.find(':'));
}

// CLI11 words its errors in English; the ones these arguments can raise
// are said again in Spanish.
std::string mensaje_de_error(const CLI::Error& e) {
  const std::string tipo = e.get_name();
  // ORIGEN and DESTINO are the only options marked as required, so this error can only mean a
  // missing folder. Marking another one as required would make the sentence wrong.
  if (tipo == "RequiredError") return kFaltanCarpetas;
  // CLI11's text already starts with the option, and the validator's Spanish follows it: "-j 0"
  // gives "Valor no válido para --hilos: debe ser un número entero de 1 a ...".
  if (tipo == "ValidationError") return std::string("Valor no válido para ") + e.what();
  if (tipo == "ArgumentMismatch" || tipo == "ConversionError")
    return "Falta un valor válido para " + opcion_del_error(e);
  return std::string("Argumentos no válidos: ") + e.what();
}

void explicar_uso(std::ostream& err, const std::string& problema) {
  err << problema << "\nUso: " << kPrograma << " [OPCIONES] ORIGEN DESTINO\n"
      << "Más información: " << kPrograma << " --help\n";
}

}  // namespace

// Has three ways out: options with status 0 to go on with the run; no options and CLI11's own
// status after help or version; no options and kSalidaUso after a problem, which is explained on
// `err`. The caller must look at whether `opciones` is set, since a status of 0 alone does not
// tell a run from a request for help.
Analisis analizar_argumentos(int argc, const char* const* argv, unsigned hilos_por_defecto,
                             std::ostream& out, std::ostream& err) {
  Opciones o;
  // std::thread::hardware_concurrency may give 0 when the count is unknown, and a large machine
  // may exceed the limit; both ends are brought into the range that validar_hilos asks of a typed
  // value.
  o.hilos = std::clamp(hilos_por_defecto, 1u, kMaxHilos);

  CLI::App app(
      "Estampa cada foto JPEG de ORIGEN con la banda y el texto del Generador de Overlay "
      "y escribe las copias en DESTINO/overlay, varias a la vez.",
      kPrograma);
  // The formatter is shared with the app, so changing it here changes the help that app.exit
  // prints.
  auto formato = app.get_formatter();
  formato->label("Usage", "Uso");
  formato->label("OPTIONS", "OPCIONES");
  formato->label("Positionals", "Argumentos");
  formato->label("REQUIRED", "");
  formato->column_width(28);
  // Options take their group from these defaults when they are created, so this must come before
  // the help flag and the others; one added earlier would be listed under CLI11's English heading.
  app.option_defaults()->group("Opciones");
  app.set_help_flag("-h,--help", "Muestra esta ayuda y termina.");
  app.set_version_flag("--version", std::string(kPrograma) + " " + std::string(lote::version_programa()),
                       "Muestra la versión y termina.");
  app.footer(
      "Estado de salida: 0 si se estamparon todas las fotos (o no había ninguna), 1 si alguna "
      "falló, 2 si los argumentos no son válidos o no se pudo preparar la carpeta de salida, "
      "la de origen o el informe, 130 o 143 si se interrumpió con Ctrl-C o SIGTERM.");
  // Unknown arguments are collected and refused below, in Spanish.
  app.allow_extras();

  // The app keeps references to the variables it fills, so each must live until the parse is over,
  // and holds its default until then.
  app.add_option("ORIGEN", o.origen, "Carpeta con las fotos (.jpg o .jpeg).")
      ->required()
      ->type_name("");
  app.add_option("DESTINO", o.destino, "Carpeta donde se crea la carpeta «overlay».")
      ->required()
      ->type_name("");
  app.add_option("-j,--hilos", o.hilos,
                 "Fotos que se estampan a la vez (por defecto, los núcleos: " +
                     std::to_string(hilos_por_defecto) + ").")
      ->type_name("N")
      ->check(CLI::Validator(validar_hilos, "", "hilos"));
  app.add_flag("-r,--subcarpetas", o.subcarpetas,
               "Incluye las fotos de todas las subcarpetas; cada copia va a la misma "
               "subcarpeta dentro de «overlay».");
  app.add_flag("--conservar-metadatos", o.copia.conservar_metadatos,
               "Copia en cada foto estampada el EXIF y el XMP del original (posición, fecha, "
               "cámara), con la orientación y el tamaño de la copia.");
  app.add_flag("--calidad-original", o.copia.calidad_original,
               "Vuelve a comprimir solo la franja de la leyenda: el resto de cada foto conserva "
               "sus datos JPEG tal cual, sin otra pérdida de calidad. Las fotos que no lo "
               "permiten se estampan como siempre y el informe dice por qué.");
  // The initial words are the defaults and go through the same conversion as typed ones, so they
  // must be words that the conversion knows.
  std::string banda = "abajo", tamano = "normal";
  opcion_de_dos_palabras(app, "--banda", banda,
                         "Dónde va la banda de la leyenda: abajo (por defecto) o arriba, en la "
                         "foto tal como se ve.",
                         stamping::posicion_de_palabra, "abajo", "arriba");
  opcion_de_dos_palabras(app, "--tamano", tamano,
                         "Alto de la banda: normal (por defecto, 1/20 del alto de la foto) o "
                         "grande (1,6 veces más alta, con la letra mayor si cabe).",
                         stamping::tamano_de_palabra, "normal", "grande");
  std::string logo;
  app.add_option("--logo", logo,
                 "Logotipo (PNG, con su transparencia, o JPEG) a la izquierda de la banda, a la "
                 "altura de la banda.")
      ->type_name("ARCHIVO");
  app.add_flag("--omitir-hechas", o.omitir_hechas,
               "No vuelve a estampar las fotos cuya copia ya está en DESTINO/overlay completa, "
               "hecha de esa misma foto con esta versión y estas mismas opciones; "
               "cuentan como hechas.");
  app.add_flag("--mapa", o.mapa,
               "Guarda DESTINO/overlay/mapa.kml: un punto por foto con posición, con su leyenda "
               "y su copia, para Google Earth o un SIG.");
  bool pdf = false;
  std::string papel = "a4", fotos_por_pagina = "2";
  informe::OpcionesInforme ajustes_pdf;
  app.add_flag("--pdf", pdf,
               "Guarda DESTINO/overlay/informe.pdf: portada con la vista del vuelo, cada foto con "
               "sus valores y un índice, para imprimir o enviar.");
  // The option pointers are kept to ask count() after the parse: the text alone can't tell an
  // option given as "" from one not given. They belong to the app.
  const CLI::Option* con_titulo =
      app.add_option("--pdf-titulo", ajustes_pdf.titulo,
                     "Título del informe (por defecto, el nombre de la carpeta de origen).")
          ->type_name("TEXTO");
  const CLI::Option* con_autor =
      app.add_option("--pdf-autor", ajustes_pdf.autor,
                     "Línea de autor del informe: una empresa, un piloto (por defecto, ninguna).")
          ->type_name("TEXTO");
  const CLI::Option* con_papel =
      opcion_de_dos_palabras(app, "--pdf-papel", papel,
                             "Papel del informe: a4 (por defecto) o carta.",
                             informe::papel_de_nombre, "a4", "carta");
  const CLI::Option* con_fotos =
      app.add_option("--pdf-fotos-por-pagina", fotos_por_pagina,
                     "Fotos en cada página del informe: 1, 2 (por defecto) o 4.")
          ->type_name("1|2|4")
          ->check(CLI::Validator(validar_fotos_por_pagina, "", "fotos"));
  app.add_flag("-q,--silencioso", o.silencioso, "No escribe nada más que las fotos que fallan.");
  app.add_option("--informe", o.informe,
                 "Informe de cada foto: estampada o no, salida o motivo, valores leídos.")
      ->type_name("ARCHIVO.json");
  // lista and texto have no default word here; whether they were given is passed on to leyenda_de,
  // while coordenadas and unidades go as plain words.
  std::string lista, texto, coordenadas = "decimal", unidades = "m";
  const CLI::Option* con_lista =
      app.add_option("--leyenda", lista,
                     "Piezas de la leyenda, separadas por comas: posicion, altitud, "
                     "altitud-relativa, fecha, rumbo, texto, credito (por defecto: posicion, "
                     "altitud, altitud-relativa, credito). Salen siempre en ese orden.")
          ->type_name("LISTA")
          ->check(CLI::Validator(validar_lista_leyenda, "", "leyenda"));
  const CLI::Option* con_texto =
      app.add_option("--texto", texto,
                     "Texto propio de la leyenda (proyecto, cliente, piloto): una línea de hasta "
                     "120 caracteres.")
          ->type_name("TEXTO")
          ->check(CLI::Validator(validar_texto_propio, "", "texto"));
  opcion_de_dos_palabras(app, "--coordenadas", coordenadas,
                         "Coordenadas como están en la foto (decimal, por defecto) o en grados, "
                         "minutos y segundos (gms).",
                         stamping::coordenadas_de_palabra, "decimal", "gms");
  opcion_de_dos_palabras(app, "--unidades", unidades,
                         "Altitudes en metros (m, por defecto) o en pies (ft).",
                         stamping::unidades_de_palabra, "m", "ft");

  try {
    // Validators run in here, and a missing folder is raised here too, so it is reported before
    // any unknown argument.
    app.parse(argc, argv);
  } catch (const CLI::Success& e) {
    // Asking for help or the version also arrives as an exception. CLI::Success derives from
    // CLI::Error, so it must be caught first, or --help would be explained as a wrong argument.
    return {.opciones = std::nullopt, .salida = app.exit(e, out, err)};
  } catch (const CLI::Error& e) {
    explicar_uso(err, mensaje_de_error(e));
    return {.opciones = std::nullopt, .salida = kSalidaUso};
  }
  if (!app.remaining().empty()) {
    // Names just the first one, even if several were left over.
    explicar_uso(err, "Argumento no reconocido: " + app.remaining().front());
    return {.opciones = std::nullopt, .salida = kSalidaUso};
  }
  // An argument given as "" satisfies required(), so empty folders are caught here, with the same
  // sentence as missing ones.
  if (o.origen.empty() || o.destino.empty()) {
    explicar_uso(err, kFaltanCarpetas);
    return {.opciones = std::nullopt, .salida = kSalidaUso};
  }
  // An option not given goes as nullopt, not as an empty string, so leyenda_de can tell "--texto
  // ''" from no --texto at all.
  LeyendaPedida leyenda =
      leyenda_de(con_lista->count() ? std::optional(lista) : std::nullopt,
                 con_texto->count() ? std::optional(texto) : std::nullopt, coordenadas, unidades);
  // The system's fonts are looked up only for an own text that has passed the other checks; a run
  // without one skips that work. A missing glyph becomes an ordinary caption error, and
  // value_or("") leaves the error empty when there is none.
  if (leyenda.error.empty() && leyenda.opciones.texto_propio) {
    leyenda.error = stamping::falta_de_glifos(leyenda.opciones.texto,
                                              *stamping::CatalogoFuentes::nuevo_del_sistema())
                        .value_or("");
  }
  if (!leyenda.error.empty()) {
    explicar_uso(err, leyenda.error);
    return {.opciones = std::nullopt, .salida = kSalidaUso};
  }
  o.leyenda = std::move(leyenda.opciones);
  // The validators have let only known words through.
  o.copia.banda.posicion = *stamping::posicion_de_palabra(banda);
  o.copia.banda.tamano = *stamping::tamano_de_palabra(tamano);
  // An empty path counts as no logo, the same as leaving the option out.
  if (!logo.empty()) {
    // Read once, now: a logo that can't be used stops the run before any
    // photo is stamped.
    try {
      o.copia.banda.logo = stamping::Logotipo::leer(stamping::ArchivoOrigen(logo));
    } catch (const stamping::ErrorLogotipo& e) {
      // The arguments were well formed, so just the reason is written, without the usage lines,
      // though the status is the same.
      err << stamping::no_se_puede_leer_logotipo(logo, e) << '\n';
      return {.opciones = std::nullopt, .salida = kSalidaUso};
    }
  }
  // Any of the --pdf-... options asks for the report by itself: "--pdf-papel carta" without --pdf
  // still sets o.pdf, with 2 photos per page. With none of them o.pdf keeps its initial state and
  // the default words are ignored.
  if (pdf || con_titulo->count() || con_autor->count() || con_papel->count() ||
      con_fotos->count()) {
    // Dereferenced without a test: papel is "a4" or a word that the same function accepted during
    // the parse.
    ajustes_pdf.papel = *informe::papel_de_nombre(papel);
    ajustes_pdf.fotos_por_pagina = std::stoi(fotos_por_pagina);
    o.pdf = std::move(ajustes_pdf);
  }
  return {.opciones = std::move(o), .salida = 0};
}

}  // namespace cli
