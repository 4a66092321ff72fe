; The Windows installer of the KVT test programs, made by scripts/windows.sh with Debian's
; NSIS: makensis -DVERSION=1.0.0 -DSTAGE=<the unpacked program folder> -DOUTFILE=<setup.exe>
; Installs for all users into Program Files\KVT, with Start-menu entries and an uninstaller
; that Windows's "Apps" lists.
Unicode true
; A 64-bit installer for 64-bit programs (and Wine without its 32-bit part runs it).
Target amd64-unicode
!include "MUI2.nsh"

!define PRODUCT "KVT test programs"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\KVT"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\KVT"
InstallDirRegKey HKLM "Software\KVT" "InstallDir"
RequestExecutionLevel admin
SetCompressor /SOLID lzma

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "${PRODUCT} installer"
VIAddVersionKey "LegalCopyright" "see copyright.txt"

!define MUI_ICON "${STAGE}\kvt1.ico"
!define MUI_UNICON "${STAGE}\kvt1.ico"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Section "Programs"
    SetShellVarContext all
    SetOutPath "$INSTDIR"
    File "${STAGE}\*.exe"
    File "${STAGE}\*.dll"
    File "${STAGE}\*.ico"
    File "${STAGE}\*.txt"
    SetOutPath "$INSTDIR\platforms"
    File "${STAGE}\platforms\*.dll"
    SetOutPath "$INSTDIR\styles"
    File "${STAGE}\styles\*.dll"
    SetOutPath "$INSTDIR\sqldrivers"
    File "${STAGE}\sqldrivers\*.dll"
    SetOutPath "$INSTDIR\manual"
    File /r "${STAGE}\manual\*"
    SetOutPath "$INSTDIR"

    CreateDirectory "$SMPROGRAMS\KVT"
    CreateShortcut "$SMPROGRAMS\KVT\KVT single unit (kvt1).lnk" "$INSTDIR\kvt1.exe" "" "$INSTDIR\kvt1.ico"
    CreateShortcut "$SMPROGRAMS\KVT\KVT network (kvtnet).lnk" "$INSTDIR\kvtnet.exe" "" "$INSTDIR\kvtnet.ico"
    ; The station's settings are in its station.conf (kvtstation --help says where).
    CreateShortcut "$SMPROGRAMS\KVT\KVT test station (kvtstation).lnk" "$INSTDIR\kvtstation.exe" "" "$INSTDIR\kvtstation.ico"
    ; kvtctl is a console program: a command prompt in its folder.
    CreateShortcut "$SMPROGRAMS\KVT\KVT command line (kvtctl).lnk" "$SYSDIR\cmd.exe" '/k cd /d "$INSTDIR" && kvtctl --help'
    ; The manuals open in the browser; the read-me links to the others.
    CreateShortcut "$SMPROGRAMS\KVT\KVT manual.lnk" "$INSTDIR\manual\README.html"
    CreateShortcut "$SMPROGRAMS\KVT\KVT command line manual (kvtctl).lnk" "$INSTDIR\manual\docs\kvtctl.html"
    CreateShortcut "$SMPROGRAMS\KVT\Uninstall KVT.lnk" "$INSTDIR\uninstall.exe"

    WriteUninstaller "$INSTDIR\uninstall.exe"
    WriteRegStr HKLM "Software\KVT" "InstallDir" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "The KVT test programs developers"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\kvt1.ico"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
    SetShellVarContext all
    Delete "$SMPROGRAMS\KVT\*.lnk"
    RMDir "$SMPROGRAMS\KVT"
    Delete "$INSTDIR\platforms\*.dll"
    RMDir "$INSTDIR\platforms"
    Delete "$INSTDIR\styles\*.dll"
    RMDir "$INSTDIR\styles"
    Delete "$INSTDIR\sqldrivers\*.dll"
    RMDir "$INSTDIR\sqldrivers"
    RMDir /r "$INSTDIR\manual"
    Delete "$INSTDIR\*.exe"
    Delete "$INSTDIR\*.dll"
    Delete "$INSTDIR\*.ico"
    Delete "$INSTDIR\*.txt"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
    DeleteRegKey HKLM "Software\KVT"
SectionEnd
