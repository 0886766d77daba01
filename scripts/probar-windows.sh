#!/usr/bin/env bash
# Runs the cross-built test programs under Wine, each pass in a fresh
# throw-away prefix: once with Liberation Sans Bold copied in as
# C:\Windows\Fonts\arialbd.ttf (the caption's fixed path is taken) and once
# without it (the fallback faces). Then stamps the sample photos with the
# Linux and the Windows command-line programs and compares the results.
# Last, the packages: their notices, checksums and one version throughout,
# the setup installed and uninstalled, and the unpacked zip run. When
# GENERADOR_OVERLAY_CERTIFICADO and GENERADOR_OVERLAY_CLAVE_CERTIFICADO are
# set (scripts/test.sh makes a throw-away certificate), every signature the
# packages should carry is checked against that certificate.
#
# Usage: scripts/probar-windows.sh BUILD_WIN [BUILD_LINUX]
# BUILD_WIN comes from scripts/build-windows.sh; BUILD_LINUX (default build)
# from scripts/build.sh. The last line is "windows: N passed, M failed,
# K skipped" (skipped cases are named where they are counted); the exit
# status is 0 only when nothing failed.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath -m "$1")
linux=$(realpath -m "${2:-build}")
muestras=$(realpath -m ../shared/samples)

wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
liberation=/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf

# Windows spelling of a path of this machine (Wine shows / as drive Z:).
ruta_windows() { printf 'Z:%s' "${1//\//\\}"; }

# Wine hands a Windows program only the variables it does not reserve: the
# DLL search path and Qt's settings go through their WINE-prefixed names.
rutas_dll=""
while read -r r; do rutas_dll+="$(ruta_windows "$r");"; done < "$build/rutas-dll.txt"
export WINEPATH=$rutas_dll
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export WINEQT_QPA_PLATFORM=offscreen
WINEQT_QPA_FONTDIR=$(ruta_windows /usr/share/fonts/truetype/dejavu)
export WINEQT_QPA_FONTDIR

prefijo=""
cerrar_prefijo() {
  if [[ -n $prefijo ]]; then
    WINEPREFIX=$prefijo "$wineserver" -k 2>/dev/null || true
    rm -rf "$prefijo"
    prefijo=""
  fi
}
trap cerrar_prefijo EXIT

# A new prefix per pass: creating one costs seconds, and nothing a pass
# leaves behind (fonts, registry, files) can reach the next.
abrir_prefijo() {
  prefijo=$(mktemp -d /tmp/generador-overlay-wine.XXXXXX)
  export WINEPREFIX=$prefijo
  timeout 300 "$wine" wineboot -i >/dev/null 2>&1
  # On a desktop a crash would wait on Wine's dialog; it should just fail.
  "$wine" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
    >/dev/null 2>&1
}

# Wine running as root can write anywhere, so the read-only output folder
# case needs a file system mounted read-only, holding an earlier output.
# Where mounting is not allowed the case skips itself and says why.
solo_lectura=""
montar_solo_lectura() {
  local dir
  dir=$(mktemp -d /tmp/generador-overlay-ro.XXXXXX)
  if mount -t tmpfs -o size=1m tmpfs "$dir" 2>/dev/null; then
    echo anterior > "$dir/f_overlay.jpg"
    if mount -o remount,ro "$dir" 2>/dev/null; then
      solo_lectura=$dir
      OVERLAY_CARPETA_SOLO_LECTURA=$(ruta_windows "$dir")
      export OVERLAY_CARPETA_SOLO_LECTURA
      return
    fi
    umount "$dir"
  fi
  rmdir "$dir"
}
desmontar_solo_lectura() {
  if [[ -n $solo_lectura ]]; then
    umount "$solo_lectura" && rmdir "$solo_lectura"
    solo_lectura=""
  fi
}
# A desktop, as Windows always has one: Wine makes no real window without a
# display, and the session's end is told to real windows only. A virtual X
# screen stands in for it; where Xvfb can't start, the cases that need real
# windows skip themselves and say why. (The other window tests draw
# offscreen either way.)
pantalla=""
xvfb=""
abrir_pantalla() {
  local archivo
  archivo=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$archivo" 2>/dev/null &
  xvfb=$!
  for _ in $(seq 100); do
    [[ -s $archivo ]] && break
    sleep 0.1
  done
  if [[ -s $archivo ]]; then
    pantalla=:$(cat "$archivo")
    export DISPLAY=$pantalla
  fi
  rm -f "$archivo"
}
cerrar_pantalla() {
  if [[ -n $xvfb ]]; then
    kill "$xvfb" 2>/dev/null || true
    xvfb=""
  fi
}
trap 'cerrar_prefijo; desmontar_solo_lectura; cerrar_pantalla; rm -f "${certificado:-}"' EXIT
montar_solo_lectura
abrir_pantalla

