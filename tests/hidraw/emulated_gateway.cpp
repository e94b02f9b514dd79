/*
 * Emulates a hidraw gateway for tests. Plug describes a USB device, its interface, the HID device
 * and the hidraw node to a umockdev test bed. It links the node to a raw pty slave and attaches a
 * handler whose ioctl, read and write callbacks answer for the node. Each plug-in is a Connection
 * with two threads: Device hands written reports to the gateway handle, and Pump reads the answers
 * and either completes a parked read or queues them, with one marker byte on the pty per queued
 * report. Disconnect fails pending requests with ENODEV, closes the pty and removes the devices;
 * Join then waits for the threads.
 */
#include "emulated_gateway.h"

#include <fcntl.h>
#include <linux/hidraw.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <umockdev.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace korvan::hidraw_test {

namespace {

// A vendor-defined interface: usage page 0xFF00, one 64-byte input and one 64-byte output report,
// unnumbered.
constexpr std::array<std::uint8_t, 34> kReportDescriptor = {
    0x06, 0x00, 0xFF,        // Usage Page (vendor 0xFF00)
    0x09, 0x01,              // Usage (1)
    0xA1, 0x01,              // Collection (Application)
    0x09, 0x02,              //   Usage (2)
    0x15, 0x00,              //   Logical Minimum (0)
    0x26, 0xFF, 0x00,        //   Logical Maximum (255)
    0x75, 0x08,              //   Report Size (8)
    0x95, 0x40,              //   Report Count (64)
    0x81, 0x02,              //   Input (Data, Variable, Absolute)
    0x09, 0x03,              //   Usage (3)
    0x15, 0x00,              //   Logical Minimum (0)
    0x26, 0xFF, 0x00,        //   Logical Maximum (255)
    0x75, 0x08,              //   Report Size (8)
    0x95, 0x40,              //   Report Count (64)
    0x91, 0x02,              //   Output (Data, Variable, Absolute)
    0xC0,                    // End Collection
};

// An input report as readers of the node get it: the report without its leading report id byte,
// which Pump drops when copying from the gateway handle.
constexpr std::size_t kInputBytes = kReportSize - 1;
using InputReport = std::array<std::uint8_t, kInputBytes>;

// Upper-case hex, two digits per byte with the high nibble first; e.g. {0x06, 0xA1} gives "06A1".
// Used for the report_descriptor line of the description.
std::string Hex(const std::uint8_t* bytes, std::size_t n) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

// Encodes each UTF-16 code unit separately: below 0x80 as one byte, below 0x800 as two (e.g.
// U+00E9 gives C3 A9), otherwise as three.
std::string Utf8(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Throws with the step's name and strerror(errno) appended, so the message only makes sense right
// after a call that sets errno on failure.
void Check(bool ok, const std::string& what) {
    if (!ok) {
        throw std::runtime_error("hidraw rig: " + what + ": " + std::strerror(errno));
    }
}

}  // namespace

// Only the exact value "true" counts; an unset CI or any other value gives false.
bool RigRequired() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::string_view(ci) == "true";
}

