#!/usr/bin/env bash
# Authenticode-signs Windows programs in place with osslsigncode:
#   scripts/firmar-windows.sh PROGRAM.exe...
# The certificate and its key come from the PKCS#12 file named by
# GENERADOR_OVERLAY_CERTIFICADO, its password from
# GENERADOR_OVERLAY_CLAVE_CERTIFICADO. SHA-256, and no time stamp: the
# build has no network, so the signature is valid only while the
# certificate is. scripts/build-windows.sh calls this for both programs, and
# makensis for the uninstaller and the setup as it writes them.
set -euo pipefail
certificado=${GENERADOR_OVERLAY_CERTIFICADO:?sin certificado para firmar}
: "${GENERADOR_OVERLAY_CLAVE_CERTIFICADO?sin la contraseña del certificado}"

for programa in "$@"; do
  firmado="$programa.firmado"
  rm -f "$firmado"
  # The password goes through a pipe, never on a command line.
  if ! salida=$(osslsigncode sign -pkcs12 "$certificado" -readpass /dev/stdin -h sha256 \
      -n "Generador de Overlay" -in "$programa" -out "$firmado" 2>&1 \
      < <(printf '%s' "$GENERADOR_OVERLAY_CLAVE_CERTIFICADO")); then
    echo "$salida" >&2
    echo "no se pudo firmar $programa" >&2
    rm -f "$firmado"
    exit 1
  fi
  mv "$firmado" "$programa"
  echo "firmado: $(basename "$programa")"
done
