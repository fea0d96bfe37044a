; The Nimbo installer: a per-user installation that needs no administrator rights, so that the
; updater can later replace tarn.exe in the same folder without elevation.
;
;   makensis -DVERSION=1.2.3 -DVIVERSION=1.2.3.0 -DBINDIR=<folder with tarn.exe and update.exe>
;            -DOUTFILE=<NimboSetup-1.2.3.exe> nimbo.nsi
;
; Built by the CMake target "installer". /S installs or uninstalls silently; a silent uninstall
; keeps the user's settings and sign-in.
Unicode true
; The programs are 64-bit, so the installer is too: it sees the same registry view as they do.
Target amd64-unicode
RequestExecutionLevel user
ManifestDPIAware true
SetCompressor /SOLID lzma
; A program file that cannot be written ends the installation instead of leaving a mix of versions.
AllowSkipFiles off

!ifndef VERSION | VIVERSION | BINDIR | OUTFILE
  !error "VERSION, VIVERSION, BINDIR and OUTFILE must be defined (see the head of this file)"
!endif

!define UNINST_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Nimbo"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define SHORTCUT "Nimbo.lnk"

Name "Nimbo"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Nimbo"
InstallDirRegKey HKCU "${UNINST_KEY}" "InstallLocation"
BrandingText "Nimbo ${VERSION}"
ShowInstDetails nevershow
ShowUninstDetails nevershow

!include MUI2.nsh
!include LogicLib.nsh
!include Sections.nsh
!include FileFunc.nsh
!include Util.nsh

!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "立即运行 Nimbo"
!define MUI_FINISHPAGE_RUN_FUNCTION RunNimbo
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "SimpChinese"

VIProductVersion "${VIVERSION}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "ProductName" "Nimbo"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "CompanyName" "Nimbo"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "FileDescription" "Nimbo 安装程序"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "LegalCopyright" "Nimbo"

; EndProgram: ends every process whose image is $INSTDIR\<name> (name pushed on the stack) and
; waits until it is gone, so that its file can be replaced or deleted. A copy of the program
; elsewhere is left running. Only the System plugin that comes with NSIS is used.
!macro DEFINE_END_PROGRAM un
Function ${un}EndProgram
  Exch $R0
  Push $R1
  Push $R2
  Push $R3
  Push $R4
  Push $R5
  Push $R6
  Push $R7
  Push $R8
  Push $R9
  System::Call 'kernel32::CreateToolhelp32Snapshot(i 2, i 0) p .R1'
  ${If} $R1 P<> -1
    ; PROCESSENTRY32W of a 64-bit process: 568 bytes, th32ProcessID at 8, szExeFile at 44.
    System::Alloc 568
    Pop $R2
    System::Call '*$R2(i 568)'
    System::Call 'kernel32::Process32FirstW(p R1, p R2) i .R3'
    ${DoWhile} $R3 <> 0
      System::Call '*$R2(i, i, i .R4)'
      ${IntPtrOp} $R5 $R2 + 44
      System::Call '*$R5(&w260 .R6)'
      ${If} $R6 == $R0
        ; PROCESS_TERMINATE | SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION
        System::Call 'kernel32::OpenProcess(i 0x101001, i 0, i R4) p .R7'
        ${If} $R7 P<> 0
          System::Call 'kernel32::QueryFullProcessImageNameW(p R7, i 0, w .R8, *i ${NSIS_MAX_STRLEN}) i .R9'
          ${If} $R9 <> 0
          ${AndIf} $R8 == "$INSTDIR\$R0"
            System::Call 'kernel32::TerminateProcess(p R7, i 0)'
            System::Call 'kernel32::WaitForSingleObject(p R7, i 10000)'
          ${EndIf}
          System::Call 'kernel32::CloseHandle(p R7)'
        ${EndIf}
      ${EndIf}
      System::Call 'kernel32::Process32NextW(p R1, p R2) i .R3'
    ${Loop}
    System::Free $R2
    System::Call 'kernel32::CloseHandle(p R1)'
  ${EndIf}
  Pop $R9
  Pop $R8
  Pop $R7
  Pop $R6
  Pop $R5
  Pop $R4
  Pop $R3
  Pop $R2
  Pop $R1
  Pop $R0
FunctionEnd
!macroend
!insertmacro DEFINE_END_PROGRAM ""
!insertmacro DEFINE_END_PROGRAM "un."

; The updater first: it could otherwise start tarn.exe again.
!macro END_NIMBO un
  Push "update.exe"
  Call ${un}EndProgram
  Push "tarn.exe"
  Call ${un}EndProgram
!macroend

