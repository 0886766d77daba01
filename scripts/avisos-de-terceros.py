#!/usr/bin/env python3
"""The third-party notices of the Windows packages, made from the sources
actually built, and the check that nothing shipped goes without them.

  avisos-de-terceros.py extraer FUENTE PAQUETE VERSION DESTINO
      Keeps the licence material of an unpacked Debian source package in
      DESTINO: debian/copyright, the upstream licence files, and Qt's
      attribution files (qt_attribution.json) with the licences they name.

  avisos-de-terceros.py generar --build DIR --paquete DIR --origenes FILE
          --bibliotecas FILE [--compilado FILE]... --salida FILE
      Writes AVISOS-DE-TERCEROS.txt for the package folder. Each file of the
      folder has its origin in ORIGENES ("path<TAB>origin", one a line);
      a file made by this repository's build is ours, any other belongs to
      the Debian source package its origin comes from: a library prefix of
      BIBLIOTECAS ("prefix<TAB>dir:NOTICES_DIR" or "prefix<TAB>dpkg:PACKAGE")
      or the installed Debian package that owns it. The libraries the
      programs are built with are those prefixes that the build commands of
      the shipped programs use; the --compilado files (the toolchain's
      static runtime, the compiled-in face) belong to their Debian packages.

  avisos-de-terceros.py comprobar --zip ZIP --build DIR --bibliotecas FILE
      Fails, naming them, when a file in the zip is listed by no entry of
      its notices, or when a library the programs are built with has none.

Every entry gives the component's name, the Debian source package and
version, the files it covers, the copyright file whole, its upstream
licence files, and for Qt its bundled third-party code; the licence texts a
copyright file only refers to (/usr/share/common-licenses) follow at the end.
"""

import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import urllib.parse
import zipfile
from pathlib import Path

NOMBRE_AVISOS = "AVISOS-DE-TERCEROS.txt"
PROGRAMA = "Generador de Overlay"

# Readable names of the source packages; any other shows its own.
NOMBRES = {
    "qt6-base": "Qt 6: Qt Core, Qt GUI, Qt Widgets y el complemento de Windows (qtbase)",
    "qt6-translations": "Traducciones de Qt 6 (qttranslations)",
    "libjpeg-turbo": "libjpeg-turbo",
    "freetype": "FreeType",
    "harfbuzz": "HarfBuzz",
    "fonts-dejavu": "Tipos de letra DejaVu (DejaVu Sans Bold, compilado en los programas)",
    "gcc-mingw-w64": "Biblioteca de ejecución de GCC (libstdc++, libgcc) para MinGW-w64",
    "mingw-w64": "Biblioteca de ejecución de MinGW-w64 (CRT y winpthreads)",
    "cli11": "CLI11",
    "nlohmann-json3": "JSON for Modern C++ (nlohmann/json)",
}

# The licence in a few words, where the copyright file does not say it in
# a machine-readable header.
LICENCIAS = {
    "qt6-base": "LGPL-3.0 (Qt se ofrece bajo LGPL-3.0, GPL-2.0 o GPL-3.0; aquí se usa la LGPL-3.0)",
    "libjpeg-turbo": "IJG, BSD-3-Clause y Zlib",
    "freetype": "FreeType License (FTL) o GPL-2.0; aquí se usa la FTL",
    "cairo": "LGPL-2.1 o MPL-1.1; aquí se usa la MPL-1.1",
    "pixman": "MIT y licencias permisivas afines (ver su archivo de copyright)",
    "gcc-mingw-w64": "GPL-3.0 o posterior con la GCC Runtime Library Exception 3.1",
}

# Statements that a licence asks to be shown in the documentation.
NOTAS = {
    "libjpeg-turbo": [
        "This software is based in part on the work of the Independent JPEG Group.",
    ],
    "cairo": [
        "cairo va compilado dentro de los programas, sin cambios, a partir del paquete fuente de "
        "Debian {fuente} {version}; se usa bajo la Mozilla Public License 1.1 (COPYING-MPL-1.1, "
        "abajo), y su código fuente es el de ese paquete.",
    ],
    "qt6-base": [
        "Qt se usa bajo la GNU Lesser General Public License, versión 3 (LGPL-3.0); sus textos "
        "y el de la GPL-3.0 en que se apoya están al final de este archivo.",
        "Las bibliotecas de Qt van en sus propias DLL ({archivos}), compiladas sin cambios a "
        "partir del paquete fuente de Debian {fuente} {version} por scripts/build-windows.sh, "
        "del repositorio de {programa}, que las vuelve a compilar igual. Los programas cargan "
        "Qt de esas DLL: puede sustituirlas por otra compilación compatible de Qt 6.",
    ],
}

