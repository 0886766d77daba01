#!/usr/bin/env bash
# Makes a throw-away self-signed code-signing certificate for the test run:
#   scripts/certificado-de-prueba.sh DIR
# writes DIR/certificado.p12 (key and certificate, PKCS#12), DIR/clave (its
# random password) and DIR/certificado.pem (the certificate alone, which
# osslsigncode verify trusts). Nothing it signs is meant to leave the machine.
set -euo pipefail
dir=$1
mkdir -p "$dir"
umask 077
openssl rand -hex 16 > "$dir/clave"
openssl req -x509 -newkey rsa:3072 -nodes -days 7 -sha256 \
  -subj "/CN=Generador de Overlay (prueba)/O=Peltaron" \
  -addext "basicConstraints=critical,CA:FALSE" \
  -addext "keyUsage=critical,digitalSignature" \
  -addext "extendedKeyUsage=codeSigning" \
  -keyout "$dir/clave.pem" -out "$dir/certificado.pem" 2>/dev/null
openssl pkcs12 -export -inkey "$dir/clave.pem" -in "$dir/certificado.pem" \
  -passout "file:$dir/clave" -out "$dir/certificado.p12"
rm "$dir/clave.pem"
