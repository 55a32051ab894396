/*
 * Gives names to the numbers by which the image document code refers to its commands and its
 * interface texts. A command number is what the frame's dispatchCommand takes, as the demo does
 * with cmd::Line; a text number goes to uiText, which returns the wording. Both groups are plain
 * quint32, so the compiler will not notice a command passed where a text is wanted.
 */
#pragma once
// Numbers of the image document's commands and texts in the string table.

#include <QtGlobal>

namespace imaging::document {

namespace cmd {
inline constexpr quint32 Save = 57603;
inline constexpr quint32 SaveAs = 57604;
inline constexpr quint32 Copy = 57634;
inline constexpr quint32 Undo = 57643;
inline constexpr quint32 Redo = 57644;
inline constexpr quint32 Mirror = 32777;
inline constexpr quint32 Flip = 32778;
inline constexpr quint32 Rotate90 = 32779;
inline constexpr quint32 Rotate180 = 32780;
inline constexpr quint32 Rotate270 = 32781;
inline constexpr quint32 RotateAny = 32782;
inline constexpr quint32 ZoomIn = 32783;
inline constexpr quint32 ZoomOut = 32784;
// The drawing tools do not form one run: Brokenline to Move covers 32785 to 32791 without 32787,
// while Text and Polygon are at 32927 and 32928. A range test over the first group would miss
// those two.
inline constexpr quint32 Brokenline = 32785;
inline constexpr quint32 Line = 32786;
inline constexpr quint32 Angle = 32788;
inline constexpr quint32 Rectangle = 32789;
inline constexpr quint32 Round = 32790;
inline constexpr quint32 Move = 32791;
inline constexpr quint32 OneToOne = 32799;
inline constexpr quint32 DeleteOne = 32824;
inline constexpr quint32 DeleteAll = 32825;
inline constexpr quint32 MeasureMerge = 32915;
inline constexpr quint32 GenerateMeasureData = 32916;
inline constexpr quint32 Calibration = 32918;
inline constexpr quint32 MeasureToolSet = 32919;
inline constexpr quint32 ShowRuler = 32925;
inline constexpr quint32 Text = 32927;
inline constexpr quint32 Polygon = 32928;
inline constexpr quint32 ExportExcel = 33027;
inline constexpr quint32 ExportCsv = 33031;
} // namespace cmd

namespace str {
inline constexpr quint32 ResultsList = 211;
inline constexpr quint32 SaveFile = 223;
inline constexpr quint32 Hint = 59441;
// CZqFreeView::Ask takes its question as a number like these, not as finished text.
inline constexpr quint32 AskSaveImage = 59470;
inline constexpr quint32 AskDeleteAll = 59471;
inline constexpr quint32 AskSaveMeasurements = 59472;
// Texts of our own.
inline constexpr quint32 MenuTransformation = 46000;
// These numbers are grouped in blocks with gaps between them: menus from 46000, ruler settings
// from 46010, colours and the text editor from 46030, file filters from 46040, messages from
// 46050. Texts are looked up by number, so changing one here cuts it off from its entry in the
// table and the packs.
inline constexpr quint32 MenuMeasure = 46001;
inline constexpr quint32 MenuExport = 46002;
inline constexpr quint32 MenuImage = 46003;
inline constexpr quint32 RulerSetting = 46010;
inline constexpr quint32 DemarcateResults = 46011;
inline constexpr quint32 PhysicalRuler = 46012;
inline constexpr quint32 ImageRuler = 46013;
inline constexpr quint32 XRuler = 46014;
inline constexpr quint32 YRuler = 46015;
inline constexpr quint32 Unit = 46016;
inline constexpr quint32 XLength = 46017;
inline constexpr quint32 YLength = 46018;
inline constexpr quint32 XStart = 46019;
inline constexpr quint32 XEnd = 46020;
inline constexpr quint32 YStart = 46021;
inline constexpr quint32 YEnd = 46022;
inline constexpr quint32 SaveAsButton = 46023;
inline constexpr quint32 LoadButton = 46024;
inline constexpr quint32 RulerFilter = 46025;
inline constexpr quint32 MeasureToolColor = 46030;
inline constexpr quint32 ColorSetting = 46031;
inline constexpr quint32 Coordinate = 46032;
inline constexpr quint32 LineColor = 46033;
inline constexpr quint32 Adjuster = 46034;
inline constexpr quint32 TextColor = 46035;
inline constexpr quint32 TextEditor = 46036;
inline constexpr quint32 Ok = 46037;
inline constexpr quint32 Cancel = 46038;
inline constexpr quint32 ImageFilter = 46040;
// CZqFreeView::SaveAsPath takes the chosen filter as a position, 1 for BMP and 2 for JPEG, so the
// order of entries in a filter text matters too.
inline constexpr quint32 SaveImageFilter = 46041;
inline constexpr quint32 LayerFilter = 46042;
inline constexpr quint32 ExcelFilter = 46043;
inline constexpr quint32 CsvFilter = 46044;
inline constexpr quint32 AnyAngle = 46045;
inline constexpr quint32 Degrees = 46046;
inline constexpr quint32 OpenFailed = 46050;
inline constexpr quint32 SaveFailed = 46051;
inline constexpr quint32 NotSavedFormat = 46052;
inline constexpr quint32 ExportFailed = 46053;
inline constexpr quint32 RulerSaveFailed = 46054;
inline constexpr quint32 RulerLoadFailed = 46055;
// From here to RulerBadUnit each reason has its own number, so a message can say what was wrong.
inline constexpr quint32 RulerTooLarge = 46056;
inline constexpr quint32 RulerMissingLines = 46057;
inline constexpr quint32 RulerLineTooLong = 46058;
inline constexpr quint32 RulerBadNumber = 46059;
inline constexpr quint32 RulerBadScale = 46060;
inline constexpr quint32 RulerBadRuler = 46061;
inline constexpr quint32 RulerBadUnit = 46062;
inline constexpr quint32 Error = 46063;
inline constexpr quint32 ImageTitle = 46064;
inline constexpr quint32 ExportDone = 46065;
} // namespace str

// The table text of a number (the pack's, else English).
QString uiText(quint32 id);

} // namespace imaging::document