# Qt's bundled code that this qtbase build does not compile, or that no
# shipped file holds, by attribution Id: kept in step with the options of
# compilar_qt in scripts/build-windows.sh. Any Id not named here is listed.
# Every Vulkan-related Id (the memory allocator, the API registry) is left
# out by one rule, since the build turns Vulkan off as a whole.
PREFIJOS_NO_INCLUIDOS = {"vulkan": "Vulkan desactivado"}
QT_NO_INCLUIDO = {
    "extra-cmake-modules": "parte del sistema de compilación",
    "kwin": "parte del sistema de compilación",
    "android-native-style": "solo Android",
    "android-gradle-wrapper": "solo Android",
    "forkfd": "solo Unix",
    "libjpeg": "formato JPEG de Qt desactivado",
    "libpsl": "Qt Network desactivado",
    "psl": "Qt Network desactivado",
    "pixman": "solo ARM NEON",
    "vera_font": "solo WebAssembly",
    "dejayvu": "solo WebAssembly",
    "xcb-xinput": "solo XCB (Linux)",
    "qeventdispatcher_cf": "solo macOS",
    "cocoa-platform-plugin": "solo macOS",
    "libdbus-1-headers": "Qt D-Bus desactivado",
    "opengl-headers": "OpenGL desactivado",
    "opengl-es2-headers": "OpenGL desactivado",
    "valgrind": "Qt Test, que no se distribuye",
    "cycle": "Qt Test, que no se distribuye",
    "linuxperf": "Qt Test, que no se distribuye",
    "catch2": "pruebas de Qt",
}

LICENCIAS_COMUNES = re.compile(r"/usr/share/common-licenses/([A-Za-z0-9][A-Za-z0-9.+_-]*[A-Za-z0-9+])")
ARCHIVO_DE_LICENCIA = re.compile(r"^(LICEN[CS]E|COPYING|COPYRIGHT|FTL|GPL|README\.ijg)", re.IGNORECASE)
RAYA = "#" * 78


class Error(Exception):
    pass


def leer(ruta):
    return Path(ruta).read_text(encoding="utf-8", errors="replace")


# ------------------------------------------------------------------ extraer

def extraer(fuente, paquete, version, destino):
    fuente, destino = Path(fuente), Path(destino)
    copiados = []

    def copiar(relativa):
        origen = fuente / relativa
        if not origen.is_file():
            raise Error(f"{paquete}: falta {relativa}")
        (destino / relativa).parent.mkdir(parents=True, exist_ok=True)
        shutil.copy2(origen, destino / relativa)

    copiar("debian/copyright")
    # Upstream licence files at the top and in docs/ (FreeType keeps its FTL there).
    for carpeta in (fuente, fuente / "docs"):
        if carpeta.is_dir():
            for archivo in sorted(carpeta.iterdir()):
                if archivo.is_file() and ARCHIVO_DE_LICENCIA.match(archivo.name):
                    relativa = archivo.relative_to(fuente).as_posix()
                    copiar(relativa)
                    copiados.append(relativa)
    # Qt's attribution files, with every licence file they name.
    for atribucion in sorted(fuente.rglob("qt_attribution.json")):
        relativa = atribucion.relative_to(fuente)
        copiar(relativa.as_posix())
        for entrada in entradas_de_atribucion(atribucion):
            for licencia in archivos_de_licencia(entrada):
                nombre = os.path.normpath(relativa.parent / licencia)
                if (fuente / nombre).is_file():
                    copiar(nombre)
    (destino / "fuente").write_text(f"{paquete} {version}\n", encoding="utf-8")
    (destino / "licencias.txt").write_text("".join(f"{c}\n" for c in copiados), encoding="utf-8")


def entradas_de_atribucion(ruta):
    # Qt's own reader accepts line breaks inside strings; so must this one.
    datos = json.loads(leer(ruta), strict=False)
    return datos if isinstance(datos, list) else [datos]


def archivos_de_licencia(entrada):
    archivos = entrada.get("LicenseFiles") or entrada.get("LicenseFile") or []
    return [archivos] if isinstance(archivos, str) else list(archivos)


