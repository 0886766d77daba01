#!/usr/bin/env bash
# Checks on the Debian package, run by ctest:
#   prueba_paquete.sh preparar DIR BUILD   make the .deb from BUILD and unpack it
#   prueba_paquete.sh MODE DIR [VERSION]   one check on DIR's package
# MODE: escritorio, metainfo (validators, which must print no error, warning
# or info), iconos (each size is what its folder says), lintian (no error or warning left), sin_pantalla (the installed
# window starts with no display at all), ventana (under Xvfb and a window
# manager: its title, WM class and icon, a click on its credit line opens
# the About box, then a close by the window manager ends it cleanly), version
# (the package, its AppStream release, changelog and manual pages, and both
# installed programs' --version all give VERSION), dependencias (every name
# the package depends on is a line of dependencias-permitidas.txt, and the
# programs give none of libjpeg's symbols to the libraries they load).
set -euo pipefail
modo=$1
dir=$2
raiz=$dir/raiz
titulo="Peltaron | Mirelvo"

fallo() {
  echo "FAIL: $*" >&2
  exit 1
}

# A validator passes only if it has nothing to say.
callado() {
  local salida
  salida=$("$@" 2>&1) || { echo "$salida"; fallo "$1 failed"; }
  [[ -z $salida ]] || { echo "$salida"; fallo "$1 printed the above"; }
}

