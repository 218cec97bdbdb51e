#pragma once

#include "resources/dialog_template.h"

// Styles shared by the template files: what a control of each kind carries besides its kind.
// A run of radio buttons starts a group, and so does the control after it, so that each run is a
// group of its own. List boxes take no tab stop, so that the first edit gets the initial focus.
namespace DialogStyles {

inline constexpr uint32_t ButtonStyle = StyleTabStop;
inline constexpr uint32_t EditStyle = StyleBorder | StyleTabStop;
inline constexpr uint32_t CheckBoxStyle = StyleTabStop;
inline constexpr uint32_t FirstRadioStyle = StyleGroup | StyleTabStop;
inline constexpr uint32_t RadioStyle = StyleNone;
inline constexpr uint32_t AreaListStyle = StyleNotify | StyleUseTabStops | StyleBorder;
// Kept in the template although no code uses them.
inline constexpr uint32_t UnusedStyle = StyleHidden | StyleDisabled;

}  // namespace DialogStyles

// The templates, one object each, defined in the file of their subsystem.
namespace DialogTemplates {

extern const DialogTemplate BAHNWAHL_DLG;
extern const DialogTemplate DLG_NOCKENEDIT;
extern const DialogTemplate DLG_NOCKENEDITALLE;
extern const DialogTemplate COPYBAHNEN_DLG;
extern const DialogTemplate NBVERSCHIEBEN_DLG;
extern const DialogTemplate DLG_SPURINVERTIEREN;
extern const DialogTemplate DLG_BEREICHWIEDERHOLEN;
extern const DialogTemplate DLG_CODEBERECHNEN;
extern const DialogTemplate DLG_RASTER;
extern const DialogTemplate DLG_CODESCHEIBE_KMT;
extern const DialogTemplate DLG_BEREICH;
extern const DialogTemplate CODEANSTIEG_DLG;
extern const DialogTemplate DUE_DLG;
extern const DialogTemplate DLG_SEND;
extern const DialogTemplate DLG_NPSEND;
extern const DialogTemplate DLG_NULLJUSTAGE;
extern const DialogTemplate ABOUT;
extern const DialogTemplate KMRMONITOR_DLG;

}  // namespace DialogTemplates