# ------------------------------------------------------------------ components

class Componente:
    def __init__(self, fuente, version, copyright, licencias=(), atribuciones=()):
        self.fuente = fuente
        self.version = version
        self.copyright = Path(copyright)
        self.licencias = list(licencias)  # (name, path) of upstream licence files
        self.atribuciones = list(atribuciones)  # qt_attribution.json files
        self.archivos = set()  # files of the package
        self.dentro_de = set()  # programs it is compiled into


def componente_dpkg(binario):
    salida = ejecutar(["dpkg-query", "-W", "-f", "${source:Package}\t${source:Version}", binario])
    fuente, version = salida.split("\t")
    copyright = Path("/usr/share/doc") / binario / "copyright"
    if not copyright.is_file():
        raise Error(f"{binario} no tiene {copyright}")
    return Componente(fuente, version, copyright)


def componente_de_carpeta(carpeta):
    carpeta = Path(carpeta)
    if not (carpeta / "fuente").is_file():
        raise Error(f"{carpeta}: faltan los avisos de la fuente (scripts/build-windows.sh los guarda)")
    fuente, version = leer(carpeta / "fuente").split()
    licencias = [(nombre, carpeta / nombre) for nombre in leer(carpeta / "licencias.txt").split()]
    return Componente(fuente, version, carpeta / "debian/copyright", licencias,
                      sorted(carpeta.rglob("qt_attribution.json")))


def componente_de_origen(origen):
    """The component of a BIBLIOTECAS origin: "dir:NOTICES_DIR" or "dpkg:PACKAGE"."""
    if origen.startswith("dir:"):
        return componente_de_carpeta(origen[4:])
    if origen.startswith("dpkg:"):
        return componente_dpkg(origen[5:])
    raise Error(f"origen desconocido: {origen}")


def ejecutar(orden):
    return subprocess.run(orden, check=True, capture_output=True, text=True).stdout.strip()


def paquete_dueno(ruta):
    """The installed Debian package that holds `ruta`, or None."""
    resultado = subprocess.run(["dpkg", "-S", os.path.realpath(ruta)], capture_output=True, text=True)
    if resultado.returncode != 0:
        resultado = subprocess.run(["dpkg", "-S", str(ruta)], capture_output=True, text=True)
    if resultado.returncode != 0:
        return None
    return resultado.stdout.split(":")[0].split(",")[0].strip()


def leer_bibliotecas(ruta):
    """prefix -> origins ("dir:..." or "dpkg:...")."""
    bibliotecas = {}
    for linea in leer(ruta).splitlines():
        if linea.strip():
            prefijo, origen = linea.split("\t")
            bibliotecas.setdefault(os.path.normpath(prefijo), []).append(origen)
    return bibliotecas


def prefijos_del_build(build):
    cache = leer(Path(build) / "CMakeCache.txt")
    valor = re.search(r"^OVERLAY_WIN_PREFIJOS:[A-Z]+=(.*)$", cache, re.MULTILINE)
    if not valor:
        raise Error(f"{build} no dice con qué bibliotecas se compiló (OVERLAY_WIN_PREFIJOS)")
    return [os.path.normpath(p) for p in valor.group(1).split(";") if p]


def prefijos_usados(build, programa):
    """The library prefixes that the build commands of `programa` name."""
    objetivo = os.path.relpath(programa, build) if os.path.isabs(programa) else programa
    ordenes = ejecutar(["ninja", "-C", str(build), "-t", "commands", objetivo])
    return {p for p in prefijos_del_build(build) if p + "/" in ordenes}


def programas_del_build(build, paquete):
    """Shipped programs (name in the package) -> their path in the build."""
    programas = {}
    for exe in sorted(Path(paquete).glob("*.exe")):
        encontrados = [p for p in Path(build).rglob(exe.name) if "paquete" not in p.parts]
        if len(encontrados) != 1:
            raise Error(f"{exe.name}: no se sabe qué programa del build es ({len(encontrados)} candidatos)")
        programas[exe.name] = encontrados[0]
    return programas


# ------------------------------------------------------------------ generar

