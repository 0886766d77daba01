#!/usr/bin/env bash
# Cross-builds the Windows x64 programs on Debian, as root, from Debian
# packages only:
#   1. installs what is missing (MinGW-w64, nasm, ninja, meson, wine64, nsis,
#      osslsigncode);
#   2. enables Debian's source index in a file of its own and fetches the
#      source packages of libjpeg-turbo, FreeType, HarfBuzz, zlib, pixman,
#      cairo, libpng and qtbase;
#   3. builds them once into a cache outside the work tree, one folder per
#      library named by its version (reused while the version stands), and
#      keeps each source package's licence files beside them;
#   4. builds our programs against them (left out with --bibliotecas) and
#      packs dist/generador-overlay-<version>-win64.zip and -setup.exe, with
#      our licence and the third-party notices, and dist/SHA256SUMS.
#
# Usage: scripts/build-windows.sh [--bibliotecas | --sin-paquetes | --sin-qt] [BUILD_DIR]
#   --bibliotecas   stop once the libraries are in the cache
#   --sin-paquetes  build the programs and their tests, skip the zip and installer
#   --sin-qt        leave Qt out: the engine, the batch and the command-line
#                   program with their tests only, no window and no packages
# Cache root: $GENERADOR_OVERLAY_CACHE (default /var/cache/generador-overlay-win).
# Signing: when GENERADOR_OVERLAY_CERTIFICADO names a PKCS#12 certificate and
# GENERADOR_OVERLAY_CLAVE_CERTIFICADO holds its password, both programs, the
# uninstaller and the setup are Authenticode-signed (scripts/firmar-windows.sh);
# otherwise they are left unsigned, which the run says in one line.
# Each library is built in a scratch folder and renamed into place only when
# complete, so an interrupted build is never taken for a finished one.
set -euo pipefail

raiz=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cache=${GENERADOR_OVERLAY_CACHE:-/var/cache/generador-overlay-win}
toolchain="$raiz/cmake/mingw-w64-x86_64.cmake"
# Bumped when the way a library is built changes, so old builds are not reused;
# qtbase, the longest by far, has its own.
receta=1
receta_qt=2
hilos=${OVERLAY_WIN_HILOS:-2}

modo=todo
build=""
for arg in "$@"; do
  case "$arg" in
    --bibliotecas) modo=bibliotecas ;;
    --sin-paquetes) modo=programas ;;
    --sin-qt) modo=sin-qt ;;
    -*) echo "opción desconocida: $arg" >&2; exit 2 ;;
    *) build=$arg ;;
  esac
done
build=$(realpath -m "${build:-$raiz/build-win}")

paso() { printf '\n== %s (%s)\n' "$1" "$(date -u +%H:%M:%S)"; }

