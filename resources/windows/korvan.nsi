; The Windows installer of the Korvan configuration tool, built on Linux with makensis by
; scripts/package-windows.sh, which defines BUILD (the folder of korvan.exe and korvan-launcher.exe),
; OUTFILE, LICENSE (the licence text shown before installing), SCHEMA (the JSON Schema of the JSON
; form of a configuration, installed beside the executables) and, when the build has one, CLI (the
; path of korvan-cli.exe).
;
; The user picks an installation for the current user (no administrator rights, under
; %LOCALAPPDATA%\Programs) or for all users (Program Files). Silent: /S with /CurrentUser or
; /AllUsers. The Start-menu shortcut starts the tool through korvan-launcher.exe, which makes it keep
; its language setting in the user's %APPDATA%\Korvan. Configuration files (.gsm) open in the tool
; from Explorer, registered for the user or for all users as installed. The uninstaller removes every
; file and registry entry the installer made and the current user's language setting.

; A 64-bit installer for the 64-bit tool (it also runs where only 64-bit programs do, such as a
; 64-bit-only wine).
Target amd64-unicode
!include "korvan_version.nsh"
; Longest PATH the installer changes: a longer one would not fit its strings with the folder added.
!define /math NSIS_MAX_STRLEN_LIMIT ${NSIS_MAX_STRLEN} - 300

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Korvan"
!define SETTINGS_KEY "Software\Korvan"
!define FILE_TYPE "Korvan.Configuration"

