// The SetupAPI enumerator over a scripted system: any number of interfaces, device paths of any
// length, interfaces that fail at each step, and discovery finding the gateway among them.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "link/discovery.h"
#include "platform/win32/setupapi_hid_enumerator.h"
#include "platform/win32/win32_text.h"

namespace korvan {
namespace {

// One scripted HID interface. The defaults describe an ordinary device that is not the gateway,
// and each flag makes one step of reading it fail.
struct FakeInterface {
    std::wstring path;
    USHORT vendorId = 0x046D;
    USHORT productId = 0xC52B;
    USHORT version = 0x0100;
    const wchar_t* product = L"Receiver";  // nullptr: the string cannot be read
    bool detailFails = false;
    bool openFails = false;
    bool attributesFail = false;
};

// The tests expect discovery to recognise these ids together with this product string.
FakeInterface Gateway(std::wstring path, USHORT version = 0x0108) {
    return FakeInterface{std::move(path), 0x1FC9, 0xFF01, version, L"KORVAN-X5"};
}

// Plays SetupAPI and the HID class driver for a list of interfaces, keeping to their buffer rules.
class FakeHidApi final : public Win32HidApi {
  public:
    explicit FakeHidApi(std::vector<FakeInterface> interfaces) : interfaces_(std::move(interfaces)) {}

    // Counts each device set handed out; DestroyDeviceInfoList counts it back, so the tests can
    // check that every set is released. When `listUnavailable` is set, the call fails with an
    // error code.
    HDEVINFO GetPresentHidInterfaces() override {
        if (listUnavailable) {
            lastError_ = ERROR_INVALID_PARAMETER;
            return INVALID_HANDLE_VALUE;
        }
        ++setsOpen;
        return kSet;
    }
    BOOL EnumDeviceInterfaces(HDEVINFO set, DWORD index, SP_DEVICE_INTERFACE_DATA* data) override {
        EXPECT_EQ(set, kSet);
        EXPECT_EQ(data->cbSize, sizeof(SP_DEVICE_INTERFACE_DATA));
        // ERROR_NO_MORE_ITEMS past the last index is how SetupAPI ends enumeration.
        if (index >= interfaces_.size()) {
            lastError_ = ERROR_NO_MORE_ITEMS;
            return FALSE;
        }
        // The index is stored in Reserved so that GetDeviceInterfaceDetail knows which interface
        // is meant.
        data->Reserved = index;
        return TRUE;
    }
    BOOL GetDeviceInterfaceDetail(HDEVINFO, SP_DEVICE_INTERFACE_DATA* data,
                                  SP_DEVICE_INTERFACE_DETAIL_DATA_W* detail, DWORD detailSize,
                                  DWORD* requiredSize) override {
        const FakeInterface& fake = interfaces_.at(data->Reserved);
        if (fake.detailFails) {
            lastError_ = ERROR_INVALID_DATA;
            return FALSE;
        }
        // The size is the struct header up to DevicePath plus the path with its null. A
        // 10-character path, for example, needs that offset plus 22 bytes.
        const DWORD needed = static_cast<DWORD>(offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath) +
                                                (fake.path.size() + 1) * sizeof(wchar_t));
        if (requiredSize != nullptr) {
            *requiredSize = needed;
        }
        // This keeps SetupAPI's two-call rule: a call without a buffer, or with one too small,
        // reports the size with ERROR_INSUFFICIENT_BUFFER, and the caller asks again with a buffer
        // that large.
        if (detail == nullptr || detailSize < needed) {
            lastError_ = ERROR_INSUFFICIENT_BUFFER;
            return FALSE;
        }
        // SetupAPI requires cbSize to be the fixed struct size, not the size of the buffer.
        EXPECT_EQ(detail->cbSize, sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W));
        std::memcpy(detail->DevicePath, fake.path.c_str(), (fake.path.size() + 1) * sizeof(wchar_t));
        return TRUE;
    }
    void DestroyDeviceInfoList(HDEVINFO set) override {
        EXPECT_EQ(set, kSet);
        --setsOpen;
    }
    // Records every open. `denyReadWrite` refuses only opens that ask for access, so opens with
    // zero access, as used for reading attributes, still succeed.
    HANDLE OpenDevice(const wchar_t* path, DWORD access, DWORD flags) override {
        opens.push_back({path, access, flags});
        for (std::size_t i = 0; i < interfaces_.size(); ++i) {
            if (interfaces_[i].path == path) {
                if (interfaces_[i].openFails || (access != 0 && denyReadWrite)) {
                    lastError_ = ERROR_ACCESS_DENIED;
                    return INVALID_HANDLE_VALUE;
                }
                // Handles encode the index: interface 2 gets 0x1002, and Of subtracts 0x1000 to
                // find it again.
                HANDLE handle = reinterpret_cast<HANDLE>(0x1000 + i);
                handlesOpen.insert(handle);
                return handle;
            }
        }
        lastError_ = ERROR_FILE_NOT_FOUND;
        return INVALID_HANDLE_VALUE;
    }
    BOOL CloseHandle(HANDLE handle) override {
        // erase returns 1 only for a handle that is open, so a double close or a stray handle
        // fails the test.
        EXPECT_EQ(handlesOpen.erase(handle), 1u) << "closed a handle that is not open";
        return TRUE;
    }
    BOOLEAN GetAttributes(HANDLE device, HIDD_ATTRIBUTES* attributes) override {
        const FakeInterface& fake = Of(device);
        if (fake.attributesFail) {
            return FALSE;
        }
        attributes->VendorID = fake.vendorId;
        attributes->ProductID = fake.productId;
        attributes->VersionNumber = fake.version;
        return TRUE;
    }
    // Copies the string with its null. The expectation reports a buffer that is too small, and the
    // min keeps the copy inside the buffer.
    BOOLEAN GetProductString(HANDLE device, void* buffer, ULONG bufferSize) override {
        const FakeInterface& fake = Of(device);
        if (fake.product == nullptr) {
            return FALSE;
        }
        const std::size_t bytes = (std::wcslen(fake.product) + 1) * sizeof(wchar_t);
        EXPECT_LE(bytes, bufferSize);
        std::memcpy(buffer, fake.product, std::min<std::size_t>(bytes, bufferSize));
        return TRUE;
    }
    BOOLEAN FlushQueue(HANDLE device) override {
        flushed.push_back(device);
        return TRUE;
    }
    BOOLEAN SetNumInputBuffers(HANDLE device, ULONG count) override {
        // Windows takes 2 to 512.
        if (count < 2 || count > 512) {
            return FALSE;
        }
        // Only accepted counts are recorded, so the test sees the count that actually took effect.
        inputBuffers.push_back(count);
        EXPECT_EQ(handlesOpen.count(device), 1u);
        return TRUE;
    }
    DWORD LastError() override { return lastError_; }