bool PreloadActive() {
    // umockdev_in_mock_environment() cannot tell before a test bed exists, and remembers its first
    // answer; whether the preload library is mapped can.
    std::ifstream maps("/proc/self/maps");
    // The first mapping line that names the preload library ends the scan with true.
    for (std::string line; std::getline(maps, line);) {
        if (line.find("libumockdev-preload.so") != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Holds the umockdev test bed object; the Testbed destructor drops the reference that
// umockdev_testbed_new returned.
struct Testbed::Impl {
    UMockdevTestbed* bed = nullptr;
};

Testbed::Testbed() : impl_(std::make_unique<Impl>()) {
    impl_->bed = umockdev_testbed_new();
}

Testbed::~Testbed() {
    g_object_unref(impl_->bed);
}

std::string Testbed::RootDir() const {
    // The string umockdev returns is copied and then freed with g_free, so the caller gets an
    // owned std::string.
    gchar* root = umockdev_testbed_get_root_dir(impl_->bed);
    std::string dir = root;
    g_free(root);
    return dir;
}

// One plug-in of the gateway: its node, its handler and the threads that serve it. Kept until the
// gateway is destroyed, since a handle opened during this plug-in keeps talking to this handler
// after the unplug (and is answered ENODEV).
struct Connection {
    // A write waiting for the Device thread: the client, whose reference is held until it is
    // completed, and a copy of the written bytes.
    struct Job {
        UMockdevIoctlClient* client;
        std::vector<std::uint8_t> bytes;
    };

    EmulatedGateway::Impl* owner = nullptr;
    // The umockdev ioctl handler for this plug-in; it is released in the gateway's destructor, not
    // at unplug.
    UMockdevIoctlBase* handler = nullptr;
    std::unique_ptr<HidDevice> gatewayHandle;  // the simulator's side of the node

    // Guards plugged, the pty descriptors, input, waitingRead and writes; changed is signalled
    // when writes grows or plugged drops, and it wakes the Device thread.
    std::mutex mutex;
    std::condition_variable changed;
    bool plugged = false;
    int master = -1;  // holds one byte per queued input report
    int slave = -1;   // the rig's own end, to take those bytes back
    std::deque<InputReport> input;
    // At most one read parked in the handler, with a reference held; Deliver or Disconnect
    // completes it.
    UMockdevIoctlClient* waitingRead = nullptr;
    std::deque<Job> writes;

    std::thread pump;    // simulator answers -> input queue
    std::thread device;  // written reports -> simulator
};

// Per-gateway state shared by the handlers and threads of every plug-in; number selects the node
// name and the sysfs paths.
struct EmulatedGateway::Impl {
    Impl(Testbed::Impl& b, GatewaySimulator& s, GatewaySimulatorOptions o, int n, EmulatedGateway* g)
        : bed(b), simulator(s), options(std::move(o)), number(n), self(g) {}

    Testbed::Impl& bed;
    GatewaySimulator& simulator;
    GatewaySimulatorOptions options;
    int number;
    EmulatedGateway* self;

    std::mutex mutex;  // guards the fields below and the trigger
    std::vector<std::shared_ptr<Connection>> connections;
    std::shared_ptr<Connection> current;
    // Unplug trigger on byte 2 of a written report; unplugCount counts down on each match, and 0
    // disables it.
    std::uint8_t unplugCommand = 0;
    std::uint32_t unplugCount = 0;
    std::uint32_t unplugAfterAnswers = 0;
    // Counts every write the Device thread takes while plugged. That includes one that triggers an
    // unplug and ones of the wrong size.
    std::uint64_t written = 0;
    // When set, Connect takes the gateway handle from it instead of plugging and opening the
    // simulator.
    std::function<std::unique_ptr<HidDevice>()> serveWith;

    std::string UsbPath() const {
        // USB port is number + 1: number 0 gives .../usb1/1-1, and InterfacePath then appends
        // /1-1:1.0.
        return "/devices/pci0000:00/0000:00:14.0/usb1/1-" + std::to_string(number + 1);
    }
    std::string InterfacePath() const { return UsbPath() + "/1-" + std::to_string(number + 1) + ":1.0"; }
    std::string HidName() const {
        char name[32];
        // The HID name ends in number + 1 as four upper-case hex digits; number 0 gives
        // ...FF01.0001 and number 15 gives ...FF01.0010.
        std::snprintf(name, sizeof name, "0003:1FC9:FF01.%04X", number + 1);
        return name;
    }
    std::string HidPath() const { return InterfacePath() + "/" + HidName(); }
    // Node names use number itself, so number 0 is hidraw0 at /dev/hidraw0, while the USB paths
    // use number + 1.
    std::string NodeName() const { return "hidraw" + std::to_string(number); }
    std::string HidrawPath() const { return HidPath() + "/hidraw/" + NodeName(); }
    std::string NodePath() const { return "/dev/" + NodeName(); }
    // Empty when the options carry no product string; otherwise the string converted to UTF-8.
    std::string ProductName() const { return options.productString ? Utf8(*options.productString) : std::string(); }

    // Builds umockdev's text format, parents first: P: is a sysfs path, E: a property, A: an
    // attribute, H: a binary attribute in hex and L: a link, with a blank line ending each device.
    std::string Description() const {
        char bcd[8];
        // bcdDevice and MODALIAS get four zero-padded hex digits; e.g. version 0x102 gives "0102"
        // here and "102" in PRODUCT below.
        std::snprintf(bcd, sizeof bcd, "%04x", options.versionNumber);
        // PRODUCT as the kernel writes it, in hex without leading zeros, on the device and on its
        // interface (wine's HID bus takes the version number from the interface's).
        char product[32];
        std::snprintf(product, sizeof product, "1fc9/ff01/%x", options.versionNumber);
        const std::string usbName = "1-" + std::to_string(number + 1);
        std::string text;
        text += "P: " + UsbPath() + "\n";
        text += "E: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\nE: DRIVER=usb\n";
        text += "E: PRODUCT=" + std::string(product) + "\n";
        text += "A: idVendor=1fc9\nA: idProduct=ff01\nA: bcdDevice=" + std::string(bcd) + "\n";
        if (options.productString) {
            text += "A: product=" + ProductName() + "\n";
        }
        // devnum is number + 2, so gateway 0 is device 2 on bus 1.
        text += "A: manufacturer=Korvan\nA: busnum=1\nA: devnum=" + std::to_string(number + 2) + "\n";
        text += "A: bDeviceClass=00\nA: speed=12\n\n";

        text += "P: " + InterfacePath() + "\n";
        text += "E: SUBSYSTEM=usb\nE: DEVTYPE=usb_interface\nE: DRIVER=usbhid\n";
        text += "E: PRODUCT=" + std::string(product) + "\nE: TYPE=0/0/0\nE: INTERFACE=3/0/0\n";
        text += "E: MODALIAS=usb:v1FC9pFF01d" + std::string(bcd) + "dc00dsc00dp00ic03isc00ip00in00\n";
        text += "A: bInterfaceNumber=00\nA: bInterfaceClass=03\nA: bNumEndpoints=02\n\n";

        text += "P: " + HidPath() + "\n";
        text += "E: SUBSYSTEM=hid\nE: DRIVER=hid-generic\n";
        text += "E: HID_ID=0003:00001FC9:0000FF01\n";
        text += "E: HID_NAME=Korvan " + ProductName() + "\n";
        text += "E: HID_PHYS=usb-0000:00:14.0-" + std::to_string(number + 1) + "/input0\n";
        text += "E: HID_UNIQ=\n";
        text += "E: MODALIAS=hid:b0003g0001v00001FC9p0000FF01\n";
        text += "H: report_descriptor=" + Hex(kReportDescriptor.data(), kReportDescriptor.size()) + "\n\n";

        // The kernel's "device" link from the node to its HID parent: hidapi's enumeration follows it.
        text += "P: " + HidrawPath() + "\n";
        text += "E: SUBSYSTEM=hidraw\nE: DEVNAME=/dev/" + NodeName() + "\n";
        // The minor number is the gateway number, which gives each gateway's node its own device
        // number.
        text += "A: dev=" + std::to_string(240) + ":" + std::to_string(number) + "\n";
        text += "L: device=../../../" + HidName() + "\n";
        return text;
    }

    static void Complete(UMockdevIoctlClient* client, long result, int error) {
        // A result of -1 with an errno reports failure to the caller of the syscall; otherwise
        // result is the syscall's return value.
        umockdev_ioctl_client_complete(client, result, error);
    }

    // --- the handler, on umockdev's worker thread: quick answers only ---

    static gboolean OnIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer data) {
        // Runs synchronously on umockdev's thread. It returns ENODEV once unplugged, ENOTTY for
        // any type other than 'H', and EFAULT when the argument cannot be resolved; otherwise it
        // writes the answer into the resolved buffer.
        auto* c = static_cast<Connection*>(data);
        Impl& g = *c->owner;
        {
            std::lock_guard<std::mutex> lock(c->mutex);
            if (!c->plugged) {
                Complete(client, -1, ENODEV);
                return TRUE;
            }
        }
        const unsigned long request = umockdev_ioctl_client_get_request(client);
        UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
        if (_IOC_TYPE(request) != 'H') {
            Complete(client, -1, ENOTTY);
            return TRUE;
        }
        const unsigned nr = _IOC_NR(request);
        const std::size_t size = _IOC_SIZE(request);
        GError* error = nullptr;
        // Resolves the request's argument pointer to a buffer of the size encoded in the request
        // number; the answers below are written into it.
        UMockdevIoctlData* out = umockdev_ioctl_data_resolve(arg, 0, size, &error);
        if (out == nullptr) {
            g_clear_error(&error);
            Complete(client, -1, EFAULT);
            return TRUE;
        }
        long result = 0;
        int err = 0;
        // Both the request number and its encoded size must match, so a request with an unexpected
        // argument size falls through to EINVAL.
        if (nr == _IOC_NR(HIDIOCGRDESCSIZE) && size == sizeof(int)) {
            const int descriptorSize = static_cast<int>(kReportDescriptor.size());
            std::memcpy(out->data, &descriptorSize, sizeof descriptorSize);
        } else if (nr == _IOC_NR(HIDIOCGRDESC) && size == sizeof(hidraw_report_descriptor)) {
            auto* descriptor = reinterpret_cast<hidraw_report_descriptor*>(out->data);
            // The caller's size field says how much descriptor it wants. Above the hidraw maximum
            // it is refused with EINVAL; below the descriptor's length only that much is copied,
            // e.g. size 10 copies the first 10 of 34 bytes.
            if (descriptor->size > HID_MAX_DESCRIPTOR_SIZE) {
                result = -1;
                err = EINVAL;
            } else {
                const std::size_t n = std::min<std::size_t>(descriptor->size, kReportDescriptor.size());
                std::memcpy(descriptor->value, kReportDescriptor.data(), n);
            }
        } else if (nr == _IOC_NR(HIDIOCGRAWINFO) && size == sizeof(hidraw_devinfo)) {
            hidraw_devinfo info{};
            info.bustype = BUS_USB;
            info.vendor = static_cast<__s16>(0x1FC9);
            info.product = static_cast<__s16>(0xFF01);
            std::memcpy(out->data, &info, sizeof info);
        } else if (nr == 0x04 || nr == 0x05) {  // HIDIOCGRAWNAME(len), HIDIOCGRAWPHYS(len)
            // These strings match HID_NAME and HID_PHYS in Description, so the ioctls and udev
            // report the same strings.
            const std::string text = nr == 0x04 ? "Korvan " + g.ProductName()
                                                : "usb-0000:00:14.0-" + std::to_string(g.number + 1) + "/input0";
            // Copies at most the buffer size, terminator included, and forces the last byte to 0.
            // E.g. a 5-byte buffer gets "usb-" plus NUL and result 5; a zero-size buffer gets
            // nothing and result 0.
            const std::size_t n = std::min(size, text.size() + 1);
            if (n > 0) {
                std::memcpy(out->data, text.c_str(), n);
                out->data[n - 1] = 0;
            }
            result = static_cast<long>(n);
        } else {
            result = -1;
            err = EINVAL;
        }
        Complete(client, result, err);
        g_object_unref(out);
        return TRUE;
    }

    static gboolean OnRead(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer data) {
        // Under the connection lock: ENODEV after unplug, else a queued report, else EBUSY if a
        // read is already parked, else this read is parked.
        auto* c = static_cast<Connection*>(data);
        UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
        std::lock_guard<std::mutex> lock(c->mutex);
        if (!c->plugged) {
            Complete(client, -1, ENODEV);
        } else if (!c->input.empty()) {
            const InputReport report = c->input.front();
            c->input.pop_front();
            // Takes back the marker Deliver wrote for this report, keeping the bytes on the pty
            // equal to the queued reports; the slave is nonblocking, so this never waits.
            std::uint8_t marker = 0;
            (void)!::read(c->slave, &marker, 1);
            // A short buffer gets a truncated report and the count copied; the rest of that report
            // is lost, since it is already off the queue.
            const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(arg->data_len), report.size());
            std::memcpy(arg->data, report.data(), n);
            Complete(client, static_cast<long>(n), 0);
        } else if (c->waitingRead != nullptr) {
            Complete(client, -1, EBUSY);  // one reader at a time is all the rig serves
        } else {
            // Blocks as the kernel's read does, until a report comes (see Pump) or the unplug.
            c->waitingRead = static_cast<UMockdevIoctlClient*>(g_object_ref(client));
        }
        return TRUE;
    }

    static gboolean OnWrite(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer data) {
        // Queues a copy of the bytes with a reference to the request; the writer stays blocked
        // until the Device thread completes it.
        auto* c = static_cast<Connection*>(data);
        UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
        std::lock_guard<std::mutex> lock(c->mutex);
        if (!c->plugged) {
            Complete(client, -1, ENODEV);
            return TRUE;
        }
        // The simulator may take its time (latency, faults): its own thread hands the report over.
        c->writes.push_back({static_cast<UMockdevIoctlClient*>(g_object_ref(client)),
                             std::vector<std::uint8_t>(arg->data, arg->data + arg->data_len)});
        c->changed.notify_all();
        return TRUE;
    }

    // --- the rig's threads ---

    void Pump(const std::shared_ptr<Connection>& c) {
        // Runs until the handle's Read stops completing (Close in Disconnect causes this), until
        // Deliver finds the node unplugged, or until the answer countdown reaches zero.
        for (;;) {
            Report report{};
            if (c->gatewayHandle->Read(report) != HidTransfer::kCompleted) {
                return;
            }
            InputReport input{};
            std::copy(report.begin() + 1, report.end(), input.begin());
            bool unplugNow = false;
            {
                std::lock_guard<std::mutex> guard(mutex);
                // Counts down only while armed, and the answer that reaches zero is still
                // delivered first. E.g. with count 2, the first answer leaves 1; the second is
                // delivered and then this thread runs Disconnect.
                unplugNow = unplugAfterAnswers != 0 && --unplugAfterAnswers == 0;
            }
            if (!Deliver(c, input)) {
                return;
            }
            if (unplugNow) {
                Disconnect(c);
                return;
            }
        }
    }

    // Hands an answer to a read waiting in the node, or queues it. False once unplugged.
    static bool Deliver(const std::shared_ptr<Connection>& c, const InputReport& input) {
        {
            std::lock_guard<std::mutex> lock(c->mutex);
            if (!c->plugged) {
                return false;
            }
            // A parked read is completed directly and gets no marker, because no report waits in
            // the queue.
            if (c->waitingRead != nullptr) {
                UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(c->waitingRead);
                const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(arg->data_len), input.size());
                std::memcpy(arg->data, input.data(), n);
                Complete(c->waitingRead, static_cast<long>(n), 0);
                g_object_unref(c->waitingRead);
                c->waitingRead = nullptr;
            } else {
                // Each queued report gets one marker byte on the master, so poll() on the node
                // reports it readable exactly while reports wait.
                c->input.push_back(input);
                const std::uint8_t marker = 'r';
                (void)!::write(c->master, &marker, 1);
            }
        }
        return true;
    }

    void Device(const std::shared_ptr<Connection>& c) {
        // The lock is dropped while the gateway handle works, so the handlers keep serving reads
        // and queuing writes meanwhile.
        std::unique_lock<std::mutex> lock(c->mutex);
        for (;;) {
            c->changed.wait(lock, [&] { return !c->writes.empty() || !c->plugged; });
            // Leaves only once the queue is empty and the node is unplugged; writes queued before
            // an unplug are drained first, each failed with ENODEV.
            if (c->writes.empty()) {
                return;
            }
            Connection::Job job = std::move(c->writes.front());
            c->writes.pop_front();
            if (!c->plugged) {
                Complete(job.client, -1, ENODEV);
                g_object_unref(job.client);
                continue;
            }
            lock.unlock();
            Report report{};
            // Short writes are zero-padded and long ones truncated; e.g. 3 bytes fill report[0..2]
            // and leave the rest 0.
            std::copy_n(job.bytes.begin(), std::min(job.bytes.size(), report.size()), report.begin());
            bool unplugNow = false;
            {
                std::lock_guard<std::mutex> guard(mutex);
                ++written;
                // The matching report that brings the count to zero is still counted in written
                // and passed to onWrite, but never reaches the gateway handle.
                if (unplugCount != 0 && report[2] == unplugCommand && --unplugCount == 0) {
                    unplugNow = true;
                }
            }
            // onWrite runs on this thread with no lock held, in the order the writes were queued.
            if (self->onWrite) {
                self->onWrite(report);
            }
            if (unplugNow) {
                Disconnect(c);
                Complete(job.client, -1, ENODEV);
            } else {
                // hidraw takes the report id byte and the report; the gateway's reports are 65 bytes.
                const HidTransfer result = job.bytes.size() == kReportSize ? c->gatewayHandle->Write(report)
                                                                           : HidTransfer::kFailed;
                if (result == HidTransfer::kCompleted) {
                    Complete(job.client, static_cast<long>(job.bytes.size()), 0);
                } else {
                    // A write that is not a full report fails with EINVAL and never reaches the
                    // gateway; a full report that the handle fails gives EIO.
                    Complete(job.client, -1, job.bytes.size() == kReportSize ? EIO : EINVAL);
                }
            }
            // Drops the reference taken in OnWrite once the request is complete.
            g_object_unref(job.client);
            lock.lock();
        }
    }

    // The steps run in order: gateway handle, pty pair, device description, node link, handler,
    // then threads. A failing Check throws before the connection is registered.
    void Connect() {
        auto c = std::make_shared<Connection>();
        c->owner = this;
        if (serveWith) {
            c->gatewayHandle = serveWith();
        } else {
            // The simulator is marked plugged before it is opened for this plug-in.
            simulator.SetPlugged(true);
            HidOpenResult opened = simulator.Open();
            c->gatewayHandle = std::move(opened.device);
        }
        Check(c->gatewayHandle != nullptr, "the gateway behind the node does not open");

        c->master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        Check(c->master >= 0 && ::grantpt(c->master) == 0 && ::unlockpt(c->master) == 0, "posix_openpt");
        // Raw mode keeps the pty from echoing or translating the marker bytes.
        termios raw{};
        Check(::tcgetattr(c->master, &raw) == 0, "tcgetattr");
        ::cfmakeraw(&raw);
        Check(::tcsetattr(c->master, TCSANOW, &raw) == 0, "tcsetattr");
        const std::string slavePath = ::ptsname(c->master);
        // The rig's own end is nonblocking, so taking back a marker never blocks a handler.
        c->slave = ::open(slavePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        Check(c->slave >= 0, "open " + slavePath);

        GError* error = nullptr;
        Check(umockdev_testbed_add_from_string(bed.bed, Description().c_str(), &error) != FALSE, "add devices");
        // The node is made here, not by umockdev: a node of its own could not be added again.
        const std::string root = TestbedRoot();
        ::mkdir((root + "/dev").c_str(), 0755);
        // Removes any node left from an earlier plug-in before linking to this pty's slave.
        const std::string node = root + NodePath();
        ::unlink(node.c_str());
        Check(::symlink(slavePath.c_str(), node.c_str()) == 0, "symlink " + node);

        c->handler = umockdev_ioctl_base_new();
        // The callbacks get a raw Connection pointer; connections keeps each connection alive
        // until the destructor, which also releases the handler.
        g_signal_connect(c->handler, "handle-ioctl", G_CALLBACK(OnIoctl), c.get());
        g_signal_connect(c->handler, "handle-read", G_CALLBACK(OnRead), c.get());
        g_signal_connect(c->handler, "handle-write", G_CALLBACK(OnWrite), c.get());
        Check(umockdev_testbed_attach_ioctl(bed.bed, NodePath().c_str(), c->handler, &error) != FALSE, "attach ioctl");

        // plugged is set before the threads start, so the Device thread's wait does not end at
        // once.
        c->plugged = true;
        c->pump = std::thread([this, c] { Pump(c); });
        c->device = std::thread([this, c] { Device(c); });
        // Registered last, so Plugged reports true only once the node and its threads are in
        // place.
        std::lock_guard<std::mutex> lock(mutex);
        connections.push_back(c);
        current = c;
    }

    std::string TestbedRoot() const {
        gchar* root = umockdev_testbed_get_root_dir(bed.bed);
        std::string dir = root;
        g_free(root);
        return dir;
    }

    // Everything of an unplug but joining the rig's threads (it may run on one of them).
    void Disconnect(const std::shared_ptr<Connection>& c) {
        {
            // Only the current connection is torn down. Clearing current first makes a second
            // caller for the same connection, such as Unplug racing Pump or Device, return here.
            std::lock_guard<std::mutex> lock(mutex);
            if (current != c) {
                return;
            }
            current.reset();
        }
        // The remove uevents go out from the node up to the USB device while the devices still
        // exist.
        for (const std::string& path : {HidrawPath(), HidPath(), InterfacePath(), UsbPath()}) {
            umockdev_testbed_uevent(bed.bed, ("/sys" + path).c_str(), "remove");
        }
        {
            std::lock_guard<std::mutex> lock(c->mutex);
            // Later handler calls fail with ENODEV, a parked read is failed, and queued reports
            // are dropped.
            c->plugged = false;
            if (c->waitingRead != nullptr) {
                Complete(c->waitingRead, -1, ENODEV);
                g_object_unref(c->waitingRead);
                c->waitingRead = nullptr;
            }
            c->input.clear();
            // Hangs up every handle on the node: poll() reports POLLHUP from now on.
            ::close(c->master);
            ::close(c->slave);
            c->master = c->slave = -1;
        }
        // Wakes Device so it fails the writes still queued and then exits.
        c->changed.notify_all();
        // Each device on its own, the node first: removing a parent leaves its children's bus and
        // class links and the node's device number behind, and the replug could not add them again.
        for (const std::string& path : {HidrawPath(), HidPath(), InterfacePath(), UsbPath()}) {
            umockdev_testbed_remove_device(bed.bed, ("/sys" + path).c_str());
        }
        ::unlink((TestbedRoot() + NodePath()).c_str());
        GError* error = nullptr;
        umockdev_testbed_detach_ioctl(bed.bed, NodePath().c_str(), &error);
        g_clear_error(&error);
        c->gatewayHandle->Close();  // ends the pump
        // The simulator is marked unplugged even when ServeWith supplied the handle.
        simulator.SetPlugged(false);
    }

    // Skips the calling thread, since Disconnect may run on Pump or Device; the destructor's Join
    // picks that thread up later.
    void Join(const std::shared_ptr<Connection>& c) {
        for (std::thread* t : {&c->pump, &c->device}) {
            if (t->joinable() && t->get_id() != std::this_thread::get_id()) {
                t->join();
            }
        }
    }
};

// The simulator is built from the options and starts unplugged; Connect plugs it for each plug-in
// that uses it.
EmulatedGateway::EmulatedGateway(Testbed& testbed, GatewaySimulatorOptions options, int number)
    : simulator_(std::make_shared<GatewaySimulator>(options)),
      impl_(std::make_unique<Impl>(testbed.impl(), *simulator_, options, number, this)) {
    simulator_->SetPlugged(false);
}

// After unplugging, joins the threads of every plug-in, including ones unplugged from inside Pump
// or Device, and only then drops each handler.
EmulatedGateway::~EmulatedGateway() {
    Unplug();
    std::vector<std::shared_ptr<Connection>> all;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        all = impl_->connections;
    }
    for (const auto& c : all) {
        impl_->Join(c);
        // No handle is left open at the end of a test; the handlers go with their connection.
        g_object_unref(c->handler);
    }
}