def generar(args):
    build = Path(args.build).resolve()
    paquete = Path(args.paquete).resolve()
    raiz = Path(__file__).resolve().parent.parent
    bibliotecas = leer_bibliotecas(args.bibliotecas)
    componentes = {}

    def componente(origen):
        nuevo = componente_de_origen(origen)
        return componentes.setdefault(nuevo.fuente, nuevo)

    # The files of the package, each by where it came from.
    origenes = dict(linea.split("\t") for linea in leer(args.origenes).splitlines() if linea)
    propios = {NOMBRE_AVISOS}  # this file, made here
    for archivo in sorted(p.relative_to(paquete).as_posix() for p in paquete.rglob("*") if p.is_file()):
        if archivo == NOMBRE_AVISOS:
            continue
        if archivo not in origenes:
            raise Error(f"{archivo}: no consta de dónde viene (scripts/build-windows.sh, poner)")
        origen = os.path.normpath(origenes[archivo])
        if Path(origen).is_relative_to(build) or Path(origen).is_relative_to(raiz):
            propios.add(archivo)
            continue
        prefijo = next((p for p in bibliotecas if Path(origen).is_relative_to(p)), None)
        if prefijo:
            for o in bibliotecas[prefijo]:
                componente(o).archivos.add(archivo)
            continue
        dueno = paquete_dueno(origen)
        if not dueno:
            raise Error(f"{archivo}: {origen} no es de este repositorio, de una biblioteca compilada "
                        "ni de un paquete de Debian instalado")
        componente(f"dpkg:{dueno}").archivos.add(archivo)

    # What is compiled into the programs: the libraries their build commands
    # name, and the system's files given on the command line.
    programas = programas_del_build(build, paquete)
    for nombre, ruta in programas.items():
        for prefijo in prefijos_usados(build, ruta):
            if prefijo not in bibliotecas:
                raise Error(f"{nombre} se compila con {prefijo}, que no tiene avisos en {args.bibliotecas}")
            for o in bibliotecas[prefijo]:
                componente(o).dentro_de.add(nombre)
    for compilado in args.compilado:
        dueno = paquete_dueno(compilado)
        if not dueno:
            raise Error(f"{compilado} no es de ningún paquete de Debian instalado")
        componente(f"dpkg:{dueno}").dentro_de.update(programas)

    texto = redactar(args.version, sorted(propios), componentes)
    Path(args.salida).write_text(texto, encoding="utf-8")


def campo_dep5(texto, campo, parrafo_archivos="*"):
    """A field of the DEP-5 paragraph `Files: <parrafo_archivos>`, or None."""
    for parrafo in re.split(r"\n\s*\n", texto):
        if re.search(rf"^Files:\s*{re.escape(parrafo_archivos)}\s*$", parrafo, re.MULTILINE):
            valor = re.search(rf"^{campo}:[ \t]*(.*)$", parrafo, re.MULTILINE)
            return valor.group(1).strip() if valor else None
    return None