# ---------------------------------------------------------------- packages
instalar_paquetes() {
  local paquetes=(
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    cmake ninja-build meson nasm pkg-config dpkg-dev python3 perl
    wine64 nsis zip unzip librsvg2-bin icoutils libjpeg-turbo-progs osslsigncode openssl xvfb curl
    qt6-base-dev qt6-translations-l10n libgtest-dev googletest
    libcli11-dev nlohmann-json3-dev libcairo2-dev
    fonts-dejavu-core fonts-liberation2
  )
  local faltan=() p
  for p in "${paquetes[@]}"; do
    dpkg -s "$p" >/dev/null 2>&1 || faltan+=("$p")
  done
  if ((${#faltan[@]})); then
    paso "instalando ${faltan[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get -o DPkg::Lock::Timeout=900 update -qq
    apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${faltan[@]}"
  fi
}

# Debian's source index, in a file of its own beside debian.sources: the same
# archives and suites with Types: deb-src, other sources left as they are.
habilitar_fuentes() {
  local lista=/etc/apt/sources.list.d/generador-overlay-fuentes.sources
  if [[ ! -f $lista ]]; then
    local origen=/etc/apt/sources.list.d/debian.sources
    if [[ -f $origen ]]; then
      sed -e 's/^Types:.*/Types: deb-src/' -e '/^#/d' "$origen" > "$lista.tmp"
    else
      local suite
      suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
      printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: %s %s-updates\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n\nTypes: deb-src\nURIs: http://deb.debian.org/debian-security\nSuites: %s-security\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
        "$suite" "$suite" "$suite" > "$lista.tmp"
    fi
    mv "$lista.tmp" "$lista"
    apt-get -o DPkg::Lock::Timeout=900 update -qq
  fi
  if [[ -z $(apt-cache showsrc libjpeg-turbo 2>/dev/null) ]]; then
    apt-get -o DPkg::Lock::Timeout=900 update -qq
  fi
}

# Newest version of a source package that apt-get source would fetch.
version_fuente() {
  apt-cache showsrc "$1" | awk '/^Version:/ {print $2}' | sort -V | tail -n1
}

# Newest version of source package $1 whose files the archive serves: its
# index may name a security update whose files the mirror does not hold
# (yet), which apt-get source would fail to fetch. Only the .dsc is asked
# for, by its headers.
version_servida() {
  local v dsc
  for v in $(apt-cache showsrc "$1" | awk '/^Version:/ {print $2}' | sort -Vr); do
    dsc=$(apt-get source --print-uris -qq "$1=$v" 2>/dev/null | awk -F"'" '$2 ~ /\.dsc$/ {print $2; exit}')
    if [[ -n $dsc ]] && curl -fsI --max-time 60 "$dsc" >/dev/null 2>&1; then
      echo "$v"
      return
    fi
  done
  echo "ninguna versión de la fuente de $1 está en el archivo" >&2
  return 1
}

# Source version of installed Debian package $1.
version_instalada() {
  dpkg-query -W -f '${source:Version}' "$1"
}

# Source packages whose Debian part changes none of the original code
# (pixman 0.42.2-1's changelog: its one patch dropped, fixed upstream),
# with the installed binary package that carries their debian/copyright.
# Where the archive serves such a package's original tarball but not its
# Debian part, that tarball is what Debian compiles: it is unpacked alone,
# with the copyright file of the installed package of the same version.
declare -A copyright_instalado=([pixman]=libpixman-1-0)

# Unpacks source package $1 at version $2 under ./fuente and prints the
# folder of the unpacked tree (Debian's patches applied). A tree left by an
# interrupted run is complete (it is renamed into place) and used again.
traer_fuente() {
  if [[ ! -d fuente ]]; then
    rm -rf fuente.tmp
    mkdir fuente.tmp
    if ! (cd fuente.tmp && apt-get source -qq "$1=$2") >&2; then
      solo_original "$1" "$2" fuente.tmp || return 1
    fi
    mv fuente.tmp fuente
  fi
  local dir
  for dir in fuente/"$1"-*/; do
    [[ -d $dir ]] && { echo "$PWD/${dir%/}"; return; }
  done
  echo "apt-get source $1 no dejó ningún árbol" >&2
  return 1
}

# After apt-get source $1=$2 failed in folder $3: unpacks the original
# tarball it fetched (apt checked it against the archive's index) when $1
# may do without its Debian part, as copyright_instalado says.
solo_original() {
  local binario=${copyright_instalado[$1]:-} upstream=${2#*:} original
  original=$(ls "$3/$1_${upstream%-*}".orig.tar.* 2>/dev/null | head -n1 || true)
  if [[ -z $binario || -z $original || $(version_instalada "$binario" 2>/dev/null) != "$2" ]]; then
    echo "apt-get source $1=$2 falló" >&2
    return 1
  fi
  echo "aviso: el archivo de Debian no sirvió la parte de Debian de $1 $2;" \
    "se compila su tarball original, que Debian compila sin cambios" >&2
  tar -xf "$original" -C "$3"
  local arbol
  arbol=$(find "$3" -mindepth 1 -maxdepth 1 -type d | head -n1)
  mkdir -p "$arbol/debian"
  cp "/usr/share/doc/$binario/copyright" "$arbol/debian/copyright"
}

nombre_seguro() { echo "$1" | tr ':~+' '_.-'; }

# Builds library $1 with function $2 unless $cache/$1 is already complete.
# The function gets a scratch folder, the final prefix and any further
# arguments given here; it installs with
# DESTDIR=<scratch>/dest, and only that whole tree is renamed into place. The
# scratch folder outlives an interrupted run, so the next run of the same
# version resumes the build instead of starting over.
asegurar() {
  local nombre=$1 funcion=$2 final="$cache/$1"
  if [[ ! -f $final/.completo ]]; then
    tomar_cerrojo
  fi
  if [[ -f $final/.completo ]]; then
    echo "en caché: $final"
    return
  fi
  paso "compilando $nombre"
  local obra="$cache/.obra-$nombre"
  local inicio=$SECONDS
  mkdir -p "$obra"
  rm -rf "$obra/dest"
  (cd "$obra" && "$funcion" "$obra" "$final" "${@:3}")
  [[ -d $obra/dest$final ]] || { echo "$nombre no instaló nada" >&2; return 1; }
  touch "$obra/dest$final/.completo"
  rm -rf "$final"
  mv "$obra/dest$final" "$final"
  rm -rf "$obra"
  echo "$nombre: $((SECONDS - inicio)) s"
}

cmake_cruzado() {
  cmake -G Ninja -Wno-dev -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release "$@"
}

compilar_jpeg() {
  local obra=$1 final=$2 src
  src=$(traer_fuente libjpeg-turbo "$v_jpeg")
  cmake_cruzado -S "$src" -B "$obra/b" -DCMAKE_INSTALL_PREFIX="$final" \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=ON \
    -DWITH_JAVA=OFF >/dev/null
  ninja -C "$obra/b" -j"$hilos" >/dev/null
  DESTDIR="$obra/dest" ninja -C "$obra/b" install >/dev/null
}

compilar_freetype() {
  local obra=$1 final=$2 src
  src=$(traer_fuente freetype "$v_freetype")
  cmake_cruzado -S "$src" -B "$obra/b" -DCMAKE_INSTALL_PREFIX="$final" \
    -DBUILD_SHARED_LIBS=OFF -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON \
    -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON >/dev/null
  ninja -C "$obra/b" -j"$hilos" >/dev/null
  DESTDIR="$obra/dest" ninja -C "$obra/b" install >/dev/null
}

# Writes meson's cross file $1 for the MinGW-w64 compilers; its pkg-config
# reads only the .pc files of the library prefixes given after it.
cruce_meson() {
  local archivo=$1 dirs="" p
  shift
  for p in "$@"; do dirs+="'$p/lib/pkgconfig', "; done
  cat > "$archivo" <<EOF
[binaries]
c = 'x86_64-w64-mingw32-gcc-posix'
cpp = 'x86_64-w64-mingw32-g++-posix'
ar = 'x86_64-w64-mingw32-ar'
strip = 'x86_64-w64-mingw32-strip'
windres = 'x86_64-w64-mingw32-windres'
pkgconfig = 'pkg-config'

[properties]
pkg_config_libdir = [${dirs%, }]

[host_machine]
system = 'windows'
cpu_family = 'x86_64'
cpu = 'x86_64'
endian = 'little'
EOF
}

# Only libharfbuzz.a is built (no subset library, tools or tests); meson's own
# list of installed files says which headers and .pc file go with it.
compilar_harfbuzz() {
  local obra=$1 final=$2 src
  src=$(traer_fuente harfbuzz "$v_harfbuzz")
  cruce_meson "$obra/cruce.ini" "$cache/$n_freetype"
  rm -rf "$obra/b"
  meson setup "$obra/b" "$src" --cross-file "$obra/cruce.ini" --prefix "$final" \
    --buildtype release -Ddefault_library=static -Dfreetype=enabled \
    -Dglib=disabled -Dgobject=disabled -Dcairo=disabled -Dchafa=disabled \
    -Dicu=disabled -Dgraphite2=disabled -Dtests=disabled -Ddocs=disabled \
    -Dintrospection=disabled -Dbenchmark=disabled --wrap-mode=nofallback >/dev/null
  ninja -C "$obra/b" -j"$hilos" src/libharfbuzz.a >/dev/null
  meson introspect --installed "$obra/b" | python3 -c '
import json, os, shutil, sys
destdir = sys.argv[1]
for origen, destino in json.load(sys.stdin).items():
    base = os.path.basename(destino)
    if base in ("libharfbuzz.a", "harfbuzz.pc") or (
        "/include/harfbuzz/" in destino and base.endswith(".h") and "subset" not in base):
        salida = destdir + destino
        os.makedirs(os.path.dirname(salida), exist_ok=True)
        shutil.copy2(origen, salida)
' "$obra/dest"
}

# cairo and what it needs for the report: the static libraries only, at
# -O2, none of their programs, tests or documents.
# FreeType, built without the system's zlib, carries zlib's inflate code
# under zlib's own names; this zlib takes the z_ prefix zlib offers, and a
# name of its own for its error table (z_errmsg already has that prefix),
# so that both link into one program.
compilar_zlib() {
  local obra=$1 final=$2 src
  src=$(traer_fuente zlib "$v_zlib")
  rm -rf "$obra/b"
  mkdir "$obra/b"
  (cd "$obra/b" && CHOST=x86_64-w64-mingw32 CC=x86_64-w64-mingw32-gcc-posix \
    AR=x86_64-w64-mingw32-ar RANLIB=x86_64-w64-mingw32-ranlib CFLAGS="-O2 -Dz_errmsg=zlib_errmsg" \
    "$src/configure" --static --zprefix --prefix="$final" >/dev/null)
  make -C "$obra/b" -j"$hilos" libz.a >/dev/null
  make -C "$obra/b" install DESTDIR="$obra/dest" >/dev/null
}

compilar_pixman() {
  local obra=$1 final=$2 src
  src=$(traer_fuente pixman "$v_pixman")
  cruce_meson "$obra/cruce.ini"
  rm -rf "$obra/b"
  meson setup "$obra/b" "$src" --cross-file "$obra/cruce.ini" --prefix "$final" \
    --buildtype release -Doptimization=2 -Ddefault_library=static \
    -Dtests=disabled -Dgtk=disabled -Dlibpng=disabled -Dopenmp=disabled >/dev/null
  DESTDIR="$obra/dest" ninja -C "$obra/b" -j"$hilos" install >/dev/null
}

# Image surfaces, the PDF surface and FreeType faces: no fontconfig (the
# report hands cairo the faces it has loaded), no PNG functions, no other
# surface or font back end, and without its compiler warnings, hundreds of
# lines of code not ours. Debian's patches also touch configure.ac and
# Makefile.am (perf tools, maintainer mode, the shared library's symbols),
# none of which this build uses: the tarball's generated build files are
# made newer than them, so make does not try to regenerate them. Only
# src/ is built. configure looks for zlib's compress() by its plain name,
# which the prefixed zlib's header renames: it is told it is there.
compilar_cairo() {
  local obra=$1 final=$2 src
  src=$(traer_fuente cairo "$v_cairo")
  find "$src" \( -name configure -o -name Makefile.in -o -name aclocal.m4 -o -name config.h.in \) \
    -exec touch {} +
  rm -rf "$obra/b"
  mkdir "$obra/b"
  local apagados=() f
  for f in xlib xlib-xrender xcb xlib-xcb xcb-shm qt quartz quartz-font quartz-image win32 \
      win32-font os2 beos drm gallium png gl glesv2 glesv3 cogl directfb vg egl glx wgl script \
      fc ps svg test-surfaces tee xml gobject trace interpreter symbol-lookup valgrind gtk-doc; do
    apagados+=("--disable-$f")
  done
  (cd "$obra/b" && PKG_CONFIG_LIBDIR="$cache/$n_pixman/lib/pkgconfig:$cache/$n_freetype/lib/pkgconfig" \
    CPPFLAGS="-I$cache/$n_zlib/include" LDFLAGS="-L$cache/$n_zlib/lib" CFLAGS="-O2 -w" \
    PKG_CONFIG=pkg-config ac_cv_lib_z_compress=yes \
    "$src/configure" --host=x86_64-w64-mingw32 CC=x86_64-w64-mingw32-gcc-posix \
    --prefix="$final" --enable-static --disable-shared --enable-ft --enable-pdf \
    "${apagados[@]}" >/dev/null)
  make -C "$obra/b/src" -j"$hilos" >/dev/null
  make -C "$obra/b/src" install DESTDIR="$obra/dest" >/dev/null
  # cairo's build fortifies its string and memory calls (_FORTIFY_SOURCE=2),
  # whose checked versions MinGW-w64 keeps in GCC's libssp: its .pc says so.
  sed -i 's/^Libs.private:.*/& -lssp/' "$obra/dest$final/lib/pkgconfig/cairo.pc"
}

# The logo's PNG reader: libpng's static library and headers only, none of
# its programs, tests or manual pages, on the zlib above. That zlib's
# zconf.h carries its z_ prefix (Z_PREFIX), so libpng, compiled against
# it, calls it by the prefixed names it exports; the toolchain finds it
# as it finds the programs' libraries.
compilar_png() {
  local obra=$1 final=$2 src
  src=$(traer_fuente libpng1.6 "$v_png")
  cmake_cruzado -S "$src" -B "$obra/b" -DCMAKE_INSTALL_PREFIX="$final" \
    -DOVERLAY_WIN_PREFIJOS="$cache/$n_zlib" -DCMAKE_C_FLAGS="-O2" \
    -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DSKIP_INSTALL_EXECUTABLES=ON -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_EXPORT=ON >/dev/null
  ninja -C "$obra/b" -j"$hilos" >/dev/null
  DESTDIR="$obra/dest" ninja -C "$obra/b" install >/dev/null
  # Its install step copies the manual pages and libpng-config with the
  # .pc files; only the .pc files serve here.
  rm -rf "$obra/dest$final/share" "$obra/dest$final/bin"
}

compilar_gtest() {
  local obra=$1 final=$2 src=/usr/src/googletest
  cmake_cruzado -S "$src" -B "$obra/b" -DCMAKE_INSTALL_PREFIX="$final" \
    -DBUILD_SHARED_LIBS=OFF -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON >/dev/null
  ninja -C "$obra/b" -j"$hilos" >/dev/null
  DESTDIR="$obra/dest" ninja -C "$obra/b" install >/dev/null
}

# CLI11 and nlohmann/json are headers only: Debian's copies serve as they
# are, in a prefix of their own so the cross build sees none of /usr.
copiar_cabeceras() {
  local obra=$1 final=$2
  mkdir -p "$obra/dest$final/include" "$obra/dest$final/share/cmake"
  cp -r /usr/include/CLI /usr/include/nlohmann "$obra/dest$final/include/"
  cp -r /usr/share/cmake/CLI11 /usr/share/cmake/nlohmann_json "$obra/dest$final/share/cmake/"
}

# What the window never uses, left out of qtbase: it is most of the Windows
# build's time (several times everything else), and each part left out is
# files not compiled. The window's widgets, dialogs, style sheets, file
# dialog, drag and drop, images and translations all stay.
qt_sin_usar=()
for f in graphicsview mdiarea dockwidget calendarwidget datetimeedit lcdnumber dial toolbox \
    splashscreen keysequenceedit fontcombobox fontdialog colordialog wizard undoview \
    columnview syntaxhighlighter pdf textodfwriter textmarkdownreader textmarkdownwriter movie \
    imageformat_bmp imageformat_ppm imageformat_xbm sessionmanager systemtrayicon whatsthis \
    undocommand undostack undogroup; do
  qt_sin_usar+=("-DFEATURE_$f=OFF")
done
# Qt puts its own -O2 back into the release flags whatever they say; an -O1
# after them, in the compile rule itself, is what GCC goes by. The window's
# speed lies in our engine, built apart at full optimisation; Qt at -O1
# draws the same and compiles in markedly less time.
compilar_o1='<CMAKE_CXX_COMPILER> <DEFINES> <INCLUDES> <FLAGS> -O1 -o <OBJECT> -c <SOURCE>'

# qtbase with only Core, Gui, Widgets and Test and the windows and offscreen
# platform plugins, as DLLs. The build machine's Qt of the same version
# supplies moc, rcc and uic. OpenGL is switched off at its input (the feature
# switch alone leaves dynamic GL on, which the windows plugin cannot build),
# Direct2D 1.1 is off because qwindows.dll does not link with it, and tablet
# events are off because Debian's source drops the Wintab headers.
compilar_qt() {
  local obra=$1 final=$2 src
  src=$(traer_fuente qt6-base "$v_qt")
  cmake_cruzado -S "$src" -B "$obra/b" -DCMAKE_INSTALL_PREFIX="$final" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DBUILD_SHARED_LIBS=ON -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
    -DQT_BUILD_BENCHMARKS=OFF -DQT_BUILD_MANUAL_TESTS=OFF \
    -DINPUT_opengl=no -DFEATURE_direct2d1_1=OFF -DFEATURE_tabletevent=OFF \
    -DFEATURE_network=OFF -DFEATURE_sql=OFF -DFEATURE_xml=OFF -DFEATURE_dbus=OFF \
    -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_testlib=ON \
    -DFEATURE_vulkan=OFF -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF \
    -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_pcre2=OFF \
    -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF \
    -DFEATURE_system_doubleconversion=OFF -DFEATURE_sql_sqlite=OFF \
    -DFEATURE_accessibility=ON \
    "${qt_sin_usar[@]}" \
    -DCMAKE_CXX_COMPILE_OBJECT="$compilar_o1" -DCMAKE_C_COMPILE_OBJECT="${compilar_o1/CXX/C}" \
    >/dev/null
  ninja -C "$obra/b" -j"$hilos" >/dev/null
  DESTDIR="$obra/dest" ninja -C "$obra/b" install >/dev/null
}

# The licence material of source package $3 at version $4, for the notices
# file: its debian/copyright, the upstream licence files, and for Qt the
# attribution files of its bundled third-party code with the licences they
# name. Kept per source version, apart from the builds, so that a build
# cached before this step existed needs no rebuild.
guardar_avisos() {
  local obra=$1 final=$2 src
  src=$(traer_fuente "$3" "$4")
  python3 "$raiz/scripts/avisos-de-terceros.py" extraer "$src" "$3" "$4" "$obra/dest$final"
}

# One build at a time: a second run that needs a library waits here, then
# finds it done. Runs whose libraries are all complete never wait. The
# first to hold the lock drops the scratch folders of versions no longer
# built, which will never be resumed.
tomar_cerrojo() {
  [[ -n ${cerrojo_tomado:-} ]] && return
  exec 9>"$cache/.cerrojo"
  flock 9
  cerrojo_tomado=1
  local obra
  for obra in "$cache"/.obra-*; do
    case "${obra#"$cache"/.obra-}" in
      "$n_jpeg" | "$n_freetype" | "$n_harfbuzz" | "$n_gtest" | "$n_cabeceras" | "$n_qt") ;;
      "$n_zlib" | "$n_pixman" | "$n_cairo" | "$n_png") ;;
      "$a_jpeg" | "$a_freetype" | "$a_harfbuzz" | "$a_qt" | "$a_zlib" | "$a_pixman" | "$a_cairo") ;;
      "$a_png") ;;
      *) rm -rf "$obra" ;;
    esac
  done
}