    struct Open {
        std::wstring path;
        DWORD access;
        DWORD flags;
    };
    // A fixed pseudo-handle; the calls that take a set check that they receive this value.
    static inline const HDEVINFO kSet = reinterpret_cast<HDEVINFO>(0x5E7);
    bool listUnavailable = false;
    bool denyReadWrite = false;
    int setsOpen = 0;
    std::set<HANDLE> handlesOpen;
    std::vector<Open> opens;
    std::vector<HANDLE> flushed;
    std::vector<ULONG> inputBuffers;  // every count set, in order

  private:
    // Valid only for handles made by OpenDevice; `at` throws on any other value.
    const FakeInterface& Of(HANDLE handle) const {
        return interfaces_.at(reinterpret_cast<std::uintptr_t>(handle) - 0x1000);
    }
    std::vector<FakeInterface> interfaces_;
    DWORD lastError_ = 0;
};

// Each index gives a distinct path, so OpenDevice can tell the interfaces apart.
std::wstring PathOf(int index) {
    return L"\\\\?\\hid#vid_046d&pid_c52b&mi_0" + std::to_wstring(index) + L"#7&1a2b3c4d&0&0000#{4d1e55b2}";
}

std::vector<FakeInterface> OrdinaryInterfaces(int count) {
    std::vector<FakeInterface> list;
    for (int i = 0; i < count; ++i) {
        list.push_back(FakeInterface{PathOf(i)});
    }
    return list;
}