# Polls COMMAND every 0.1 s for up to 10 s.
esperar() {
  for _ in $(seq 100); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

case $modo in
preparar)
  # cpack may rebuild BUILD before packaging it: no other test may run from
  # that tree meanwhile (packaging/CMakeLists.txt).
  propiedades=$(ctest --test-dir "$3" --show-only=json-v1 -R '^paquete_preparar$' | tr -d ' \n')
  [[ $propiedades == *'{"name":"RUN_SERIAL","value":true}'* ]] ||
    fallo "paquete_preparar must run alone (RUN_SERIAL): cpack may rebuild $3 while other tests run from it"
  rm -rf "$dir"
  mkdir -p "$dir"
  cpack -G DEB --config "$3/CPackConfig.cmake" -B "$dir" >"$dir/cpack.log" ||
    { cat "$dir/cpack.log"; fallo "cpack"; }
  dpkg-deb -x "$dir"/*.deb "$raiz"
  find "$raiz" -type f | sort
  ;;
escritorio)
  callado desktop-file-validate "$raiz"/usr/share/applications/*.desktop
  ;;
metainfo)
  # --strict fails on anything above pedantic hints.
  appstreamcli validate --no-net --strict "$raiz"/usr/share/metainfo/*.metainfo.xml
  ;;
iconos)
  temas=$raiz/usr/share/icons/hicolor
  for lado in 48 128 256; do
    file "$temas/${lado}x$lado/apps/"*.png | grep -q "PNG image data, $lado x $lado," ||
      fallo "the ${lado}x$lado icon is not $lado px"
  done
  # Loaders that sniff the content (gdk-pixbuf without a MIME database) look
  # for the root element within the first 256 bytes; menus then show no icon.
  head -c 256 "$temas"/scalable/apps/*.svg | grep -q '<svg' ||
    fallo "the SVG's root element is not within its first 256 bytes"
  ;;
lintian)
  lintian --fail-on error,warning "$dir"/*.deb
  ;;
sin_pantalla)
  # Still running when the timeout stops it (status 124): it started and
  # stayed up on Qt's offscreen platform.
  estado=0
  QT_QPA_PLATFORM=offscreen timeout 5 "$raiz/usr/bin/generador-overlay" || estado=$?
  [[ $estado == 124 ]] || fallo "exited early with status $estado"
  ;;
ventana)
  trabajo=$(mktemp -d)
  pids=()
  trap 'kill "${pids[@]}" 2>/dev/null; rm -rf "$trabajo"' EXIT
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$trabajo/pantalla" \
    2>"$trabajo/xvfb.log" &
  pids+=($!)
  esperar test -s "$trabajo/pantalla" || fallo "Xvfb did not start"
  export DISPLAY=:$(cat "$trabajo/pantalla")
  openbox --sm-disable 2>"$trabajo/openbox.log" &
  pids+=($!)
  esperar wmctrl -m || fallo "the window manager did not start"
  (
    estado=0
    QT_QPA_PLATFORM=xcb "$raiz/usr/bin/generador-overlay" || estado=$?
    echo "$estado" >"$trabajo/estado"
  ) &
  pids+=($!)
  # wmctrl -lx: id, desktop, instance.class, host, title.
  esperar sh -c "wmctrl -lx | grep -F ' $titulo'" || fallo "no window titled \"$titulo\""
  read -r id _ clase_wm _ < <(wmctrl -lx | grep -F " $titulo")
  echo "window $id: class $clase_wm, title \"$titulo\""
  esperada=$(sed -n 's/^StartupWMClass=//p' "$raiz"/usr/share/applications/*.desktop)
  [[ ${clase_wm#*.} == "$esperada" ]] ||
    fallo "WM class ${clase_wm#*.} does not match StartupWMClass=$esperada"
  # The icon sizes embedded in the program, as the window hands them over.
  tamanos=$(xprop -len 100000000 -id "$id" _NET_WM_ICON |
    grep -o 'Icon ([0-9]* x [0-9]*)' | sort | tr '\n' ' ')
  echo "window icons: $tamanos"
  [[ $tamanos == "Icon (128 x 128) Icon (256 x 256) Icon (48 x 48) " ]] ||
    fallo "the window's icon should come in 48, 128 and 256 px"
  # The credit line, centred at the window's foot, opens the About box.
  acerca="Acerca de Generador de Overlay"
  read -r _ _ _ _ ancho alto _ < <(wmctrl -lG | grep -F " $titulo")  # id, desktop, x, y, w, h
  xdotool mousemove --window "$id" $((ancho / 2)) $((alto - 16)) click 1
  esperar sh -c "wmctrl -l | grep -F ' $acerca'" || fallo "a click on the credit line opened no \"$acerca\""
  echo "credit line clicked: \"$acerca\" open"
  wmctrl -c "$acerca"
  esperar sh -c "! wmctrl -l | grep -F ' $acerca'" || fallo "the About box did not close"
  # A close through the window manager, as a user's click on the close
  # button, must end the program with status 0.
  wmctrl -i -c "$id"
  esperar test -s "$trabajo/estado" || fallo "still running after its window was closed"
  [[ $(cat "$trabajo/estado") == 0 ]] || fallo "exited with status $(cat "$trabajo/estado")"
  ;;
dependencias)
  # Versions are left out: dpkg-shlibdeps writes those of the Debian 12 that
  # builds the package, which the other systems meet.
  lista=$(dirname "$0")/dependencias-permitidas.txt
  permitidas=$(grep -v -e '^#' -e '^$' "$lista")
  depends=$(dpkg-deb -f "$dir"/*.deb Depends)
  echo "Depends: $depends"
  ajenas=()
  while read -r nombre; do
    grep -qxF -- "$nombre" <<<"$permitidas" || ajenas+=("$nombre")
  done < <(tr ',' '\n' <<<"$depends" | sed -E 's/ *\([^)]*\)//g; s/^ +| +$//g')
  ((${#ajenas[@]} == 0)) ||
    fallo "the package depends on what $(basename "$lista") does not allow: ${ajenas[*]}"
  # libjpeg-turbo is linked in. Were its functions in a program's dynamic
  # symbols, a libjpeg of another ABI that Qt's JPEG plugin loads (Ubuntu's
  # libjpeg.so.8) would be bound to them.
  for programa in "$raiz"/usr/bin/*; do
    exportadas=$(nm -D --defined-only "$programa" | awk '$3 ~ /^jpeg_/ { print $3 }')
    [[ -z $exportadas ]] ||
      fallo "$(basename "$programa") exports libjpeg's functions:" $exportadas
  done
  ;;
version)
  version=$3
  comprobar() {  # WHAT FOUND: FOUND must be the version
    echo "$1: $2"
    [[ $2 == "$version" ]] || fallo "$1 gives $2, not $version"
  }
  comprobar "package" "$(dpkg-deb -f "$dir"/*.deb Version)"
  comprobar "AppStream release" \
    "$(grep -o -m1 '<release version="[^"]*"' "$raiz"/usr/share/metainfo/*.metainfo.xml | cut -d'"' -f2)"
  # The changelog is written by hand: its newest entry must be this version.
  comprobar "changelog" "$(zcat "$raiz"/usr/share/doc/generador-overlay/changelog.gz |
    sed -nE '1s/^[^ ]+ \(([^)]+)\).*/\1/p')"
  for programa in "$raiz"/usr/bin/*; do
    nombre=$(basename "$programa")
    comprobar "$nombre --version" "$("$programa" --version | sed -n "s/^$nombre //p")"
    comprobar "$nombre manual page" "$(zcat "$raiz/usr/share/man/man1/$nombre.1.gz" |
      sed -nE '1s/^\.TH .* "generador-overlay ([^"]+)".*/\1/p')"
  done
  ;;
*)
  fallo "unknown mode $modo"
  ;;
esac