bibliotecas() {
  mkdir -p "$cache"

  v_jpeg=$(version_fuente libjpeg-turbo)
  v_freetype=$(version_fuente freetype)
  v_harfbuzz=$(version_fuente harfbuzz)
  v_qt=$(version_fuente qt6-base)
  # cairo, pixman and zlib at the versions the Linux build links, so that
  # both builds write the report with the same code.
  v_zlib=$(version_instalada zlib1g-dev)
  v_pixman=$(version_instalada libpixman-1-dev)
  v_cairo=$(version_instalada libcairo2-dev)
  # libpng at the newest version the archive serves, as the libraries
  # above (the Linux build links the system's libpng16-16, a shared
  # library that security updates replace in place).
  v_png=$(version_servida libpng1.6)
  v_gtest=$(dpkg-query -W -f '${Version}' googletest)
  v_cli11=$(dpkg-query -W -f '${Version}' libcli11-dev)
  v_json=$(dpkg-query -W -f '${Version}' nlohmann-json3-dev)
  local v_host
  v_host=$(dpkg-query -W -f '${Version}' qt6-base-dev)
  if [[ ${v_host%%[+-]*} != "${v_qt#*:}" && ${v_host%%[+-]*} != "${v_qt%%[+-]*}" ]]; then
    echo "Qt del sistema ($v_host) y fuente ($v_qt) difieren" >&2
    exit 1
  fi
  n_jpeg=libjpeg-turbo-$(nombre_seguro "$v_jpeg")-r$receta
  n_freetype=freetype-$(nombre_seguro "$v_freetype")-r$receta
  n_harfbuzz=harfbuzz-$(nombre_seguro "$v_harfbuzz")-$n_freetype
  n_gtest=googletest-$(nombre_seguro "$v_gtest")-r$receta
  n_cabeceras=cli11-$(nombre_seguro "$v_cli11")-json-$(nombre_seguro "$v_json")
  n_qt=qtbase-$(nombre_seguro "$v_qt")-r$receta_qt
  n_zlib=zlib-$(nombre_seguro "$v_zlib")-r$receta
  n_pixman=pixman-$(nombre_seguro "$v_pixman")-r$receta
  n_cairo=cairo-$(nombre_seguro "$v_cairo")-r$receta-$n_pixman-$n_zlib-$n_freetype
  n_png=libpng1.6-$(nombre_seguro "$v_png")-r$receta-$n_zlib
  a_jpeg=avisos-libjpeg-turbo-$(nombre_seguro "$v_jpeg")
  a_freetype=avisos-freetype-$(nombre_seguro "$v_freetype")
  a_harfbuzz=avisos-harfbuzz-$(nombre_seguro "$v_harfbuzz")
  a_qt=avisos-qt6-base-$(nombre_seguro "$v_qt")
  a_zlib=avisos-zlib-$(nombre_seguro "$v_zlib")
  a_pixman=avisos-pixman-$(nombre_seguro "$v_pixman")
  a_cairo=avisos-cairo-$(nombre_seguro "$v_cairo")
  a_png=avisos-libpng1.6-$(nombre_seguro "$v_png")

  asegurar "$n_jpeg" compilar_jpeg
  asegurar "$n_freetype" compilar_freetype
  asegurar "$n_harfbuzz" compilar_harfbuzz
  asegurar "$n_gtest" compilar_gtest
  asegurar "$n_cabeceras" copiar_cabeceras
  asegurar "$n_zlib" compilar_zlib
  asegurar "$n_pixman" compilar_pixman
  asegurar "$n_cairo" compilar_cairo
  asegurar "$n_png" compilar_png
  # The prefixes the programs need, for the others to read.
  printf '%s\n' "$cache/$n_jpeg" "$cache/$n_freetype" "$cache/$n_harfbuzz" \
    "$cache/$n_gtest" "$cache/$n_cabeceras" "$cache/$n_zlib" "$cache/$n_pixman" \
    "$cache/$n_cairo" "$cache/$n_png" > "$cache/prefijos-sin-qt.txt.tmp"
  mv "$cache/prefijos-sin-qt.txt.tmp" "$cache/prefijos-sin-qt.txt"
  [[ $modo == sin-qt ]] && return
  asegurar "$n_qt" compilar_qt
  { cat "$cache/prefijos-sin-qt.txt"; echo "$cache/$n_qt"; } > "$cache/prefijos.txt.tmp"
  mv "$cache/prefijos.txt.tmp" "$cache/prefijos.txt"
  # Only the packages need the licence files.
  asegurar "$a_jpeg" guardar_avisos libjpeg-turbo "$v_jpeg"
  asegurar "$a_freetype" guardar_avisos freetype "$v_freetype"
  asegurar "$a_harfbuzz" guardar_avisos harfbuzz "$v_harfbuzz"
  asegurar "$a_qt" guardar_avisos qt6-base "$v_qt"
  asegurar "$a_zlib" guardar_avisos zlib "$v_zlib"
  asegurar "$a_pixman" guardar_avisos pixman "$v_pixman"
  asegurar "$a_cairo" guardar_avisos cairo "$v_cairo"
  asegurar "$a_png" guardar_avisos libpng1.6 "$v_png"
}