pasadas=0
fallidas=0
omitidas=0  # skipped cases and checks: never counted as passed

# Runs one check that counts as one test.
comprobar() {
  local que=$1
  shift
  if "$@"; then
    echo "$que: ok"
    pasadas=$((pasadas + 1))
  else
    echo "$que: FALLA"
    fallidas=$((fallidas + 1))
  fi
}

# Runs every test program once; adds its cases to the counts, the skipped
# ones apart and named (a program is one test to CTest here, which would
# call it passed with every case skipped). A program that dies before its
# summary counts as one failure.
correr_pruebas() {
  local etiqueta=$1 exe log p f k caso cuenta
  while read -r exe; do
    log="$build/wine-$etiqueta-$(basename "$exe" .exe).log"
    local estado=0 salida=()
    # Qt's test runner sends its report to the debugger, not to a redirected
    # stdout, when there is no console: name a file for it instead.
    if [[ $(x86_64-w64-mingw32-objdump -p "$exe") == *"DLL Name: Qt6Test.dll"* ]]; then
      salida=(-o "$(ruta_windows "$log"),txt")
    fi
    rm -f "$log"
    (cd "$(dirname "$exe")" && timeout 900 "$wine" "$exe" "${salida[@]}") >"$log.consola" 2>&1 ||
      estado=$?
    cat "$log.consola" >>"$log" && rm "$log.consola"
    mapfile -t cuenta < <(bash scripts/contar-casos.sh "$log")
    read -r p f k <<<"${cuenta[0]}"
    ((estado == 0)) || ((f > 0)) || f=1
    echo "$etiqueta $(basename "$exe"): $p passed, $f failed, $k skipped"
    for caso in "${cuenta[@]:1}"; do echo "  skipped: $caso"; done
    ((f == 0)) || tail -n 40 "$log"
    pasadas=$((pasadas + p))
    fallidas=$((fallidas + f))
    omitidas=$((omitidas + k))
  done < <(find "$build" -name '*_test.exe' -not -path '*/_deps/*' | sort)
}

echo "== Windows tests with Arial Bold at the fixed path"
abrir_prefijo
cp "$liberation" "$prefijo/drive_c/windows/Fonts/arialbd.ttf"
correr_pruebas arial

