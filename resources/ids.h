#pragma once

// The numbers the menu, the dialog templates and the string table carry, by name, for the code
// that switches on them or sends them. The values are the tables' own: a name never changes one.

// The main window's commands: the items of the menu, and those without an item.
namespace MenuCommand {
inline constexpr int Undo = 103;
inline constexpr int MoveTracks = 104;
inline constexpr int HelpContents = 105;
inline constexpr int HelpSearch = 106;
inline constexpr int About = 107;
inline constexpr int Grid = 108;
inline constexpr int Monitor = 109;        // show or hide the position monitor; no item
inline constexpr int MonitorOption = 110;  // no item
inline constexpr int SetTrackColour = 111;
inline constexpr int ClearedTrackColour = 112;
inline constexpr int RepeatArea = 113;
inline constexpr int CalculateCode = 114;
inline constexpr int InvertTracks = 116;
inline constexpr int Load = 1101;
inline constexpr int Save = 1102;
inline constexpr int SaveAs = 1104;
inline constexpr int ProgramEnd = 1107;
inline constexpr int ViewRange = 1201;
inline constexpr int ViewAll = 1203;
inline constexpr int DataTransmission = 1401;
inline constexpr int CodeRise = 1520;
inline constexpr int EditTracks = 1525;
inline constexpr int CopyTracks = 1526;
inline constexpr int SendData = 1601;
inline constexpr int ReceiveData = 1602;
inline constexpr int ZeroPointAdjustment = 1603;  // no item
inline constexpr int ZeroPoint = 1604;
inline constexpr int New = 2506;
}  // namespace MenuCommand

// Controls that several dialogs carry under the same number.
namespace ControlId {
inline constexpr int HelpButton = 1037;
inline constexpr int GridCheckBox = 1033;
inline constexpr int GridRangeText = 1035;
inline constexpr int AreaStartField = 1003;  // the area dialogs' Start, End and list of areas
inline constexpr int AreaEndField = 1004;
inline constexpr int AreaList = 1005;
inline constexpr int AreaNewButton = 2506;  // and their buttons
inline constexpr int AreaDeleteButton = 106;
inline constexpr int AreaOkButton = 1020;
inline constexpr int TakeStartButton = 1041;
inline constexpr int TakeEndButton = 1042;
}  // namespace ControlId

// The texts of the string table that the code names.
namespace StringId {
inline constexpr int SaveChangesQuestion = 800;
inline constexpr int OpenNewFileCaption = 801;
inline constexpr int LoadTitle = 802;
inline constexpr int SaveTitle = 803;
inline constexpr int EndSaveChangesQuestion = 804;
inline constexpr int ProgramEndCaption = 805;
inline constexpr int CreateErrorText = 806;
inline constexpr int LoadErrorText = 807;
inline constexpr int StartText = 816;
inline constexpr int CancelText = 817;
inline constexpr int TakeOverText = 818;
inline constexpr int TransmissionErrorText = 819;
inline constexpr int ErrorCaption = 820;
inline constexpr int TransmissionFinishedText = 821;
inline constexpr int TransmissionRunningText = 822;
inline constexpr int OkText = 831;
inline constexpr int WorkingText = 834;
inline constexpr int AbsolutePositionLabel = 848;
inline constexpr int GridPositionLabel = 849;
inline constexpr int ZeroPointBoxLabel = 850;
inline constexpr int CodeRiseBoxLabel = 851;
inline constexpr int WidthLabel = 852;
inline constexpr int RangeLabel = 853;
inline constexpr int TrackNumbersText = 854;
inline constexpr int ClockwiseText = 855;
inline constexpr int CounterClockwiseText = 856;
inline constexpr int NewProgramTitle = 864;
inline constexpr int TracksLabel = 872;
inline constexpr int PositionLabel = 873;
inline constexpr int ZeroPointLabel = 874;
inline constexpr int CodeRiseLabel = 875;
inline constexpr int WindowTooLargeText = 876;
inline constexpr int SetTrackText = 877;
inline constexpr int DeleteTrackText = 878;
inline constexpr int PositionText = 879;
inline constexpr int TrackText = 880;
inline constexpr int ChangeViewText = 881;
inline constexpr int ProgramEndQuestion = 882;
inline constexpr int OddGrayText = 883;
inline constexpr int TipCaption = 884;
inline constexpr int PortFailureText = 885;
inline constexpr int WrongVersionText = 886;
inline constexpr int NoKmrConnectionText = 887;
inline constexpr int HelpFileName = 888;
inline constexpr int DamagedReadQuestion = 889;
inline constexpr int DamagedReadCaption = 890;
inline constexpr int NoConnectionCaption = 891;
inline constexpr int NoConnectionText = 892;
}  // namespace StringId