programas() {
  local opciones=(-DOVERLAY_APP=ON -DQT_HOST_PATH=/usr
                  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake)
  if [[ $modo == sin-qt ]]; then
    mapfile -t lista_prefijos < "$cache/prefijos-sin-qt.txt"
    opciones=(-DOVERLAY_APP=OFF)
    qt=""
  else
    mapfile -t lista_prefijos < "$cache/prefijos.txt"
    qt=${lista_prefijos[-1]}
  fi
  prefijos=$(IFS=';'; echo "${lista_prefijos[*]}")
  runtime_gcc=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")

  # Our programs: engine and libraries linked in statically, Qt as DLLs.
  paso "compilando los programas en $build"
  cmake -G Ninja -Wno-dev -S "$raiz" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DOVERLAY_WIN_PREFIJOS="$prefijos" "${opciones[@]}" \
    -DOVERLAY_BENCH=ON -DOVERLAY_FUZZ=OFF -DOVERLAY_SANITIZE=OFF >/dev/null
  cmake --build "$build" -j"$hilos"
  # Where the test run finds the DLLs the test programs load.
  printf '%s\n' ${qt:+"$qt/bin"} "$runtime_gcc" /usr/x86_64-w64-mingw32/lib > "$build/rutas-dll.txt"
}

