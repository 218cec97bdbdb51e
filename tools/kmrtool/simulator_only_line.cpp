#include "device/make_line.h"
#include "device/simulated_controller.h"

// A kmrtool built without Qt has no serial port or network backend: only the built-in
// controller.
std::unique_ptr<SerialLine> MakeLine(std::string_view device, const LineOptions& options) {
    if (device != SimulatorDevice) {
        return nullptr;
    }
    SimulatorOptions simulator;
    simulator.lineTiming = options.simulatorLineTiming;
    return std::make_unique<SimulatedController>(simulator);
}
