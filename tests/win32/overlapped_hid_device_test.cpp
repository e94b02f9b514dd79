// The overlapped-I/O transport over a named pipe standing in for the HID interface: reports pass
// with their report-ID byte, Close() ends a blocked transfer, failures are told apart.

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <thread>

#include "platform/win32/overlapped_hid_device.h"

namespace korvan {
namespace {

// Real file handles, recorded flushes.
class PipeApi final : public Win32HidApi {
  public:
    // The enumeration and open stubs all fail because the device is built straight from an already
    // open pipe handle.
    HDEVINFO GetPresentHidInterfaces() override { return INVALID_HANDLE_VALUE; }
    BOOL EnumDeviceInterfaces(HDEVINFO, DWORD, SP_DEVICE_INTERFACE_DATA*) override { return FALSE; }
    BOOL GetDeviceInterfaceDetail(HDEVINFO, SP_DEVICE_INTERFACE_DATA*, SP_DEVICE_INTERFACE_DETAIL_DATA_W*,
                                  DWORD, DWORD*) override {
        return FALSE;
    }
    void DestroyDeviceInfoList(HDEVINFO) override {}
    HANDLE OpenDevice(const wchar_t*, DWORD, DWORD) override { return INVALID_HANDLE_VALUE; }
    // Each close is counted before the real handle is closed, so tests can check that the device
    // releases its handle once even when Close is called again.
    BOOL CloseHandle(HANDLE handle) override {
        ++closes;
        return ::CloseHandle(handle);
    }
    BOOLEAN GetAttributes(HANDLE, HIDD_ATTRIBUTES*) override { return FALSE; }
    BOOLEAN GetProductString(HANDLE, void*, ULONG) override { return FALSE; }
    // A pipe has no HID input queue, so the handle is only recorded for
    // FlushGoesToTheHidQueueOfThisHandle to compare against `tool`.
    BOOLEAN FlushQueue(HANDLE device) override {
        flushed = device;
        return TRUE;
    }
    BOOLEAN SetNumInputBuffers(HANDLE, ULONG) override { return TRUE; }
    DWORD LastError() override { return GetLastError(); }

    // Atomic because a transfer may still be running on an async thread while the test reads the
    // count.
    std::atomic<int> closes{0};
    HANDLE flushed = nullptr;
};

// A message pipe: the gateway's end (`gateway`) and the tool's end, opened for overlapped I/O as a
// HID interface is.
class OverlappedHidDeviceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and a per-test counter give every test its own pipe name, so a pipe left
        // by an earlier test or another test process cannot be picked up.
        const std::wstring name = L"\\\\.\\pipe\\korvan-test-" + std::to_wstring(GetCurrentProcessId()) +
                                  L"-" + std::to_wstring(++counter_);
        // Message mode keeps each WriteFile a separate message, so one read returns one whole
        // report, much as a HID interface keeps report boundaries.
        gateway = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX,
                                   PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE, 1, 4096, 4096, 0, nullptr);
        ASSERT_NE(gateway, INVALID_HANDLE_VALUE);
        // The tool end is opened overlapped, as a real HID handle would be, and then handed to the
        // device; TearDown closes only `gateway`, so `tool` is released through the device.
        tool = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OVERLAPPED, nullptr);
        ASSERT_NE(tool, INVALID_HANDLE_VALUE);
        device = std::make_unique<OverlappedHidDevice>(tool, api);
    }
    void TearDown() override {
        device.reset();
        // TransfersFailWhenTheOtherEndIsGone has already closed `gateway` and marked it invalid.
        if (gateway != INVALID_HANDLE_VALUE) {
            CloseHandle(gateway);
        }
    }
    // What the gateway's end receives next.
    std::string GatewayReads() {
        char buffer[256];
        DWORD read = 0;
        // A blocking read with no OVERLAPPED; 256 bytes holds one whole report message.
        EXPECT_TRUE(ReadFile(gateway, buffer, sizeof buffer, &read, nullptr));
        return std::string(buffer, read);
    }
    void GatewaySends(const std::string& bytes) {
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(gateway, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    }

    std::shared_ptr<PipeApi> api = std::make_shared<PipeApi>();
    HANDLE gateway = INVALID_HANDLE_VALUE;
    HANDLE tool = INVALID_HANDLE_VALUE;
    std::unique_ptr<OverlappedHidDevice> device;
    static inline int counter_ = 0;
};

std::string ReportBytes(const Report& report) {
    return std::string(report.begin(), report.end());
}

