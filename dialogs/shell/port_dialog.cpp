#include <string>
#include <string_view>

#include "device/make_line.h"
#include "device/network_port.h"
#include "device/port.h"
#include "device/port_diagnosis.h"
#include "device/port_list.h"
#include "dialogs/editing/dialog_common.h"
#include "dialogs/shell/shell_dialogs.h"
#include "files/blank_text.h"
#include "files/settings.h"
#include "platform/dialog.h"
#include "platform/services.h"
#include "resources/ids.h"
#include "resources/strings.h"
#include "ui/settings_ui.h"
#include "ui/windows.h"

namespace {

constexpr unsigned long DataTransmissionHelpContext = 39;

// The field beside each port's radio button that names its device.
struct PortField {
    uint16_t port;
    int field;
};
constexpr PortField PortFields[] = {
    {PortCom1, 111}, {PortCom2, 112}, {PortCom3, 115}, {PortCom4, 116}};

// OpenPort is not recorded by the start-up opening, so the first choice always re-opens.
void ReopenWhenChanged() {
    if (OpenPort != SelectedPort) {
        ClosePort();
        OpenSelectedPort();
        OpenPort = SelectedPort;
    }
}

uint16_t CheckedPort(Window* dialog) {
    for (const uint16_t port : {PortCom4, PortCom3, PortCom2}) {
        if (IsDlgButtonChecked(dialog, port) == BST_CHECKED) {
            return port;
        }
    }
    return PortCom1;
}

void OnPortDialogInit(Window* dialog) {
    CheckRadioButton(dialog, PortCom1, PortCom4, SelectedPort);
    for (const PortField& p : PortFields) {
        SendDlgItemMessage(dialog, p.field, EM_LIMITTEXT, PortDeviceChars, 0);
        SetDlgItemText(dialog, p.field, PortDevice(p.port));
    }
}

// The device typed into a field, without the blanks around it.
std::string DeviceFieldText(Window* dialog, int field) {
    char text[PortDeviceChars + 1] = {};
    GetDlgItemText(dialog, field, text, sizeof text);
    return std::string(TrimBlanks(text));
}

// A refused device: the beep, why, and the focus on its field.
void RefuseDevice(Window* dialog, const PortField& p, const std::string& why) {
    MessageBeep(0);
    MessageBox(dialog, PortName(p.port) + ": " + why, StringText(StringId::TipCaption),
               MB_OK | MB_ICONEXCLAMATION);
    SetFocus(GetDlgItem(dialog, p.field));
}

// The devices typed into the fields are checked, and the changed ones written under their keys;
// false when one was refused or could not be written, with its field focused. A port whose
// device changed counts as not opened, so that it is opened on its new device.
bool TakeDevices(Window* dialog) {
    for (const PortField& p : PortFields) {
        const std::string device = DeviceFieldText(dialog, p.field);
        if (PortIdentity(device) == PortIdentity(PortDevice(p.port))) {
            continue;
        }
        const DeviceCheck check = CheckPortDevice(device);
        if (check.verdict == DeviceVerdict::Refused) {
            RefuseDevice(dialog, p, check.why);
            return false;
        }
        if (check.verdict == DeviceVerdict::Doubtful) {
            MessageBeep(MB_ICONASTERISK);
            const std::string question = PortName(p.port) + ": " + device + ": " + check.why +
                                         "\n\nKeep this device for " + PortName(p.port) + "?";
            if (MessageBox(dialog, question, StringText(StringId::TipCaption),
                           MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) {
                SetFocus(GetDlgItem(dialog, p.field));
                return false;
            }
        }
        if (WritePortDevice(p.port, device) == 0 || PortDevice(p.port) != device) {
            RefuseDevice(dialog, p,
                         "The settings file " + SettingsFilePath() +
                             " cannot be written; the device is not kept.");
            return false;
        }
        if (OpenPort == p.port) {
            OpenPort = 0;
        }
    }
    return true;
}

void OnPortDialogOk(Window* dialog) {
    if (!TakeDevices(dialog)) {
        return;
    }
    SelectedPort = CheckedPort(dialog);
    ReopenWhenChanged();
    if (PortIdentifier < 0) {
        TellPortFailure(dialog);
        return;
    }
    WritePortSetting();
    EndDialog(dialog, 1);
}

// The dialog's owner, the main window, shows its help.
constexpr OkCancelHelp Buttons{OnPortDialogOk, DataTransmissionHelpContext, HelpOwner::Parent};

}  // namespace

DeviceCheck CheckPortDevice(std::string_view device) {
    if (device.empty()) {
        return {DeviceVerdict::Refused,
                "Name a device, simulator, tcp://HOST:PORT or "
                "rfc2217://HOST:PORT."};
    }
    for (const char c : device) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            return {DeviceVerdict::Refused, "A device name holds no control characters."};
        }
    }
    if (device == SimulatorDevice) {
        return {DeviceVerdict::Taken, {}};
    }
    if (IsNetworkPortValue(device)) {
        if (!ParseNetworkPort(device)) {
            return {DeviceVerdict::Refused,
                    "Write tcp://HOST:PORT or rfc2217://HOST:PORT, with a port from 1 to 65535."};
        }
        return {DeviceVerdict::Taken, {}};
    }
    const PortDiagnosis diagnosis = DiagnoseDevice(DevicePath(std::string(device)));
    switch (diagnosis.access) {
        case PortAccess::Missing:
        case PortAccess::Denied:
            return {DeviceVerdict::Doubtful, diagnosis.fix};
        case PortAccess::Allowed:
        case PortAccess::Unknown:
            break;
    }
    return {DeviceVerdict::Taken, {}};
}

void DataTransmissionCommand() {
    DialogBox("DUE_DLG", MainWindow, DUEDLGPROC);
    ReopenWhenChanged();
    WritePortSetting();
}

intptr_t DUEDLGPROC(Window* dialog, unsigned message, uintptr_t wParam, intptr_t) {
    switch (message) {
        case WM_INITDIALOG:
            OnPortDialogInit(dialog);
            return 1;
        case WM_COMMAND:
            return OkCancelHelpCommand(dialog, CommandId(wParam), Buttons);
        default:
            return 0;
    }
}
