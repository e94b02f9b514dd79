// The window's link on real USB: the korvan-hidraw module loaded as the tool loads it, the main
// window's commands on the fake host, the emulated gateway at /dev/hidraw0 behind it.

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "text/access_hint.h"
#include "emulated_gateway.h"
#include "gateway_window_fixture.h"
#include "platform/hidapi/hidraw_loader.h"
#include "ops/configuration_transfer.h"
#include "text/catalogue.h"

namespace korvan::hidraw_test {
namespace {

GatewayImage Pattern(std::uint8_t seed) {
    GatewayImage image{};
    for (std::size_t i = 0; i < image.size(); ++i) {
        image[i] = static_cast<std::uint8_t>((i * 11 + seed + i / 300) & 0x7F);
    }
    return image;
}

// Takes root's right to open what a file's mode forbids from the calling thread while it lives (a
// thread's capabilities are its own), so a node of mode 000 is refused as it is to a user without
// the udev rule. Does nothing for other users, who are refused anyway.
class WithoutFileOverride {
  public:
    WithoutFileOverride() {
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        active_ = ::syscall(SYS_capget, &header_, saved_) == 0;
        if (active_) {
            __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
            reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
            active_ = ::syscall(SYS_capset, &header_, reduced) == 0;
        }
    }
    ~WithoutFileOverride() {
        if (active_) {
            ::syscall(SYS_capset, &header_, saved_);
        }
    }

  private:
    __user_cap_header_struct header_{};
    __user_cap_data_struct saved_[2]{};
    bool active_ = false;
};

class HidrawWindowTest : public GatewayWindowTest {
  protected:
    void SetUp() override {
        KORVAN_NEED_EMULATED_GATEWAY();
        testbed = std::make_unique<Testbed>();
        GatewaySimulatorOptions options;
        options.password = "1234";
        options.image = Pattern(5);
        usb = std::make_unique<EmulatedGateway>(*testbed, options);
        usb->Plug();
        // As the tool loads it: the module next to the executable.
        backEnd = LoadHidrawBackEnd(std::string(KORVAN_HIDRAW_MODULE_DIR) + "/korvan");
        ASSERT_EQ(backEnd.error, "");
    }
    void TearDown() override {
        if (main != nullptr) {
            fake.DestroyWindow(*main);
            main = nullptr;
        }
        link.Stop();
        usb.reset();
        testbed.reset();
    }

    void OpenOnUsb() {
        environment = std::make_unique<MainWindowEnvironment>(MainWindowEnvironment{
            fake, link, *backEnd.enumerator, systemLanguage, clock, folder.Path() / "korvan.ini", &linkMessages,
            DiscoveryStreams{&discoveryOut, &discoveryErr}});
        window = std::make_unique<MainWindow>(*environment, image);
        main = &fake.OpenWindow(MainWindowTemplate(), *window);
    }
    std::vector<std::u16string> Texts(std::initializer_list<TextId> ids) {
        std::vector<std::u16string> texts;
        for (TextId id : ids) {
            texts.push_back(CatalogueText(id));
        }
        return texts;
    }
    std::vector<std::u16string> NewMessages() {
        std::vector<std::u16string> texts = MessageTexts();
        firstMessage = fake.MessageBoxes().size();
        return texts;
    }
    bool ImageIs(const GatewayImage& bytes) const { return std::ranges::equal(image.Data(), bytes); }

    std::unique_ptr<Testbed> testbed;
    std::unique_ptr<EmulatedGateway> usb;
    HidrawBackEnd backEnd;
};

TEST_F(HidrawWindowTest, ReadAndWriteThroughTheModule) {
    OpenOnUsb();
    EXPECT_EQ(NewMessages(), std::vector<std::u16string>{});  // the gateway was found at start
    AnswerPassword(u"1234");
    main->ChooseMenu(kCmdReadDevice);
    EXPECT_EQ(NewMessages(), Texts({MSG_DEVICE_READ_DONE}));
    EXPECT_TRUE(ImageIs(Pattern(5)));

    image.Replace(Pattern(60));
    main->ChooseMenu(kCmdWriteDevice);
    EXPECT_EQ(NewMessages(), Texts({MSG_DEVICE_WRITE_DONE}));
    // What the window holds after its pages have stored their fields.
    EXPECT_TRUE(std::ranges::equal(usb->Simulator().Image(), image.Data()));
    EXPECT_NE(usb->Simulator().Image(), Pattern(5));
}

TEST_F(HidrawWindowTest, UnplugDuringAReadShowsTheFailureKeepsTheImageAndTheNextReadWorks) {
    OpenOnUsb();
    ResetToDefaults(image);
    const ConfigImage before = image;
    usb->UnplugAfterAnswers(100);
    AnswerPassword(u"1234");
    main->ChooseMenu(kCmdReadDevice);
    EXPECT_EQ(NewMessages(), Texts({MSG_COMM_FAILED, MSG_DEVICE_READ_FAILED_2}));
    EXPECT_TRUE(std::ranges::equal(image.Data(), before.Data()));  // no half image

    usb->Plug();
    AnswerPassword(u"1234");
    main->ChooseMenu(kCmdReadDevice);
    EXPECT_EQ(NewMessages(), Texts({MSG_DEVICE_READ_DONE}));
    EXPECT_TRUE(ImageIs(Pattern(5)));
}

TEST_F(HidrawWindowTest, UnplugDuringAWriteShowsTheFailureAndTheNextWriteWorks) {
    OpenOnUsb();
    image.Replace(Pattern(61));
    usb->UnplugAtRequest(kWriteCommand, 150);
    AnswerPassword(u"1234");
    main->ChooseMenu(kCmdWriteDevice);
    EXPECT_EQ(NewMessages(), Texts({MSG_COMM_FAILED, MSG_DEVICE_WRITE_FAILED}));

    usb->Plug();
    AnswerPassword(u"1234");
    main->ChooseMenu(kCmdWriteDevice);
    EXPECT_EQ(NewMessages(), Texts({MSG_DEVICE_WRITE_DONE}));
    EXPECT_TRUE(std::ranges::equal(usb->Simulator().Image(), image.Data()));
    EXPECT_NE(usb->Simulator().Image(), Pattern(5));
}

TEST_F(HidrawWindowTest, AGatewayThatMayNotBeOpenedGivesThePermissionHint) {
    usb->SetNodeAccessible(false);
    {
        WithoutFileOverride user;
        OpenOnUsb();
    }
    const std::vector<std::u16string> messages = NewMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], std::u16string(CatalogueText(MSG_NOT_CONNECTED)) + u"\n" + CatalogueText(AccessDeniedMessage()));
}

}  // namespace
}  // namespace korvan::hidraw_test