TEST_F(OverlappedHidDeviceTest, WritesTheWholeReportWithReportIdZero) {
    Report report{};
    for (std::size_t i = 0; i < report.size(); ++i) {
        report[i] = static_cast<std::uint8_t>(i * 3);
    }
    // Byte i is i * 3, so byte 0 is already 0; the checks confirm the full kReportSize bytes
    // arrive with a zero id first and an unchanged body.
    ASSERT_EQ(device->Write(report), HidTransfer::kCompleted);
    const std::string received = GatewayReads();
    ASSERT_EQ(received.size(), kReportSize);
    EXPECT_EQ(received[0], '\0');
    EXPECT_EQ(received.substr(1), ReportBytes(report).substr(1));
}

TEST_F(OverlappedHidDeviceTest, ReadsAReportAndStripsNothingButTheReportId) {
    std::string sent(kReportSize, '\0');
    sent[0] = 7;  // whatever id the stack reports, byte 0 is 0 above the transport
    sent[1] = 0x01;
    sent[2] = 0x02;
    sent[64] = '\x5A';
    GatewaySends(sent);
    Report report;
    // The 0xEE fill shows which bytes Read actually wrote.
    report.fill(0xEE);
    ASSERT_EQ(device->Read(report), HidTransfer::kCompleted);
    EXPECT_EQ(report[0], 0);
    EXPECT_EQ(report[1], 0x01);
    EXPECT_EQ(report[2], 0x02);
    EXPECT_EQ(report[64], 0x5A);
}

TEST_F(OverlappedHidDeviceTest, ShortReportLeavesTheRestZero) {
    // Only the id and two payload bytes are sent; every later byte must come back as 0 over the
    // 0xEE fill.
    GatewaySends(std::string("\0\x09\x08", 3));
    Report report;
    report.fill(0xEE);
    ASSERT_EQ(device->Read(report), HidTransfer::kCompleted);
    EXPECT_EQ(report[1], 0x09);
    EXPECT_EQ(report[2], 0x08);
    for (std::size_t i = 3; i < report.size(); ++i) {
        EXPECT_EQ(report[i], 0) << i;
    }
}

TEST_F(OverlappedHidDeviceTest, CloseEndsABlockedReadAndEveryLaterCall) {
    std::promise<void> started;
    // The promise shows only that the thread is running, not that Read is already waiting in the
    // system.
    auto reading = std::async(std::launch::async, [&] {
        started.set_value();
        Report report{};
        return device->Read(report);
    });
    started.get_future().wait();
    // The read stays blocked whether Close comes before or after it reaches the system.
    device->Close();
    EXPECT_EQ(reading.get(), HidTransfer::kClosed);
    // Close released the handle and the blocked Read returned kClosed.
    EXPECT_EQ(api->closes.load(), 1);

    Report report{};
    EXPECT_EQ(device->Read(report), HidTransfer::kClosed);
    EXPECT_EQ(device->Write(report), HidTransfer::kClosed);
    device->Close();  // idempotent
    EXPECT_EQ(api->closes.load(), 1);
}

TEST_F(OverlappedHidDeviceTest, ReadAndWriteRunAtTheSameTime) {
    // The read stays pending on the same handle while the write below completes, so a pending read
    // must not hold up a write.
    auto reading = std::async(std::launch::async, [&] {
        Report report{};
        const HidTransfer result = device->Read(report);
        return std::make_pair(result, report[1]);
    });
    Report request{};
    request[2] = 4;
    ASSERT_EQ(device->Write(request), HidTransfer::kCompleted);
    // Index 2 because byte 0 carries the report id.
    EXPECT_EQ(GatewayReads()[2], 4);
    std::string answer(kReportSize, '\0');
    answer[1] = 0x33;
    GatewaySends(answer);
    const auto [result, code] = reading.get();
    EXPECT_EQ(result, HidTransfer::kCompleted);
    EXPECT_EQ(code, 0x33);
}

TEST_F(OverlappedHidDeviceTest, TransfersFailWhenTheOtherEndIsGone) {
    // With the peer gone the transfers return kFailed, not kClosed, which is kept for the device's
    // own Close.
    CloseHandle(gateway);
    gateway = INVALID_HANDLE_VALUE;
    Report report{};
    EXPECT_EQ(device->Read(report), HidTransfer::kFailed);
    EXPECT_EQ(device->Write(report), HidTransfer::kFailed);
}

TEST_F(OverlappedHidDeviceTest, FlushGoesToTheHidQueueOfThisHandle) {
    // FlushInput sends this device's own handle to FlushQueue.
    device->FlushInput();
    EXPECT_EQ(api->flushed, tool);
    device->Close();
    // Cleared so that any flush after Close would show up.
    api->flushed = nullptr;
    device->FlushInput();
    EXPECT_EQ(api->flushed, nullptr) << "a closed device flushes nothing";
}

}  // namespace
}  // namespace korvan
