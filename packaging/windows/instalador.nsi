; Windows installer: per machine under Program Files, a Start-menu entry and
; an uninstaller listed in Apps & features. Both run silently with /S.
;
; scripts/build-windows.sh runs makensis with:
;   VERSION   the program's version (1.0.0)
;   APP_ID    the application id, which keys the uninstall entry
;   SALIDA    the setup program to write
;   ARCHIVOS  an include file listing the folder to install (File lines)
;   BORRAR    an include file undoing it (Delete and RMDir lines)
;   ICONO     the program's icon (.ico), also used by the installer itself
;   LICENCIA  our licence (LICENSE.txt), shown before installing
;   FIRMAR    when given, the signing script: the uninstaller and the setup
;             are signed with it as they are written
; The 64-bit target: the programs are 64-bit, and so is Wine's loader here.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma

!include "MUI2.nsh"

!define NOMBRE "Generador de Overlay"
!define EDITOR "Peltaron"
!define CLAVE "Software\Microsoft\Windows\CurrentVersion\Uninstall\${APP_ID}"

Name "${NOMBRE} ${VERSION}"
OutFile "${SALIDA}"
InstallDir "$PROGRAMFILES64\${NOMBRE}"
RequestExecutionLevel admin
ShowInstDetails nevershow
ShowUninstDetails nevershow

!ifdef FIRMAR
  ; %1 is the file just written. The uninstaller is signed before it is
  ; packed into the setup, so the installed copy carries the signature.
  !uninstfinalize 'bash "${FIRMAR}" "%1"' = 0
  !finalize 'bash "${FIRMAR}" "%1"' = 0
!endif

!define MUI_ICON "${ICONO}"
!define MUI_UNICON "${ICONO}"
; Our licence, in Spanish words around it. The MIT licence asks for no
; acceptance, so the page goes on with "Siguiente" rather than "Acepto".
!define MUI_PAGE_HEADER_TEXT "Licencia"
!define MUI_PAGE_HEADER_SUBTEXT "Lea la licencia de ${NOMBRE} antes de instalarlo."
!define MUI_LICENSEPAGE_TEXT_TOP "Pulse Av Pág para ver el resto de la licencia."
!define MUI_LICENSEPAGE_TEXT_BOTTOM "${NOMBRE} es software libre bajo la licencia MIT. El código de terceros que incluye, con sus licencias, se detalla en AVISOS-DE-TERCEROS.txt, que se instala junto al programa."
!define MUI_LICENSEPAGE_BUTTON "$(^NextBtn)"
!insertmacro MUI_PAGE_LICENSE "${LICENCIA}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Spanish"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_SPANISH} "ProductName" "${NOMBRE}"
VIAddVersionKey /LANG=${LANG_SPANISH} "CompanyName" "${EDITOR}"
VIAddVersionKey /LANG=${LANG_SPANISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_SPANISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_SPANISH} "FileDescription" "Instalador de ${NOMBRE}"
VIAddVersionKey /LANG=${LANG_SPANISH} "LegalCopyright" "© 2026 ${EDITOR}. Licencia MIT."

Section
  ; Shortcuts and the uninstall entry belong to every user of the machine.
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  !include "${ARCHIVOS}"
  WriteUninstaller "$INSTDIR\desinstalar.exe"
  CreateShortcut "$SMPROGRAMS\${NOMBRE}.lnk" "$INSTDIR\generador-overlay.exe" "" \
    "$INSTDIR\generador-overlay.ico" 0

  WriteRegStr HKLM "${CLAVE}" "DisplayName" "${NOMBRE}"
  WriteRegStr HKLM "${CLAVE}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${CLAVE}" "Publisher" "${EDITOR}"
  WriteRegStr HKLM "${CLAVE}" "DisplayIcon" "$INSTDIR\generador-overlay.ico"
  WriteRegStr HKLM "${CLAVE}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${CLAVE}" "UninstallString" '"$INSTDIR\desinstalar.exe"'
  WriteRegStr HKLM "${CLAVE}" "QuietUninstallString" '"$INSTDIR\desinstalar.exe" /S'
  WriteRegDWORD HKLM "${CLAVE}" "NoModify" 1
  WriteRegDWORD HKLM "${CLAVE}" "NoRepair" 1
  SectionGetSize 0 $0
  WriteRegDWORD HKLM "${CLAVE}" "EstimatedSize" $0
SectionEnd

; Removes exactly what the installer put there, so a folder the user chose
; that held other files keeps them.
Section "Uninstall"
  SetShellVarContext all
  Delete "$SMPROGRAMS\${NOMBRE}.lnk"
  !include "${BORRAR}"
  Delete "$INSTDIR\desinstalar.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${CLAVE}"
SectionEnd