def redactar(version, propios, componentes):
    orden = sorted(componentes.values(), key=lambda c: (not c.archivos, c.fuente))
    comunes = {}  # resolved path -> names it was referred to by
    partes = []

    def comunes_en(texto):
        for nombre in LICENCIAS_COMUNES.findall(texto):
            ruta = Path("/usr/share/common-licenses") / nombre
            if not ruta.is_file():
                raise Error(f"se cita {ruta}, que no existe en esta máquina")
            comunes.setdefault(ruta.resolve(), set()).add(nombre)

    partes.append(titulo(f"AVISOS DE TERCEROS: {PROGRAMA} {version} para Windows"))
    partes.append("\n" + envolver(
        f"{PROGRAMA} es software libre bajo la licencia MIT (LICENSE.txt, junto a este archivo). "
        "Sus programas incluyen código de terceros, cada uno bajo su propia licencia. Abajo va, "
        "para cada componente, su nombre, el paquete fuente de Debian y la versión de que se "
        "compiló, los archivos que lo contienen o en que va compilado, su archivo de copyright "
        "completo y los textos de sus licencias. Este archivo se genera al compilar, a partir de "
        "las fuentes compiladas.") + "\n\nComponentes:\n")
    partes.append(envolver(f"1. {PROGRAMA} {version}: MIT", "  ", "     ") + "\n")
    for numero, c in enumerate(orden, start=2):
        partes.append(envolver(f"{numero}. {nombre_de(c)}: {licencia_de(c)}", "  ", "     ") + "\n")

    partes.append(titulo(f"1. {PROGRAMA} {version}"))
    partes.append(f"""Archivos: {", ".join(sorted(propios))}
Licencia: MIT

{leer(Path(__file__).resolve().parent.parent / "LICENSE").rstrip()}
""")
    for numero, c in enumerate(orden, start=2):
        copyright = leer(c.copyright)
        comunes_en(copyright)
        partes.append(titulo(f"{numero}. {nombre_de(c)}"))
        partes.append(f"""Paquete fuente de Debian: {c.fuente} {c.version}
Código fuente: apt-get source {c.fuente}={c.version}
  (https://snapshot.debian.org/package/{c.fuente}/{urllib.parse.quote(c.version, safe="+~")}/)
Licencia: {licencia_de(c)}
""")
        if c.archivos:
            partes.append(f"Archivos: {', '.join(sorted(c.archivos))}\n")
        if c.dentro_de:
            partes.append(f"Compilado dentro de: {', '.join(sorted(c.dentro_de))}\n")
        for nota in NOTAS.get(c.fuente, []):
            partes.append("\n" + envolver(nota.format(archivos=", ".join(sorted(c.archivos)), fuente=c.fuente,
                                                      version=c.version, programa=PROGRAMA)) + "\n")
        if c.fuente == "freetype":
            partes.append("\n" + credito_freetype(copyright) + "\n")
        partes.append(f"\n--- Archivo de copyright de Debian (debian/copyright) ---\n\n{copyright.rstrip()}\n")
        for nombre, ruta in c.licencias:
            texto = leer(ruta)
            comunes_en(texto)
            partes.append(f"\n--- {nombre}, del código original ---\n\n{texto.rstrip()}\n")
        if c.atribuciones:
            partes.append(atribuciones_qt(c))

    partes.append(titulo("Textos completos de las licencias que los archivos de copyright citan "
                         "como /usr/share/common-licenses/..."))
    for ruta, nombres in sorted(comunes.items(), key=lambda e: e[0].name):
        otros = sorted(nombres - {ruta.name})
        alias = f" (citada también como {', '.join(otros)})" if otros else ""
        partes.append(f"\n=== {ruta.name}{alias} ===\n\n{leer(ruta).rstrip()}\n")
    return "".join(partes).lstrip("\n")


def nombre_de(c):
    if c.fuente in NOMBRES:
        return NOMBRES[c.fuente]
    nombre = re.search(r"^Upstream-Name:\s*(.+)$", leer(c.copyright), re.MULTILINE)
    return nombre.group(1).strip() if nombre else c.fuente


def licencia_de(c):
    return LICENCIAS.get(c.fuente) or campo_dep5(leer(c.copyright), "License") or \
        "ver su archivo de copyright, abajo"


def credito_freetype(copyright):
    # The FTL asks for this credit line in the documentation.
    anios = campo_dep5(copyright, "Copyright") or ""
    rango = re.match(r"(\d{4}(?:-\d{4})?)", anios)
    return envolver(f"Portions of this software are copyright © {rango.group(1) + ' ' if rango else ''}"
                    "The FreeType Project (www.freetype.org). All rights reserved.")


def atribuciones_qt(c):
    partes = [f"\n--- Código de terceros que incluye esta compilación de Qt (qt_attribution.json) ---\n"]
    omitidos = []
    for ruta in c.atribuciones:
        for entrada in entradas_de_atribucion(ruta):
            ident = entrada.get("Id", "")
            motivo = QT_NO_INCLUIDO.get(ident) or next(
                (m for p, m in PREFIJOS_NO_INCLUIDOS.items() if ident.lower().startswith(p)), None)
            if motivo:
                omitidos.append(f"{entrada.get('Name', ident)} ({motivo})")
                continue
            partes.append(f"\n* {entrada.get('Name', ident)}"
                          f"{' ' + entrada['Version'] if entrada.get('Version') else ''}\n")
            if entrada.get("QtUsage"):
                partes.append(envolver("Uso: " + " ".join(entrada["QtUsage"].split()), "  ") + "\n")
            licencia = entrada.get("LicenseId") or entrada.get("License") or "dominio público"
            partes.append(f"  Licencia: {licencia}\n")
            if entrada.get("Copyright"):
                partes.append("  Copyright:\n" + "".join(
                    f"    {linea.strip()}\n" for linea in entrada["Copyright"].splitlines() if linea.strip()))
            for archivo in archivos_de_licencia(entrada):
                texto_licencia = ruta.parent / archivo
                if not texto_licencia.is_file():
                    raise Error(f"{ruta}: falta su licencia {archivo}")
                partes.append(f"\n  Texto de la licencia ({archivo}):\n\n" + "".join(f"    {l}".rstrip() + "\n"
                                             for l in leer(texto_licencia).rstrip().splitlines()))
    partes.append("\n" + envolver("No se compilan en esta versión, o no van en ningún archivo "
                                  "distribuido: " + "; ".join(sorted(omitidos)) + ".") + "\n")
    return "".join(partes)


