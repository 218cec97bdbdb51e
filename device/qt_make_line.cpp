/*
 * Picks the kind of line from the device value: the simulator's exact name, then a server address,
 * and anything else as a serial device.
 */
#include "device/make_line.h"

#include "device/network_port.h"
#include "device/qt_serial_line.h"
#include "device/qt_tcp_line.h"
#include "device/simulated_controller.h"

std::unique_ptr<SerialLine> MakeLine(std::string_view device, const LineOptions& options) {
    if (device == SimulatorDevice) {
        SimulatorOptions simulator;
        simulator.lineTiming = options.simulatorLineTiming;
        return std::make_unique<SimulatedController>(simulator);
    }
    if (IsNetworkPortValue(device)) {
        // A malformed address comes here too, and TcpLine::Open then explains it.
        return std::make_unique<TcpLine>(device, options);
    }
    return std::make_unique<QtSerialLine>(device);
}