void EmulatedGateway::Plug() {
    // Plugging an already plugged gateway does nothing.
    if (Plugged()) {
        return;
    }
    impl_->Connect();
}

void EmulatedGateway::Unplug() {
    // Copies current under the lock and tears it down outside it, since Disconnect takes the same
    // lock.
    std::shared_ptr<Connection> c;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        c = impl_->current;
    }
    if (c) {
        impl_->Disconnect(c);
        impl_->Join(c);
    }
}

bool EmulatedGateway::Plugged() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->current != nullptr;
}

// Each call replaces the trigger: count 1 unplugs at the next matching write, and 0 disables it.
void EmulatedGateway::UnplugAtRequest(std::uint8_t command, std::uint32_t count) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->unplugCommand = command;
    impl_->unplugCount = count;
}

void EmulatedGateway::UnplugAfterAnswers(std::uint32_t count) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->unplugAfterAnswers = count;
}

// Takes effect at the next Connect; the current plug-in keeps its handle.
void EmulatedGateway::ServeWith(std::function<std::unique_ptr<HidDevice>()> open) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->serveWith = std::move(open);
}

void EmulatedGateway::SetNodeAccessible(bool accessible) {
    std::shared_ptr<Connection> c;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        c = impl_->current;
    }
    // Changes the mode of the pty slave the node links to, so opening the node follows it; when
    // unplugged nothing changes.
    if (c) {
        const std::string slavePath = ::ptsname(c->master);
        Check(::chmod(slavePath.c_str(), accessible ? 0600 : 0) == 0, "chmod " + slavePath);
    }
}

std::string EmulatedGateway::NodePath() const {
    return impl_->NodePath();
}

std::uint64_t EmulatedGateway::ReportsWritten() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->written;
}

}  // namespace korvan::hidraw_test