# The same photos through both builds, with the same face: Liberation Sans
# Bold, found by fontconfig on Linux and at the fixed path on Windows.
cli_linux="$linux/cli/generador-overlay-cli"
cli_windows="$build/cli/generador-overlay-cli.exe"
paginas_pdf() { pdfinfo "$1" 2>/dev/null | awk '/^Pages:/ {print $2}'; }
mismo_informe() {  # LINUX_PDF WINDOWS_PDF
  local texto_linux texto_windows avisos_windows
  [[ -f $2 ]] || { echo "  Windows no escribió el informe"; return 1; }
  [[ $(paginas_pdf "$2") == "$(paginas_pdf "$1")" ]] ||
    { echo "  páginas: $(paginas_pdf "$1") en Linux, $(paginas_pdf "$2") en Windows"; return 1; }
  texto_linux=$(pdftotext -enc UTF-8 "$1" - 2>/dev/null)
  texto_windows=$(pdftotext -enc UTF-8 "$2" - 2>"$2.avisos")
  avisos_windows=$(cat "$2.avisos")
  [[ -n $texto_linux && $texto_linux == "$texto_windows" ]] ||
    { diff <(echo "$texto_linux") <(echo "$texto_windows") | head -n 20; return 1; }
  [[ -z $avisos_windows ]] || { echo "  poppler: $avisos_windows"; return 1; }
  qpdf --check "$2" >/dev/null || { qpdf --check "$2" | tail -n 5; return 1; }
}
if [[ -x $cli_linux && -f $cli_windows && -d $muestras ]]; then
  echo "== same photos, Linux and Windows builds"
  comparacion=$(mktemp -d /tmp/generador-overlay-comparacion.XXXXXX)
  # Once as they come, once carrying each photo's metadata, once keeping
  # each photo's own JPEG data above the band: both builds must make the
  # same copies each time.
  for opcion in "" --conservar-metadatos --calidad-original; do
    rm -rf "$comparacion/linux" "$comparacion/windows"
    "$cli_linux" -q $opcion "$muestras" "$comparacion/linux" >/dev/null
    timeout 300 "$wine" "$cli_windows" -q $opcion "$(ruta_windows "$muestras")" \
      "$(ruta_windows "$comparacion/windows")" >/dev/null 2>&1
    for foto in "$comparacion"/linux/overlay/*.jpg; do
      nombre=$(basename "$foto")${opcion:+ ($opcion)}
      otra="$comparacion/windows/overlay/$(basename "$foto")"
      etiquetas=(-n -s -GPSLatitude -GPSLongitude -DateTimeOriginal -Orientation -ICC_Profile:ProfileDescription)
      if [[ -f $otra ]] && cmp -s <(djpeg -ppm "$foto") <(djpeg -ppm "$otra") &&
        [[ $(exiftool "${etiquetas[@]}" "$foto") == $(exiftool "${etiquetas[@]}" "$otra") ]]; then
        bytes=distintos
        cmp -s "$foto" "$otra" && bytes=idénticos
        echo "$nombre: mismos píxeles y metadatos (bytes $bytes)"
        pasadas=$((pasadas + 1))
      else
        echo "$nombre: los píxeles o los metadatos difieren entre Linux y Windows"
        fallidas=$((fallidas + 1))
      fi
    done
  done
  # The run's map, with the samples in a sub-folder whose name wants
  # escaping: the same file from both builds, so the Windows one links its
  # copies relative to the map, with forward slashes, as KML readers expect
  # (the balloon's HTML is escaped text, so its quotes read &quot;).
  rm -rf "$comparacion/linux" "$comparacion/windows" "$comparacion/origen"
  mkdir -p "$comparacion/origen/vuelo #1"
  cp "$muestras"/*.jpg "$comparacion/origen/vuelo #1/"
  "$cli_linux" -q -r --mapa "$comparacion/origen" "$comparacion/linux" >/dev/null
  timeout 300 "$wine" "$cli_windows" -q -r --mapa "$(ruta_windows "$comparacion/origen")" \
    "$(ruta_windows "$comparacion/windows")" >/dev/null 2>&1
  mapa_windows="$comparacion/windows/overlay/mapa.kml"
  if [[ -f $mapa_windows ]] && cmp -s "$comparacion/linux/overlay/mapa.kml" "$mapa_windows" &&
    grep -q 'src=&quot;vuelo%20%231/' "$mapa_windows"; then
    echo "mapa.kml: el mismo en Linux y en Windows, con enlaces relativos y barras /"
    pasadas=$((pasadas + 1))
  else
    echo "mapa.kml: el de Windows falta o difiere del de Linux"
    [[ -f $mapa_windows ]] && diff "$comparacion/linux/overlay/mapa.kml" "$mapa_windows" | head -n 20
    fallidas=$((fallidas + 1))
  fi
  # The run's report of the samples, drawn by each build's own cairo: poppler
  # reads back the same text from both, page for page, and qpdf finds the
  # Windows file sound.
  rm -rf "$comparacion/linux" "$comparacion/windows"
  "$cli_linux" -q --pdf "$muestras" "$comparacion/linux" >/dev/null
  timeout 300 "$wine" "$cli_windows" -q --pdf "$(ruta_windows "$muestras")" \
    "$(ruta_windows "$comparacion/windows")" >/dev/null 2>&1
  comprobar "informe.pdf: las mismas páginas y el mismo texto en Linux y en Windows" mismo_informe \
    "$comparacion/linux/overlay/informe.pdf" "$comparacion/windows/overlay/informe.pdf"
  rm -rf "$comparacion"
else
  echo "== comparison of builds skipped: no command-line program or samples"
  omitidas=$((omitidas + 1))
fi

# The session's end. The window (the test program, on Windows' own platform,
# which gives it real windows) stamps copies of a sample photo one at a time
# and holds the second in hand until the run is stopped; once it says so,
# `wineboot --end-session --shutdown` (end the session, start no new one)
# sends its windows WM_QUERYENDSESSION and WM_ENDSESSION, then ends the
# process if it is still there. The photo in hand when the end began is
# finished, the run stops there, no temporary file is left, and the program
# is gone.
ventana_de_prueba="$build/app/ventana_de_prueba.exe"
foto_sesion="$muestras/dji_fc300s_phantom3std_4000x2250.jpg"
salidas_en() { find "$1" -maxdepth 1 -name '*_overlay.jpg' 2>/dev/null | wc -l; }
fin_de_sesion() {
  local trabajo=$1 total=4 i ventana antes=0 espera=0 estado=0 despues temporales
  mkdir -p "$trabajo/origen"
  for ((i = 1; i <= total; i++)); do cp "$foto_sesion" "$trabajo/origen/$i.jpg"; done
  (cd "$(dirname "$ventana_de_prueba")" &&
    env -u WINEQT_QPA_PLATFORM timeout 300 "$wine" "$ventana_de_prueba" \
      "$(ruta_windows "$trabajo/origen")" "$(ruta_windows "$trabajo/destino")" \
      </dev/null >"$trabajo/ventana.txt" 2>&1) &
  ventana=$!
  # Only a window that never gets there takes the two minutes.
  until grep -q '^en marcha' "$trabajo/ventana.txt" 2>/dev/null || ((espera >= 1200)); do
    sleep 0.1
    espera=$((espera + 1))
  done
  antes=$(salidas_en "$trabajo/destino/overlay")
  timeout 120 "$wine" wineboot --end-session --shutdown >/dev/null 2>&1 || true
  wait "$ventana" || estado=$?
  despues=$(salidas_en "$trabajo/destino/overlay")
  temporales=$(find "$trabajo/destino/overlay" -maxdepth 1 -type f ! -name '*_overlay.jpg' | wc -l)
  # wineboot ends a process still there as soon as it has answered
  # WM_ENDSESSION, which may come before or after its main loop returns.
  local como="killed by wineboot once told"
  grep -qx fin "$trabajo/ventana.txt" && como="ended through its main loop"
  echo "fin de sesión: $antes done when it began, $despues at the end of $total," \
    "$temporales temporary files, status $estado, $como"
  ((estado != 124 && antes == 1 && despues == 2 && temporales == 0)) || return 1
  for f in "$trabajo"/destino/overlay/*_overlay.jpg; do
    djpeg -ppm "$f" >/dev/null 2>&1 || { echo "$(basename "$f") is not whole"; return 1; }
  done
}
if [[ -f $ventana_de_prueba && -f $foto_sesion && -n $pantalla ]]; then
  echo "== the session's end during a run"
  sesion=$(mktemp -d /tmp/generador-overlay-sesion.XXXXXX)
  comprobar "fin de sesión" fin_de_sesion "$sesion"
  rm -rf "$sesion"
else
  echo "== the session's end skipped: no test window program, sample photo or Xvfb"
  omitidas=$((omitidas + 1))
fi
cerrar_prefijo

echo "== Windows tests without Arial (fallback faces)"
abrir_prefijo
correr_pruebas sin-arial

# The packages, in that same prefix.
carpeta_instalada="$prefijo/drive_c/Program Files/Generador de Overlay"
acceso="$prefijo/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Generador de Overlay.lnk"
clave='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\com.peltaron.Mirelvo'
instalado() {
  [[ -f $carpeta_instalada/generador-overlay.exe && -f $carpeta_instalada/Qt6Widgets.dll &&
     -f $carpeta_instalada/platforms/qwindows.dll && -f $carpeta_instalada/translations/qtbase_es.qm &&
     -f $carpeta_instalada/LICENSE.txt && -f $carpeta_instalada/AVISOS-DE-TERCEROS.txt &&
     -f $acceso ]] && "$wine" reg query "$clave" >/dev/null 2>&1
}
# The version the build tree was made with; every package and program must
# give it.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
# FILEVERSION, PRODUCTVERSION and the FileVersion and ProductVersion texts
# of a program's version resource, as "a.b.c.d a.b.c.d texto texto".
version_recurso() {
  x86_64-w64-mingw32-windres -J coff -i "$1" -O rc 2>/dev/null | awk '
    /^ FILEVERSION/ || /^ PRODUCTVERSION/ { sub(/^ [A-Z]+ /, ""); gsub(/, /, "."); printf "%s ", $0 }
    /VALUE "FileVersion"/ || /VALUE "ProductVersion"/ { split($0, c, "\""); printf "%s ", c[4] }'
}
una_version() {
  local bien=0 exe recurso dicho
  [[ $(basename "$zip") == "generador-overlay-$version-win64.zip" ]] || { echo "  zip: $(basename "$zip")"; bien=1; }
  [[ $(basename "$setup") == "generador-overlay-$version-setup.exe" ]] ||
    { echo "  instalador: $(basename "$setup")"; bien=1; }
  for exe in "$portable"/*.exe "$setup"; do
    recurso=$(version_recurso "$exe")
    [[ $recurso == "$version.0 $version.0 $version $version " ]] ||
      { echo "  recurso de versión de $(basename "$exe"): $recurso"; bien=1; }
  done
  for exe in "$portable"/*.exe; do
    dicho=$(env -u WINEPATH timeout 60 "$wine" "$exe" --version 2>/dev/null | tr -d '\r')
    [[ $dicho == "$(basename "$exe" .exe) $version" ]] || { echo "  $(basename "$exe") --version: $dicho"; bien=1; }
  done
  return $bien
}
version_registro() {
  "$wine" reg query "$clave" /v DisplayVersion 2>/dev/null | tr -d '\r' | grep -qE "DisplayVersion +REG_SZ +$version\$"
}
# SHA256SUMS names exactly the zip and the setup, and both match it.
sumas() {
  [[ $(awk '{print $2}' dist/SHA256SUMS | sort) == "$(printf '%s\n' "$(basename "$zip")" "$(basename "$setup")" | sort)" ]] &&
    (cd dist && sha256sum --quiet -c SHA256SUMS)
}
avisos() {
  python3 scripts/avisos-de-terceros.py comprobar --zip "$zip" --build "$build" \
    --bibliotecas "$build/avisos-bibliotecas.txt"
}
# Each signature, against the certificate the packages were signed with.
certificado=""
if [[ -n ${GENERADOR_OVERLAY_CERTIFICADO:-} ]]; then
  certificado=$(mktemp /tmp/generador-overlay-certificado.XXXXXX)
  openssl pkcs12 -in "$GENERADOR_OVERLAY_CERTIFICADO" -nokeys -passin env:GENERADOR_OVERLAY_CLAVE_CERTIFICADO \
    -out "$certificado" 2>/dev/null
fi
firmado() { osslsigncode verify -CAfile "$certificado" -in "$1" >/dev/null 2>&1; }
comprobar_firmas() {  # FILE...
  local f
  if [[ -z $certificado ]]; then
    echo "firmas: sin GENERADOR_OVERLAY_CERTIFICADO, no se comprueban"
    omitidas=$((omitidas + 1))
    return
  fi
  for f in "$@"; do
    comprobar "firma de ${f#"$prefijo/drive_c/"}" firmado "$f"
  done
}
# A silent uninstaller hands over to a copy of itself and returns at once;
# wineserver -w waits for that copy to finish.
desinstalar() {
  timeout 120 "$wine" "C:\\Program Files\\Generador de Overlay\\desinstalar.exe" /S &&
    timeout 120 "$wineserver" -w &&
    [[ ! -e $carpeta_instalada && ! -e $acceso ]] && ! "$wine" reg query "$clave" >/dev/null 2>&1
}
# The unpacked zip must run on its own: no DLL path from the build here.
# The window, with no screen to show on, runs until stopped (status 124).
ventana_del_zip() {
  local estado=0
  env -u WINEPATH -u WINEQT_QPA_PLATFORM timeout 20 "$wine" "$portable/generador-overlay.exe" \
    >/dev/null 2>&1 || estado=$?
  ((estado == 124))
}
cli_del_zip() {
  [[ -f $portable/generador-overlay-cli.exe ]] || return 0
  env -u WINEPATH timeout 300 "$wine" cmd /c "C:\\portable\\$(basename "$portable")\\generador-overlay-cli.exe" \
    -q "$(ruta_windows "$muestras")" 'C:\salida' >/dev/null 2>&1
  (($(find "$prefijo/drive_c/salida/overlay" -name '*.jpg' | wc -l) == $(find "$muestras" -maxdepth 1 -name '*.jpg' | wc -l)))
}
setup=$(ls dist/generador-overlay-*-setup.exe 2>/dev/null | head -n1 || true)
zip=$(ls dist/generador-overlay-*-win64.zip 2>/dev/null | head -n1 || true)
if [[ -n $setup && -n $zip ]]; then
  echo "== packages: $(basename "$setup"), $(basename "$zip")"
  comprobar "avisos de terceros: cada archivo y biblioteca con su entrada" avisos
  comprobar "SHA256SUMS del zip y del instalador" sumas
  comprobar_firmas "$setup"
  comprobar "instalación silenciosa" timeout 300 "$wine" "$(realpath "$setup")" /S
  comprobar "instalado, con licencias, acceso y entrada de desinstalación" instalado
  comprobar "versión $version en la entrada de desinstalación" version_registro
  comprobar_firmas "$carpeta_instalada"/*.exe
  comprobar "desinstalación silenciosa completa" desinstalar
  mkdir -p "$prefijo/drive_c/portable"
  unzip -q "$zip" -d "$prefijo/drive_c/portable"
  portable=$(find "$prefijo/drive_c/portable" -mindepth 1 -maxdepth 1 -type d)
  comprobar "versión $version en nombres, recursos y --version" una_version
  comprobar_firmas "$portable"/*.exe
  comprobar "ventana del zip arranca sola" ventana_del_zip
  comprobar "programa de consola del zip estampa las muestras" cli_del_zip
fi
cerrar_prefijo

echo "windows: $pasadas passed, $fallidas failed, $omitidas skipped"
((fallidas == 0))
