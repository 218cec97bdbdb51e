/*
 * Both byte reads run through one helper, whose event handler is called during the wait and can
 * end it on a click or, for DialogReader, on the dialog's end flag.
 */
#include "dialogs/device/device_dialogs.h"
#include "platform/held_release.h"
#include "platform/services.h"

namespace {

class DialogEvents : public WaitEvents {
  public:
    DialogEvents(Window* dialog, const bool* ended) : dialog(dialog), ended(ended) {}
    bool HandlePending() override {
        if (HandleEventsHoldingControlRelease(dialog) != 0) {
            released = true;
            return true;
        }
        return ended != nullptr && *ended;
    }
    bool released = false;

  private:
    Window* dialog;
    const bool* ended;
};

uint16_t ReadInDialog(Window* dialog, uint8_t& b, const bool* ended) {
    DialogEvents events(dialog, ended);
    const uint16_t status = CommReadByteHandlingEvents(events, b);
    // A wait ended by the flag is cancelled too, but stays silent; released tells the two apart.
    if (status == CommCancelled && events.released) {
        MessageBeep(0);
    }
    return status;
}

}  // namespace

uint16_t CommReadByteInDialog(Window* dialog, uint8_t& b) {
    return ReadInDialog(dialog, b, nullptr);
}

uint16_t DialogReader::Read(uint8_t& b) {
    return ReadInDialog(dialog, b, &ended);
}