!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR "Korvan"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${SETTINGS_KEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallFolder"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_KEY "${SETTINGS_KEY}"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_VALUENAME "InstallMode"
!include MultiUser.nsh
!include MUI2.nsh
!include WordFunc.nsh
!include LogicLib.nsh
!include WinMessages.nsh

Name "Korvan"
OutFile "${OUTFILE}"
SetCompressor /SOLID lzma
BrandingText "Korvan ${KORVAN_VERSION}"

VIProductVersion "${KORVAN_VERSION_QUAD}"
VIFileVersion "${KORVAN_VERSION_QUAD}"
VIAddVersionKey "ProductName" "Korvan configuration tool"
VIAddVersionKey "ProductVersion" "${KORVAN_VERSION}"
VIAddVersionKey "FileVersion" "${KORVAN_VERSION}"
VIAddVersionKey "FileDescription" "Korvan configuration tool setup"
VIAddVersionKey "LegalCopyright" "Copyright (C) 2026 The Korvan developers"

!define MUI_ICON "korvan.ico"
!define MUI_UNICON "korvan.ico"
; LICENSE: the licence followed by the notices of the code the programs hold (THIRD-PARTY).
!insertmacro MUI_PAGE_LICENSE "${LICENSE}"
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\korvan-launcher.exe"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; The install folder on PATH, so that korvan-cli runs from any new terminal: the user's PATH for an
; installation for the current user, the system's for all users. A PATH too long for the
; installer's strings is left as it was (it would be cut), and the details say so.
!define SYSTEM_ENVIRONMENT "SYSTEM\CurrentControlSet\Control\Session Manager\Environment"

!macro PathFunctions un
Function ${un}ReadPath  ; -> $R0
  ${If} $MultiUser.InstallMode == "AllUsers"
    ReadRegStr $R0 HKLM "${SYSTEM_ENVIRONMENT}" "Path"
  ${Else}
    ReadRegStr $R0 HKCU "Environment" "Path"
  ${EndIf}
FunctionEnd

Function ${un}WritePath  ; $R0 ->
  ${If} $MultiUser.InstallMode == "AllUsers"
    WriteRegExpandStr HKLM "${SYSTEM_ENVIRONMENT}" "Path" $R0
  ${ElseIf} $R0 == ""
    DeleteRegValue HKCU "Environment" "Path"
  ${Else}
    WriteRegExpandStr HKCU "Environment" "Path" $R0
  ${EndIf}
  SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=500
FunctionEnd

Function ${un}PathWithoutFolder  ; $R0 -> $R1: every entry that names the install folder taken out
  ${WordReplace} ";$R0;" ";$INSTDIR;" ";" "+" $R1
  ${WordReplace} "$R1" ";$INSTDIR\;" ";" "+" $R1
  StrCpy $R1 $R1 "" 1
  StrCpy $R1 $R1 -1
FunctionEnd
!macroend
!insertmacro PathFunctions ""
!insertmacro PathFunctions "un."

Function AddToPath
  Call ReadPath
  StrLen $R3 $R0
  ${If} $R3 > ${NSIS_MAX_STRLEN_LIMIT}
    DetailPrint "PATH is too long to change here; add $INSTDIR to it by hand"
    Return
  ${EndIf}
  Call PathWithoutFolder
  ${If} $R1 == ""
    StrCpy $R0 "$INSTDIR"
  ${Else}
    StrCpy $R0 "$R1;$INSTDIR"
  ${EndIf}
  Call WritePath
FunctionEnd

Function un.RemoveFromPath
  Call un.ReadPath
  StrLen $R3 $R0
  ${If} $R3 > ${NSIS_MAX_STRLEN_LIMIT}
    Return
  ${EndIf}
  Call un.PathWithoutFolder
  ${If} $R1 != $R0
    StrCpy $R0 $R1
    Call un.WritePath
  ${EndIf}
FunctionEnd

Function .onInit
  SetRegView 64
  !insertmacro MULTIUSER_INIT
FunctionEnd

Function un.onInit
  SetRegView 64
  !insertmacro MULTIUSER_UNINIT
FunctionEnd

Section "Korvan"
  SetOutPath "$INSTDIR"
  File "${BUILD}\korvan.exe"
  File "${BUILD}\korvan-launcher.exe"
!ifdef CLI
  File "${CLI}"
!endif
  File "${SCHEMA}"
  File /oname=LICENSE.txt "${GPL}"
  File /oname=THIRD-PARTY.txt "${NOTICES}"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  Call AddToPath

  CreateShortCut "$SMPROGRAMS\Korvan.lnk" "$INSTDIR\korvan-launcher.exe" "" "$INSTDIR\korvan.exe" 0 \
    SW_SHOWNORMAL "" "Configure the Korvan GSM gateway"

  ; Where MultiUser.nsh finds the folder and the mode again (an update, the uninstaller).
  WriteRegStr SHCTX "${SETTINGS_KEY}" "InstallFolder" "$INSTDIR"
  WriteRegStr SHCTX "${SETTINGS_KEY}" "InstallMode" "$MultiUser.InstallMode"

  ; .gsm files: "Open" (a double-click) starts the tool through its launcher with the file.
  WriteRegStr SHCTX "Software\Classes\.gsm" "" "${FILE_TYPE}"
  WriteRegStr SHCTX "Software\Classes\${FILE_TYPE}" "" "Korvan configuration"
  WriteRegStr SHCTX "Software\Classes\${FILE_TYPE}\DefaultIcon" "" "$INSTDIR\korvan.exe,0"
  WriteRegStr SHCTX "Software\Classes\${FILE_TYPE}\shell\open\command" "" '"$INSTDIR\korvan-launcher.exe" "%1"'
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'  ; SHCNE_ASSOCCHANGED

  ; The entry of Add/Remove Programs (Apps & features).
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "Korvan configuration tool"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${KORVAN_VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "The Korvan developers"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\korvan.exe,0"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "URLInfoAbout" "${KORVAN_HOMEPAGE}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "HelpLink" "${KORVAN_BUG_TRACKER}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

Section "Uninstall"
  Call un.RemoveFromPath
  Delete "$SMPROGRAMS\Korvan.lnk"
  Delete "$INSTDIR\korvan.exe"
  Delete "$INSTDIR\korvan-launcher.exe"
  Delete "$INSTDIR\korvan-cli.exe"
  Delete "$INSTDIR\korvan-configuration.schema.json"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\THIRD-PARTY.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
  DeleteRegKey SHCTX "${SETTINGS_KEY}"
  ; The file type; the extension only while it still names it (another program may have taken it).
  DeleteRegKey SHCTX "Software\Classes\${FILE_TYPE}"
  ReadRegStr $0 SHCTX "Software\Classes\.gsm" ""
  StrCmp $0 "${FILE_TYPE}" 0 +2
    DeleteRegKey SHCTX "Software\Classes\.gsm"
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'

  ; The language setting of the user who uninstalls; files the user saved in the folder stay, and
  ; so does the folder then.
  SetShellVarContext current
  Delete "$APPDATA\Korvan\korvan.ini"
  RMDir "$APPDATA\Korvan"
SectionEnd