def envolver(texto, sangria="", sangria_siguientes=None):
    """`texto` in lines of at most 78 characters, the first indented by
    `sangria`, the rest by `sangria_siguientes` (the same by default)."""
    siguientes = sangria if sangria_siguientes is None else sangria_siguientes
    lineas, actual = [], sangria
    for palabra in texto.split():
        if len(actual) + len(palabra) + 1 > 78 and actual.strip():
            lineas.append(actual.rstrip())
            actual = siguientes
        actual += palabra + " "
    lineas.append(actual.rstrip())
    return "\n".join(lineas)


def titulo(texto):
    return f"\n{RAYA}\n{envolver(texto, '## ')}\n{RAYA}\n"


# ------------------------------------------------------------------ comprobar

def comprobar(args):
    build = Path(args.build).resolve()
    with zipfile.ZipFile(args.zip) as z:
        nombres = [n for n in z.namelist() if not n.endswith("/")]
        raiz = nombres[0].split("/")[0]
        archivos = sorted(n[len(raiz) + 1:] for n in nombres)
        if NOMBRE_AVISOS not in archivos or "LICENSE.txt" not in archivos:
            return [f"el zip no tiene {NOMBRE_AVISOS} y LICENSE.txt junto a los programas"]
        avisos = z.read(f"{raiz}/{NOMBRE_AVISOS}").decode("utf-8")

    fallos = []
    # Every file in the zip is listed by an entry.
    listados = set()
    for linea in re.findall(r"^Archivos: (.*)$", avisos, re.MULTILINE):
        listados.update(a.strip() for a in linea.split(","))
    fallos += [f"{a}: ninguna entrada de {NOMBRE_AVISOS} lo incluye" for a in archivos if a not in listados]

    # Every library the shipped programs are built with has an entry for its
    # source package, at the version built.
    bibliotecas = leer_bibliotecas(args.bibliotecas)
    entradas = set(re.findall(r"^Paquete fuente de Debian: (\S+ \S+)$", avisos, re.MULTILINE))
    for exe in (a for a in archivos if a.endswith(".exe")):
        encontrados = [p for p in build.rglob(exe) if "paquete" not in p.parts]
        if not encontrados:
            fallos.append(f"{exe}: no está en {build}")
            continue
        for prefijo in sorted(prefijos_usados(build, encontrados[0])):
            if prefijo not in bibliotecas:
                fallos.append(f"{exe} se compila con {prefijo}, que no tiene entrada")
                continue
            for origen in bibliotecas[prefijo]:
                c = componente_de_origen(origen)
                if f"{c.fuente} {c.version}" not in entradas:
                    fallos.append(f"{exe} se compila con {c.fuente} {c.version}, que no tiene entrada")
    return fallos


# ------------------------------------------------------------------ main

def main():
    analizador = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ordenes = analizador.add_subparsers(dest="orden", required=True)
    o = ordenes.add_parser("extraer")
    o.add_argument("fuente")
    o.add_argument("paquete")
    o.add_argument("version")
    o.add_argument("destino")
    o = ordenes.add_parser("generar")
    for nombre in ("build", "paquete", "origenes", "bibliotecas", "version", "salida"):
        o.add_argument(f"--{nombre}", required=True)
    o.add_argument("--compilado", action="append", default=[])
    o = ordenes.add_parser("comprobar")
    for nombre in ("zip", "build", "bibliotecas"):
        o.add_argument(f"--{nombre}", required=True)
    args = analizador.parse_args()
    try:
        if args.orden == "extraer":
            extraer(args.fuente, args.paquete, args.version, args.destino)
        elif args.orden == "generar":
            generar(args)
        else:
            fallos = comprobar(args)
            for fallo in fallos:
                print(f"avisos: {fallo}", file=sys.stderr)
            return 1 if fallos else 0
    except Error as e:
        print(f"avisos-de-terceros: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