# ---------------------------------------------------------------- packages
empaquetar() {
  # The one version: the CMake project's, as this build tree has it.
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
  nombre=generador-overlay-$version-win64
  setup=generador-overlay-$version-setup.exe
  paquete="$build/paquete/$nombre"
  origenes="$build/paquete/origenes.txt"
  dist="$raiz/dist"
  paso "empaquetando $nombre"
  rm -rf "$build/paquete"
  mkdir -p "$paquete" "$dist"

  # Every file goes in through poner, which notes where it came from: the
  # notices file finds each one's source package from there.
  poner() {  # ORIGIN PATH_IN_PACKAGE
    mkdir -p "$(dirname "$paquete/$2")"
    cp "$1" "$paquete/$2"
    printf '%s\t%s\n' "$2" "$1" >> "$origenes"
  }
  local f
  for f in app/generador-overlay.exe cli/generador-overlay-cli.exe; do
    [[ -f $build/$f ]] && poner "$build/$f" "$(basename "$f")"
  done
  for f in Qt6Core Qt6Gui Qt6Widgets; do
    poner "$qt/bin/$f.dll" "$f.dll"
  done
  poner "$qt/plugins/platforms/qwindows.dll" platforms/qwindows.dll
  # No styles/ folder: the window draws itself with Fusion, built into Qt6Widgets.
  # Qt's DLLs use the shared GCC runtime; our programs carry their own copy.
  for f in "$runtime_gcc"/{libstdc++-6,libgcc_s_seh-1}.dll /usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll; do
    poner "$f" "$(basename "$f")"
  done
  poner /usr/share/qt6/translations/qtbase_es.qm translations/qtbase_es.qm
  # Qt looks for its plugins and translations beside the program, wherever
  # the folder is unpacked or installed.
  printf '[Paths]\nPrefix = .\nPlugins = .\nTranslations = translations\n' > "$build/qt.conf"
  poner "$build/qt.conf" qt.conf
  find "$paquete" -name '*.exe' -o -name '*.dll' | xargs x86_64-w64-mingw32-strip --strip-unneeded
  # The icon the window's program file carries, for the shortcut.
  poner "$build/packaging/generador-overlay.ico" generador-overlay.ico
  # Our licence with Windows line ends, for Notepad and the installer's page.
  sed 's/$/\r/' "$raiz/LICENSE" > "$build/LICENSE.txt"
  poner "$build/LICENSE.txt" LICENSE.txt

  # The notices: every library prefix the programs may be built with, and
  # where its licence material is. The programs' own build commands say
  # which of them each one uses; googletest serves the tests only.
  printf '%s\t%s\n' \
    "$cache/$n_jpeg" "dir:$cache/$a_jpeg" \
    "$cache/$n_freetype" "dir:$cache/$a_freetype" \
    "$cache/$n_harfbuzz" "dir:$cache/$a_harfbuzz" \
    "$cache/$n_qt" "dir:$cache/$a_qt" \
    "$cache/$n_zlib" "dir:$cache/$a_zlib" \
    "$cache/$n_pixman" "dir:$cache/$a_pixman" \
    "$cache/$n_cairo" "dir:$cache/$a_cairo" \
    "$cache/$n_png" "dir:$cache/$a_png" \
    "$cache/$n_cabeceras" dpkg:libcli11-dev \
    "$cache/$n_cabeceras" dpkg:nlohmann-json3-dev > "$build/avisos-bibliotecas.txt"
  local gpp=x86_64-w64-mingw32-g++-posix
  python3 "$raiz/scripts/avisos-de-terceros.py" generar --build "$build" --paquete "$paquete" \
    --origenes "$origenes" --bibliotecas "$build/avisos-bibliotecas.txt" --version "$version" \
    --compilado "$(sed -n 's/^OVERLAY_FUENTE_INTEGRADA:[A-Z]*=//p' "$build/CMakeCache.txt")" \
    --compilado "$($gpp -print-file-name=libstdc++.a)" --compilado "$($gpp -print-libgcc-file-name)" \
    --compilado "$($gpp -print-file-name=libmingwex.a)" --compilado "$($gpp -print-file-name=libwinpthread.a)" \
    --salida "$paquete/AVISOS-DE-TERCEROS.txt"

  # Signed before they are packed: the programs here, the uninstaller and
  # the setup as makensis writes them.
  local firma=()
  if [[ -n ${GENERADOR_OVERLAY_CERTIFICADO:-} && -n ${GENERADOR_OVERLAY_CLAVE_CERTIFICADO+x} ]]; then
    bash "$raiz/scripts/firmar-windows.sh" "$paquete"/*.exe
    firma=(-DFIRMAR="$raiz/scripts/firmar-windows.sh")
  else
    echo "firma omitida: sin GENERADOR_OVERLAY_CERTIFICADO y GENERADOR_OVERLAY_CLAVE_CERTIFICADO"
  fi

  rm -f "$dist/$nombre.zip"
  (cd "$build/paquete" && zip -qr9 "$dist/$nombre.zip" "$nombre")

  # The installer installs the same folder; the uninstaller removes exactly
  # those files and folders.
  (
    cd "$paquete"
    find . -mindepth 1 -type d | sort | while read -r d; do
      d=${d#./}; printf 'CreateDirectory "$INSTDIR\\%s"\n' "${d//\//\\}"
    done
    find . -type f | sort | while read -r f; do
      f=${f#./}; w=${f//\//\\}
      printf 'File "/oname=%s" "%s"\n' "$w" "$paquete/$f"
    done
  ) > "$build/archivos.nsh"
  (
    cd "$paquete"
    find . -type f | sort | while read -r f; do
      f=${f#./}; printf 'Delete "$INSTDIR\\%s"\n' "${f//\//\\}"
    done
    find . -mindepth 1 -type d | sort -r | while read -r d; do
      d=${d#./}; printf 'RMDir "$INSTDIR\\%s"\n' "${d//\//\\}"
    done
  ) > "$build/borrar.nsh"
  app_id=$(sed -nE 's/^set\(OVERLAY_APP_ID "([^"]+)"\).*/\1/p' "$raiz/CMakeLists.txt")
  makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DAPP_ID="$app_id" -DSALIDA="$dist/$setup" \
    -DARCHIVOS="$build/archivos.nsh" -DBORRAR="$build/borrar.nsh" -DICONO="$paquete/generador-overlay.ico" \
    -DLICENCIA="$paquete/LICENSE.txt" "${firma[@]}" "$raiz/packaging/windows/instalador.nsi"

  (cd "$dist" && sha256sum "$nombre.zip" "$setup" > SHA256SUMS)
  ls -l "$dist/$nombre.zip" "$dist/$setup" "$dist/SHA256SUMS"
}

principal() {
  instalar_paquetes
  habilitar_fuentes
  bibliotecas
  [[ $modo == bibliotecas ]] && return
  programas
  [[ $modo == programas || $modo == sin-qt ]] && return
  empaquetar
}

# Parsed whole before it runs, so editing this file mid-build is harmless.
principal "$@"; exit