TEST(SetupApiHidEnumerator, FindsTheGatewayBehindMoreThanTwentyInterfaces) {
    // Twenty-five interfaces with the gateway at index 22, so the search has to go beyond the
    // first twenty.
    std::vector<FakeInterface> list = OrdinaryInterfaces(25);
    list[22] = Gateway(L"\\\\?\\hid#vid_1fc9&pid_ff01#korvan");
    auto api = std::make_shared<FakeHidApi>(list);
    SetupApiHidEnumerator enumerator(api);

    std::ostringstream out;
    std::ostringstream err;
    std::uint16_t version = 0;
    FoundGateway found =
        FindGateway(enumerator, kGatewayVendorId, kGatewayProductId, kGatewayLabel, version, {&out, &err});
    ASSERT_TRUE(found);
    EXPECT_EQ(version, 0x0108);
    EXPECT_EQ(out.str(), "FIND MY DEVICE USB QUELLIN \n");
    // The gateway is opened for overlapped reading and writing.
    ASSERT_FALSE(api->opens.empty());
    EXPECT_EQ(api->opens.back().path, L"\\\\?\\hid#vid_1fc9&pid_ff01#korvan");
    EXPECT_EQ(api->opens.back().access, DWORD{GENERIC_READ | GENERIC_WRITE});
    EXPECT_EQ(api->opens.back().flags, DWORD{FILE_FLAG_OVERLAPPED});
    // The gateway's read stream comes without flow control: the handle queues as many input reports
    // as Windows allows, not the default 32, so that a pause of the reader loses none.
    EXPECT_EQ(api->inputBuffers, std::vector<ULONG>{512});

    // Flushing and closing go through the fake; afterwards no handle or set may be left open.
    found.device->FlushInput();
    EXPECT_EQ(api->flushed.size(), 1u);
    found.device->Close();
    EXPECT_TRUE(api->handlesOpen.empty()) << "every handle is closed again";
    EXPECT_EQ(api->setsOpen, 0) << "the device set is released";
}

TEST(SetupApiHidEnumerator, ListsEveryInterfaceWithItsAttributesAndProductString) {
    std::vector<FakeInterface> list = OrdinaryInterfaces(3);
    // Index 1 has no readable product string, and the gateway at index 2 has version 1.
    list[1].product = nullptr;
    list[2] = Gateway(L"\\\\?\\hid#gateway", 1);
    auto api = std::make_shared<FakeHidApi>(list);
    const auto interfaces = SetupApiHidEnumerator(api).Enumerate();
    ASSERT_TRUE(interfaces.has_value());
    ASSERT_EQ(interfaces->size(), 3u);
    EXPECT_EQ((*interfaces)[0].path, Utf8FromWide(PathOf(0)));
    EXPECT_EQ((*interfaces)[0].productString, std::u16string(u"Receiver"));
    EXPECT_FALSE((*interfaces)[1].productString.has_value());
    EXPECT_EQ((*interfaces)[2].vendorId, 0x1FC9);
    EXPECT_EQ((*interfaces)[2].productId, 0xFF01);
    EXPECT_EQ((*interfaces)[2].versionNumber, 1);
    // Listing reads attributes without asking for read or write access.
    for (const FakeHidApi::Open& open : api->opens) {
        EXPECT_EQ(open.access, 0u);
    }
    EXPECT_TRUE(api->handlesOpen.empty());
    EXPECT_EQ(api->setsOpen, 0);
}

TEST(SetupApiHidEnumerator, ReadsDevicePathsOfAnyLength) {
    // Far longer than 512 bytes: the buffer follows what the system asks for.
    const std::wstring longPath = L"\\\\?\\hid#" + std::wstring(700, L'x') + L"#gateway";
    auto api = std::make_shared<FakeHidApi>(std::vector<FakeInterface>{Gateway(longPath)});
    SetupApiHidEnumerator enumerator(api);
    const auto interfaces = enumerator.Enumerate();
    ASSERT_TRUE(interfaces.has_value());
    ASSERT_EQ(interfaces->size(), 1u);
    EXPECT_EQ(WideFromUtf8((*interfaces)[0].path), longPath);
    // The path converted to UTF-8 and back opens the same interface.
    EXPECT_TRUE(enumerator.Open((*interfaces)[0].path).device != nullptr);
}

