/*
 * Names the numbers that the shell uses for its texts, commands and document templates, as
 * compile-time constants in one namespace. The header includes nothing, so a Qt header that
 * defines quint32 has to come before it. The tests use the plain numbers, so a value changed here
 * has to be changed there too.
 */
#pragma once
// Command, string and resource numbers of the application shell.

namespace ids {

// Strings
constexpr quint32 StrAlreadyRunning = 114;
constexpr quint32 StrToolbarCamera = 115;
constexpr quint32 StrError = 131;
constexpr quint32 StrDone = 169;
constexpr quint32 StrLoadMainFrame = 170;
constexpr quint32 StrLoadImaging = 171;
constexpr quint32 StrLoadConfig = 173;
constexpr quint32 StrLoadLanguage = 174;
constexpr quint32 StrInitDatabase = 224;
constexpr quint32 StrTaskPaneTitle = 232;
constexpr quint32 StrOutputBarTitle = 211;
constexpr quint32 StrToolbarRealtime = 59450;
constexpr quint32 StrToolbarLogic = 59452;
constexpr quint32 StrToolbarVariant = 59453;
constexpr quint32 StrToolbarMeasure = 59454;
constexpr quint32 StrCustomize = 59455;
constexpr quint32 StrAbout = 59474;

// Texts and toolbars are numbered apart: 141 is a text here, while toolBar(141) in the tests is
// the Image Variant bar.
constexpr quint32 StrWarning = 141;
constexpr quint32 StrRestartQuestion = 142;
constexpr quint32 StrPreferences = 152;
constexpr quint32 StrUnsupported = 59538;

// Texts of ours
constexpr quint32 StrMenuFile = 45000;
constexpr quint32 StrMenuView = 45001;
constexpr quint32 StrMenuMicroscope = 45002;
constexpr quint32 StrMenuTools = 45003;
constexpr quint32 StrMenuHelp = 45004;
constexpr quint32 StrMenuPlugins = 45005;
constexpr quint32 StrMenuSkin = 45006;
constexpr quint32 StrMenuToolbars = 45007;
constexpr quint32 StrMenuWindow = 45008;
constexpr quint32 StrCantCreateDir = 45010;
constexpr quint32 StrImageFileFilter = 45011;
constexpr quint32 StrStagepilotMissing = 45012;
constexpr quint32 StrProgramNotStarted = 45013;
constexpr quint32 StrSettingsDamaged = 45015;
constexpr quint32 StrResetToolbars = 45018;
constexpr quint32 StrClose = 45019;
constexpr quint32 StrActivate = 45020;
constexpr quint32 StrShowToolbars = 45022;
constexpr quint32 StrAboutText = 45025;
constexpr quint32 StrPageInterface = 45030;
constexpr quint32 StrPageCapture = 45031;
constexpr quint32 StrPageStorage = 45032;
constexpr quint32 StrPageLanguages = 45033;
constexpr quint32 StrFullScreenMenu = 45034;
constexpr quint32 StrPictureSize = 45035;
constexpr quint32 StrFileType = 45036;
constexpr quint32 StrRemindDone = 45037;
constexpr quint32 StrDirectory = 45038;
constexpr quint32 StrBrowse = 45039;
constexpr quint32 StrChooseLanguage = 45040;
constexpr quint32 StrLanguageNote = 45041;
constexpr quint32 StrBitmap = 45042;

// Commands
constexpr quint32 FileNew = 57600;       // New preview
constexpr quint32 FileOpen = 57601;
constexpr quint32 FileSave = 57603;
// The first recent file. After cells.bmp is opened its action reads "&1 cells.bmp".
constexpr quint32 FileMru1 = 57616;
constexpr quint32 AppAbout = 57664;
constexpr quint32 AppExit = 57665;
constexpr quint32 ViewStatusBar = 59393;
constexpr quint32 Customize = 32770;
constexpr quint32 WindowList = 32823;
constexpr quint32 FullScreen = 32907;
constexpr quint32 UserManual = 32945;
constexpr quint32 Preferences = 32992;
// Opens the same sheet as Preferences, but at the capture page; Preferences returns to the page
// shown last.
constexpr quint32 CapturePreference = 33832;
constexpr quint32 OpenImageFolder = 33008;
constexpr quint32 MicroscopeConfigure = 33006;
constexpr quint32 MicroscopeReconnect = 33010;
// A command's number also loads its menu text: the language test compares this action with
// loadString(33022).
constexpr quint32 Stagepilot = 33022;
constexpr quint32 RealtimeBinary = 32874;
// First entry in the drop-down menu of the RealtimeBinary button on toolbar 165.
constexpr quint32 Threshold = 32889;

// Templates
constexpr quint32 LiveTemplate = 207;
// Installed before the live template, although its number is the higher one.
constexpr quint32 ImageTemplate = 208;

} // namespace ids
