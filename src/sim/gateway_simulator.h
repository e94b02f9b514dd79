#pragma once

// A simulated gateway behind the link's device and enumerator interfaces: it checks the password of
// every protected request, keeps its own configuration image, takes the three-phase write, streams
// the image on a read, takes a firmware upload with both checksums verified, answers diagnostics,
// the SIM card stages, the detector search, the name and firmware query and the Tavrel assignment.
// Knobs let tests and demos pick the version number, password, latency and faults.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "link/hid_device.h"
#include "link/protocol.h"

namespace korvan {

inline constexpr std::size_t kGatewayImageSize = kImageSize;
using GatewayImage = std::array<std::uint8_t, kGatewayImageSize>;
inline constexpr std::size_t kFirmwareHeaderSize = kFirmwareFileHeaderSize;

// Path under which the simulator's enumerator lists the gateway.
inline constexpr const char* kSimulatorPath = "sim:korvan";

// Faults strike at a chosen point of a command's answers or requests, counted from 0. The write,
// read, firmware and SIM commands count from the request that opens them (write packet 0, the read
// request, the firmware start request, SIM step 1); the other commands count from the gateway's
// start, so a fault can pick, say, the fourth diagnostics poll. `index` counts the answers (answer
// faults) or the requests (request faults). Each fault strikes once.
enum class SimFaultKind {
    // Answer faults.
    kNoAnswer,       // this answer is not sent
    kLateAnswer,     // this answer, and those queued after it, are sent `value` ms later
    kWrongCode,      // this answer carries response code `value` (99 when value is 0)
    kRepeatPackets,  // read stream: after this packet the stream goes back `value` packets (at least 1)
    kRefusal,        // this answer becomes a refusal: 9/0xFF/`value` for firmware, else 5/0xFF
    // Request faults.
    kStallWrite,      // this request is never taken: its write blocks until the handle is closed
    kRefuseTransfer,  // the system refuses this request's write
    kUnplug,          // the gateway is unplugged as this request arrives; back after `value` ms (0: never)
};

struct SimFault {
    SimFaultKind kind = SimFaultKind::kNoAnswer;
    std::uint8_t command = 0;  // command code 2..10
    std::uint32_t index = 0;
    std::uint32_t value = 0;
};

// The values of the diagnostics answer (command 8).
struct SimDiagnostics {
    std::uint8_t status = 0x9F;  // bits 7 and 0..4: every check passed
    std::uint8_t simLocations = 250;
    std::uint8_t signalLevel = 24;          // 0..31
    std::string imei = "3520990012345678";  // up to 16 characters
};

struct GatewaySimulatorOptions {
    std::uint16_t versionNumber = 264;
    // The interface's product string; nullopt makes it unreadable (such a gateway is not found).
    std::optional<std::u16string> productString = u"KORVAN-X5";
    std::string password;  // up to 20 bytes; the gateway's password at start
    // Time each report takes on the wire, in both directions (0, or about 1 ms as on USB).
    std::chrono::microseconds latency{0};
    std::string name = "KORVAN-X5 SIMULATOR";  // up to 23 bytes
    std::string firmwareVersion;               // up to 37 bytes; empty: derived from versionNumber ("1.08")
    std::optional<GatewayImage> image;         // the stored image at start; nullopt: a new configuration
    std::chrono::milliseconds signOffDelay{400};   // SIM step 1 accepted -> signed off
    std::chrono::milliseconds cardReadDelay{800};  // SIM step 2 -> new card read
    std::chrono::milliseconds searchDelay{1500};   // detector search start -> address found
    std::uint32_t searchAddress = 0x5A3C71;        // 24-bit address of the sensor that is found
    bool searchSuffix = true;
    SimDiagnostics diagnostics;
    std::vector<SimFault> faults;
    bool plugged = true;
};

// The firmware error numbers the simulator refuses an upload with.
enum SimFirmwareError : std::uint8_t {
    kFirmwareBadPacketSize = 1,  // the start request announced other than 32 bytes per report
    kFirmwareOutOfOrder = 2,     // a data report for another block or packet than expected
    kFirmwareBlockChecksum = 3,  // a block's data does not match its checksum
    kFirmwareImageChecksum = 4,  // the final checksum does not match the whole image
    kFirmwareIncomplete = 5,     // the final request came before every announced block
    kFirmwareNotStarted = 6,     // data or final request without an accepted start request
};

// The 16-bit checksum the gateway verifies on each firmware block and on the whole image.
std::uint16_t GatewayChecksum(std::span<const std::uint8_t> bytes);

class GatewaySimulator {
  public:
    explicit GatewaySimulator(GatewaySimulatorOptions options = {});
    ~GatewaySimulator();
    GatewaySimulator(const GatewaySimulator&) = delete;
    GatewaySimulator& operator=(const GatewaySimulator&) = delete;

    // An enumerator that lists this gateway while it is plugged in. It keeps the gateway alive.
    static std::unique_ptr<HidEnumerator> MakeEnumerator(std::shared_ptr<GatewaySimulator> gateway);

    // How the system lists the gateway's interface.
    HidInterfaceInfo Info() const;
    // Opens a new handle to the gateway (as the system would for its path).
    HidOpenResult Open();

    // Unplugging fails every transfer on the open handles (kGone) and hides the gateway from
    // enumeration.
    void SetPlugged(bool plugged);
    bool Plugged() const;

    void AddFault(const SimFault& fault);

    // Inspection and seeding, for tests and demos.
    GatewayImage Image() const;
    void SetImage(const GatewayImage& image);
    std::string Password() const;
    std::optional<std::uint8_t> LastTavrelAction() const;
    // The firmware image (blocks * 4096 bytes) and 34-byte header of the last accepted upload.
    std::vector<std::uint8_t> Firmware() const;
    std::array<std::uint8_t, kFirmwareHeaderSize> FirmwareHeader() const;
    // Number of requests the gateway has received (every written report).
    std::uint64_t RequestsReceived() const;

    struct State;  // shared with the handles; defined in the implementation

  private:
    std::shared_ptr<State> state_;
    std::thread scheduler_;  // sends delayed reports
};

}  // namespace korvan