struct SkipCase {
    const char* name;
    // Damages one interface so that one step of reading it fails.
    void (*spoil)(FakeInterface&);
    const char* diagnostic;  // nullptr: passed over silently
};

class SkippedInterfaceTest : public ::testing::TestWithParam<SkipCase> {};

TEST_P(SkippedInterfaceTest, IsLeftOutAndTheSearchGoesOn) {
    // Three ordinary interfaces with index 1 spoilt, and the gateway appended at index 3. Three
    // listed entries with the gateway at position 2 show that the spoilt one was left out and the
    // search went on.
    std::vector<FakeInterface> list = OrdinaryInterfaces(3);
    GetParam().spoil(list[1]);
    list.push_back(Gateway(L"\\\\?\\hid#gateway"));
    auto api = std::make_shared<FakeHidApi>(list);
    std::ostringstream diagnostics;
    SetupApiHidEnumerator enumerator(api, &diagnostics);
    const auto interfaces = enumerator.Enumerate();
    ASSERT_TRUE(interfaces.has_value());
    ASSERT_EQ(interfaces->size(), 3u);
    EXPECT_EQ((*interfaces)[2].vendorId, 0x1FC9) << "the gateway after the spoilt interface is still listed";
    if (GetParam().diagnostic != nullptr) {
        EXPECT_NE(diagnostics.str().find(GetParam().diagnostic), std::string::npos) << diagnostics.str();
    } else {
        EXPECT_EQ(diagnostics.str(), "");
    }
    // Handles are closed even when reading fails after the device was opened.
    EXPECT_TRUE(api->handlesOpen.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SkippedInterfaceTest,
    ::testing::Values(SkipCase{"path_unreadable", [](FakeInterface& f) { f.detailFails = true; },
                               "Nelze nalest system name pro toto zarizeni. Index:1"},
                      SkipCase{"cannot_be_opened", [](FakeInterface& f) { f.openFails = true; },
                               "Index:1 Nelze otevrit HID zarizeni. Error:5"},
                      SkipCase{"attributes_unreadable", [](FakeInterface& f) { f.attributesFail = true; },
                               nullptr}),
    [](const ::testing::TestParamInfo<SkipCase>& param) { return std::string(param.param.name); });

TEST(SetupApiHidEnumerator, ReportsWhenTheInterfaceListCannotBeObtained) {
    auto api = std::make_shared<FakeHidApi>(OrdinaryInterfaces(2));
    api->listUnavailable = true;
    // A device set that cannot be obtained gives no list at all, rather than an empty one.
    EXPECT_FALSE(SetupApiHidEnumerator(api).Enumerate().has_value());
}

TEST(SetupApiHidEnumerator, OpenTellsWhyItFailed) {
    auto api = std::make_shared<FakeHidApi>(std::vector<FakeInterface>{Gateway(L"\\\\?\\hid#gateway")});
    api->denyReadWrite = true;
    SetupApiHidEnumerator enumerator(api);
    HidOpenResult denied = enumerator.Open(Utf8FromWide(L"\\\\?\\hid#gateway"));
    EXPECT_EQ(denied.device, nullptr);
    // Not the Linux "install the permission rule" case: on Windows another program holds it.
    EXPECT_EQ(denied.error, HidOpenError::kFailed);
    EXPECT_EQ(denied.systemError, ERROR_ACCESS_DENIED);

    // A path that matches no interface makes the fake report ERROR_FILE_NOT_FOUND, which comes
    // back as kNotFound.
    HidOpenResult gone = enumerator.Open("\\\\?\\hid#unplugged");
    EXPECT_EQ(gone.device, nullptr);
    EXPECT_EQ(gone.error, HidOpenError::kNotFound);
}

TEST(SetupApiHidEnumerator, SystemEnumeratorListsWhatTheSystemHas) {
    // Whatever HID interfaces this system has (often none), listing them works and closes all it opened.
    const auto interfaces = MakeSetupApiHidEnumerator()->Enumerate();
    ASSERT_TRUE(interfaces.has_value());
    for (const HidInterfaceInfo& info : *interfaces) {
        EXPECT_FALSE(info.path.empty());
    }
}

}  // namespace
}  // namespace korvan