Section "Nimbo 主程序" SecMain
  SectionIn RO
  SetOutPath "$INSTDIR"
  !insertmacro END_NIMBO ""
  ; A partial download of an older version is of no use any more, nor is the program an
  ; interrupted update kept aside or its record of versions that would not install.
  Delete "$INSTDIR\tarn.exe.tmp"
  Delete "$INSTDIR\tarn.exe.old"
  Delete "$INSTDIR\update-failed.ini"
  File "${BINDIR}/tarn.exe"
  File "${BINDIR}/update.exe"

  ; The local manifest records the installed version the way the updater writes it, so that the
  ; update check compares against this version. config.ini and user.ini are never touched.
  ClearErrors
  FileOpen $0 "$INSTDIR\gengxin.xml" w
  ${If} ${Errors}
    Abort "无法写入 $INSTDIR\gengxin.xml"
  ${EndIf}
  FileWrite $0 '<?xml version="1.0" encoding="gb2312"?><update><file Ver="${VERSION}" Name="tarn.exe"/></update>'
  FileClose $0

  WriteUninstaller "$INSTDIR\uninst.exe"
  CreateShortcut "$SMPROGRAMS\${SHORTCUT}" "$INSTDIR\tarn.exe" "" "$INSTDIR\tarn.exe" 0 SW_SHOWNORMAL "" "Nimbo"

  WriteRegStr HKCU "${UNINST_KEY}" "DisplayName" "Nimbo"
  WriteRegStr HKCU "${UNINST_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINST_KEY}" "Publisher" "Nimbo"
  WriteRegStr HKCU "${UNINST_KEY}" "DisplayIcon" "$INSTDIR\tarn.exe"
  WriteRegStr HKCU "${UNINST_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINST_KEY}" "UninstallString" '"$INSTDIR\uninst.exe"'
  WriteRegStr HKCU "${UNINST_KEY}" "QuietUninstallString" '"$INSTDIR\uninst.exe" /S'
  WriteRegDWORD HKCU "${UNINST_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINST_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINST_KEY}" "EstimatedSize" $0
SectionEnd

Section "桌面快捷方式" SecDesktop
  CreateShortcut "$DESKTOP\${SHORTCUT}" "$INSTDIR\tarn.exe" "" "$INSTDIR\tarn.exe" 0 SW_SHOWNORMAL "" "Nimbo"
SectionEnd

; Unticking the desktop shortcut on an upgrade takes the old one away.
Section "-DesktopOff"
  ${IfNot} ${SectionIsSelected} ${SecDesktop}
    Delete "$DESKTOP\${SHORTCUT}"
  ${EndIf}
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecMain} "Nimbo 工具栏和自动更新程序。"
  !insertmacro MUI_DESCRIPTION_TEXT ${SecDesktop} "在桌面上创建 Nimbo 的快捷方式。"
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Function .onInit
  ; An upgrade keeps the user's earlier choice: no desktop shortcut if there was none.
  ReadRegStr $0 HKCU "${UNINST_KEY}" "InstallLocation"
  ${If} $0 != ""
  ${AndIfNot} ${FileExists} "$DESKTOP\${SHORTCUT}"
    !insertmacro UnselectSection ${SecDesktop}
  ${EndIf}
FunctionEnd

Function RunNimbo
  SetOutPath "$INSTDIR"
  Exec '"$INSTDIR\tarn.exe"'
FunctionEnd

; The start-at-log-on value "tarn" is removed only where it starts this installation's program:
; the machine-wide one may belong to another user's installation.
!macro REMOVE_RUN_VALUE root
  ReadRegStr $0 ${root} "${RUN_KEY}" "tarn"
  ${If} $0 == "$INSTDIR\tarn.exe"
  ${OrIf} $0 == '"$INSTDIR\tarn.exe"'
    DeleteRegValue ${root} "${RUN_KEY}" "tarn"
  ${EndIf}
!macroend

Section "Uninstall"
  ; Settings and sign-in stay unless the user says otherwise; a silent uninstall keeps them.
  StrCpy $1 keep
  MessageBox MB_YESNO|MB_ICONQUESTION "是否保留 Nimbo 的设置和新浪微博登录信息？$\r$\n$\r$\n选择“否”将删除 config.ini 和 user.ini。" /SD IDYES IDYES +2
    StrCpy $1 remove

  !insertmacro END_NIMBO "un."
  Delete "$SMPROGRAMS\${SHORTCUT}"
  Delete "$DESKTOP\${SHORTCUT}"
  !insertmacro REMOVE_RUN_VALUE HKCU
  !insertmacro REMOVE_RUN_VALUE HKLM
  DeleteRegKey HKCU "${UNINST_KEY}"

  Delete "$INSTDIR\tarn.exe"
  Delete "$INSTDIR\update.exe"
  Delete "$INSTDIR\gengxin.xml"
  ; What an interrupted update leaves: the partial download, the old program kept aside, the
  ; manifest written aside and the record of versions that would not install.
  Delete "$INSTDIR\tarn.exe.tmp"
  Delete "$INSTDIR\tarn.exe.old"
  Delete "$INSTDIR\gengxin.xml.new"
  Delete "$INSTDIR\update-failed.ini"
  ; A settings file written aside when a write was cut short.
  Delete "$INSTDIR\config.ini.new"
  Delete "$INSTDIR\user.ini.new"
  ; The bar's picture kept from its last start, and one written aside when a write was cut short.
  Delete "$INSTDIR\mainbar.frame"
  Delete "$INSTDIR\mainbar.frame.new"
  ${If} $1 == remove
    Delete "$INSTDIR\config.ini"
    Delete "$INSTDIR\user.ini"
  ${EndIf}
  ; Last, so that its absence tells that everything above is done.
  Delete "$INSTDIR\uninst.exe"
  ; Only when empty: the folder may hold the kept settings or files that are not ours.
  RMDir "$INSTDIR"
SectionEnd
