; The Windows installer: vardelo.exe and vardelo-cli.exe into the suite folder (C:\Zirel by
; default; the window works only there), a Start-menu shortcut and an uninstaller listed under the
; installed programs. Built by `cmake --build build-win --target instalador` (makensis, 64-bit and
; Unicode: the script is UTF-8 with a byte-order mark).
; Defined on makensis' command line: VERSAO, JANELA, CLI, LEIAME, ICONE, SAIDA.
Target amd64-unicode
!include "LogicLib.nsh"

!define CHAVE "Software\Microsoft\Windows\CurrentVersion\Uninstall\Vardelo"

Name "Vardelo"
Caption "Vardelo ${VERSAO} — unificação de clientes duplicados"
OutFile "${SAIDA}"
InstallDir "C:\Zirel"
RequestExecutionLevel admin
Icon "${ICONE}"
UninstallIcon "${ICONE}"
SetCompressor /SOLID lzma
VIProductVersion "${VERSAO}"
VIAddVersionKey /LANG=1033 "ProductName" "Vardelo"
VIAddVersionKey /LANG=1033 "FileDescription" "Vardelo installer"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSAO}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSAO}"
VIAddVersionKey /LANG=1033 "CompanyName" "Zirel"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Zirel"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; The programs load the Firebird 3 client (64-bit) as gds32.dll: from the suite folder, the system
; folders or PATH. Without it the installation goes on, and says what is missing.
Function .onInit
  StrCpy $0 ""
  ${If} ${FileExists} "$INSTDIR\gds32.dll"
    StrCpy $0 "$INSTDIR\gds32.dll"
  ${EndIf}
  ${If} $0 == ""
    SearchPath $0 "gds32.dll"
  ${EndIf}
  ${If} $0 == ""
    SearchPath $0 "fbclient.dll"
  ${EndIf}
  ${If} $0 == ""
    MessageBox MB_OK|MB_ICONEXCLAMATION "O Vardelo precisa do cliente do Firebird 3 (64 bits), e nem gds32.dll nem fbclient.dll foram encontrados neste computador.$\r$\n$\r$\nInstale o Firebird 3 de 64 bits marcando $\"Copy Firebird client library to <system> directory$\" e $\"Generate client library as GDS32.DLL$\", ou copie o fbclient.dll de 64 bits para a pasta do Vardelo com o nome gds32.dll." /SD IDOK
  ${EndIf}
FunctionEnd

Section "Vardelo"
  SetOutPath "$INSTDIR"
  File "/oname=vardelo.exe" "${JANELA}"
  File "/oname=vardelo-cli.exe" "${CLI}"
  File "/oname=LEIA-ME.txt" "${LEIAME}"
  WriteUninstaller "$INSTDIR\desinstala-vardelo.exe"
  SetShellVarContext all
  CreateDirectory "$SMPROGRAMS\Vardelo"
  CreateShortcut "$SMPROGRAMS\Vardelo\Vardelo.lnk" "$INSTDIR\vardelo.exe" "" "$INSTDIR\vardelo.exe" 0
  WriteRegStr HKLM "${CHAVE}" "DisplayName" "Vardelo — unificação de clientes duplicados"
  WriteRegStr HKLM "${CHAVE}" "DisplayVersion" "${VERSAO}"
  WriteRegStr HKLM "${CHAVE}" "Publisher" "Zirel"
  WriteRegStr HKLM "${CHAVE}" "DisplayIcon" "$INSTDIR\vardelo.exe"
  WriteRegStr HKLM "${CHAVE}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${CHAVE}" "UninstallString" '"$INSTDIR\desinstala-vardelo.exe"'
  WriteRegStr HKLM "${CHAVE}" "QuietUninstallString" '"$INSTDIR\desinstala-vardelo.exe" /S'
  WriteRegDWORD HKLM "${CHAVE}" "NoModify" 1
  WriteRegDWORD HKLM "${CHAVE}" "NoRepair" 1
SectionEnd

; Removes only what the installer put there: the suite folder keeps the systems' files and the
; merge journals (Vardelo\), which undo a merge.
Section "Uninstall"
  Delete "$INSTDIR\vardelo.exe"
  Delete "$INSTDIR\vardelo-cli.exe"
  Delete "$INSTDIR\LEIA-ME.txt"
  Delete "$INSTDIR\desinstala-vardelo.exe"
  SetShellVarContext all
  Delete "$SMPROGRAMS\Vardelo\Vardelo.lnk"
  RMDir "$SMPROGRAMS\Vardelo"
  DeleteRegKey HKLM "${CHAVE}"
  RMDir "$INSTDIR"
SectionEnd
