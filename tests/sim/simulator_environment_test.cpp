/*
 * Tests how the simulator setting text is turned into a SimulatorSetting, meaning whether it is
 * enabled, its error text and its gateway options, including image files loaded through `image=`.
 * It also checks that an enumerator built from those options is found by FindGateway. Finally it
 * checks how ChooseSimulator weighs a `--simulator` argument against the variable's value and
 * which arguments it leaves in the vector. Each test stands alone and shares no state except
 * temporary files, which it removes itself.
 */
#include "sim/simulator_environment.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "link/discovery.h"
#include "named_pipe.h"

namespace korvan {
namespace {

using std::chrono::milliseconds;

TEST(SimulatorSetting, UnsetEmptyOrZeroMeansRealUsb) {
    // A missing value, an empty one and "0" all mean the real USB gateway, and none of them is an
    // error.
    for (const char* value : {static_cast<const char*>(nullptr), "", "0"}) {
        const SimulatorSetting setting = ParseSimulatorSetting(value);
        EXPECT_FALSE(setting.enabled);
        EXPECT_EQ(setting.error, "");
    }
}

TEST(SimulatorSetting, OneMeansTheDefaults) {
    const SimulatorSetting setting = ParseSimulatorSetting("1");
    EXPECT_TRUE(setting.enabled);
    EXPECT_EQ(setting.error, "");
    // "1" enables the simulator with nothing overridden, so this checks the default version
    // number, an empty password, no latency and no faults.
    EXPECT_EQ(setting.options.versionNumber, 264);
    EXPECT_EQ(setting.options.password, "");
    EXPECT_EQ(setting.options.latency.count(), 0);
    EXPECT_TRUE(setting.options.faults.empty());
}

TEST(SimulatorSetting, OptionsAreApplied) {
    // The two literals on the last lines join into "repeat:3:10". Options are comma-separated
    // name=value pairs, and each `fault=` adds one more entry in order. Durations take ms or s, or
    // a bare number of milliseconds (cardread=300). The address is hexadecimal without a prefix.
    const SimulatorSetting setting = ParseSimulatorSetting(
        "version=0x0107,password=1234,latency=1ms,name=Demo gateway,firmware=1.07b,signoff=2s,cardread=300,"
        "search=250ms,address=a1b2c3,suffix=0,plugged=0,fault=late:2:6:6s,fault=refusal:9:3:7,fault=repeat:3:"
        "10");
    ASSERT_EQ(setting.error, "");
    ASSERT_TRUE(setting.enabled);
    const GatewaySimulatorOptions& o = setting.options;
    // "0x0107" is read as hexadecimal: 1·256 + 7 = 263.
    EXPECT_EQ(o.versionNumber, 263);
    EXPECT_EQ(o.password, "1234");
    EXPECT_EQ(o.latency, milliseconds(1));
    EXPECT_EQ(o.name, "Demo gateway");
    EXPECT_EQ(o.firmwareVersion, "1.07b");
    EXPECT_EQ(o.signOffDelay, milliseconds(2000));
    EXPECT_EQ(o.cardReadDelay, milliseconds(300));
    EXPECT_EQ(o.searchDelay, milliseconds(250));
    EXPECT_EQ(o.searchAddress, 0xA1B2C3u);
    EXPECT_FALSE(o.searchSuffix);
    EXPECT_FALSE(o.plugged);
    ASSERT_EQ(o.faults.size(), 3u);
    // "late:2:6:6s" sets kind, command code 2, index 6 and a value of 6s held as 6000
    // milliseconds.
    EXPECT_EQ(o.faults[0].kind, SimFaultKind::kLateAnswer);
    EXPECT_EQ(o.faults[0].command, 2);
    EXPECT_EQ(o.faults[0].index, 6u);
    EXPECT_EQ(o.faults[0].value, 6000u);
    EXPECT_EQ(o.faults[1].kind, SimFaultKind::kRefusal);
    // A refusal's fourth part is a plain number and is kept as it is (7).
    EXPECT_EQ(o.faults[1].value, 7u);
    EXPECT_EQ(o.faults[2].kind, SimFaultKind::kRepeatPackets);
    // A fault written with only kind:command:index has a value of 0.
    EXPECT_EQ(o.faults[2].value, 0u);
}

TEST(SimulatorSetting, MalformedValuesSayWhatIsWrong) {
    struct Case {
        const char* value;
        const char* message;
    };
    // Each message is a substring the error must contain, so the wording can grow around it. The
    // password case has 21 characters, one more than allowed.
    const Case cases[] = {
        {"bogus=1", "unknown option \"bogus\""},
        {"verbose", "\"verbose\" is not an option of the form name=value"},
        {"version=65536", "option version: expected a number from 0 to 65535"},
        {"version=", "option version"},
        {"password=123456789012345678901", "at most 20 characters"},
        {"latency=fast", "option latency"},
        {"latency=2s", "at most 1s"},
        {"address=1000000", "option address"},
        {"suffix=2", "option suffix: expected 0 or 1"},
        {"fault=late:2", "kind:command:index"},
        {"fault=melt:2:0", "unknown fault kind \"melt\""},
        {"fault=late:11:0", "command code from 2 to 10"},
        {"fault=late:2:x", "fault index must be a number"},
        {"fault=late:2:6:soon", "duration"},
        {"fault=late:2:6:61s", "at most one minute (60s)"},
        {"search=61s", "option search: expected a duration of at most one minute (60s)"},
        {"image=/nonexistent/korvan.gsm", "cannot open image file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const SimulatorSetting setting = ParseSimulatorSetting(c.value);
        // A malformed value still counts as enabled; the error decides the outcome, not the flag.
        EXPECT_TRUE(setting.enabled);
        // The error must leave out the variable's name, because the caller prefixes whichever
        // source (variable or option) supplied the text.
        EXPECT_EQ(setting.error.find(kSimulatorVariable), std::string::npos)
            << "the caller names the variable";
        EXPECT_NE(setting.error.find(c.message), std::string::npos) << setting.error;
    }
}

TEST(SimulatorSetting, ImageFileSeedsTheGateway) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path();
    const std::filesystem::path full = dir / "korvan_sim_test_full.gsm";
    const std::filesystem::path shortFile = dir / "korvan_sim_test_short.gsm";
    const std::filesystem::path wrong = dir / "korvan_sim_test_wrong.gsm";
    const auto write = [](const std::filesystem::path& path, std::size_t size) {
        std::ofstream file(path, std::ios::binary);
        for (std::size_t i = 0; i < size; ++i) {
            // Bytes run 1 to 251 and are never zero, so any zero read back can only be padding.
            // The period of 251 lets each offset's expected value be computed.
            file.put(static_cast<char>(i % 251 + 1));
        }
    };
    write(full, 12288);
    write(shortFile, 8192);
    write(wrong, 100);

    SimulatorSetting setting = ParseSimulatorSetting(("image=" + full.string()).c_str());
    ASSERT_EQ(setting.error, "");
    ASSERT_TRUE(setting.options.image);
    // Worked example: 12287 = 48·251 + 239, so the last byte is 240.
    EXPECT_EQ((*setting.options.image)[12287], 12287 % 251 + 1);

    setting = ParseSimulatorSetting(("image=" + shortFile.string()).c_str());
    ASSERT_EQ(setting.error, "");
    EXPECT_EQ((*setting.options.image)[8191], 8191 % 251 + 1);
    // An 8192-byte file fills the start of the image, and the byte just past it is zero.
    EXPECT_EQ((*setting.options.image)[8192], 0);

    setting = ParseSimulatorSetting(("image=" + wrong.string()).c_str());
    // A size that is neither accepted length names both accepted lengths in the error.
    EXPECT_NE(setting.error.find("has 100 bytes; expected 12288 or 8192"), std::string::npos)
        << setting.error;

    std::filesystem::remove(full);
    std::filesystem::remove(shortFile);
    std::filesystem::remove(wrong);
}

TEST(SimulatorSetting, ImageLargerThanAnImageIsRefusedWithoutReadingItAll) {
    const std::filesystem::path large = std::filesystem::temp_directory_path() / "korvan_sim_test_large.gsm";
    {
        std::ofstream file(large, std::ios::binary);
        file << std::string(12289, 'x');
    }
    SimulatorSetting setting = ParseSimulatorSetting(("image=" + large.string()).c_str());
    // One byte over the full size is reported as "more than", not as an exact count, which is
    // consistent with reading stopping at the limit.
    EXPECT_NE(setting.error.find("has more than 12288 bytes"), std::string::npos) << setting.error;
    std::filesystem::remove(large);

    // A source without end is refused as well, instead of being read until memory runs out, and a
    // named pipe without a writer instead of being waited on for good.
    test::NamedPipe pipe(std::filesystem::temp_directory_path() /
                         ("korvan_sim_test_pipe_" + std::to_string(::getpid()) + ".gsm"));
    ASSERT_TRUE(pipe.Made());
    // /dev/zero never ends and a FIFO with no writer would block an open, so both must be refused
    // by type before anything is read, and no image is kept.
    for (const std::string& path : {std::string("/dev/zero"), pipe.String()}) {
        setting = ParseSimulatorSetting(("image=" + path).c_str());
        EXPECT_NE(setting.error.find("is not a regular file"), std::string::npos) << setting.error;
        EXPECT_FALSE(setting.options.image);
    }
    // A rescue would mean the parser opened or read the pipe and blocked until the watchdog opened
    // the other end.
    EXPECT_FALSE(pipe.Rescued());
}

TEST(SimulatorSetting, EnumeratorFromOptionsIsFoundByDiscovery) {
    GatewaySimulatorOptions options;
    options.versionNumber = 1;
    std::unique_ptr<HidEnumerator> enumerator = MakeSimulatorEnumerator(options);
    std::uint16_t version = 0;
    std::ostringstream out;
    // Both discovery streams go to a local buffer, so nothing is printed. The version FindGateway
    // reports must be the one set in the options.
    EXPECT_TRUE(FindGateway(*enumerator, kGatewayVendorId, kGatewayProductId, kGatewayLabel, version,
                            DiscoveryStreams{&out, &out}));
    EXPECT_EQ(version, 1);
}

// The window program's --simulator: as korvan-cli's, it wins over KORVAN_SIMULATOR; the arguments
// it does not know stay for the caller to warn about.
TEST(SimulatorChoice, TheOptionWinsOverTheVariableAndOtherArgumentsStay) {
    struct Case {
        std::vector<std::string> arguments;
        const char* variable;
        bool enabled;
        std::string password;
        std::string source;
        std::vector<std::string> rest;
    };
    // A bare `--simulator` or `--simulator=` enables defaults and ignores the variable, even when
    // the variable is "0" or sets a password. "file.gsm" after the option stays, so the option
    // takes no following argument. "--simulators" is not the option. With no option, the variable
    // decides and is named as the source.
    const Case cases[] = {
        {{"--simulator"}, nullptr, true, "", "--simulator", {}},
        {{"--simulator"}, "password=9", true, "", "--simulator", {}},
        {{"--simulator=password=1234"}, "0", true, "1234", "--simulator", {}},
        {{"--simulator="}, nullptr, true, "", "--simulator", {}},
        {{"--frobnicate", "--simulator", "file.gsm"},
         nullptr,
         true,
         "",
         "--simulator",
         {"--frobnicate", "file.gsm"}},
        {{"--simulators"}, nullptr, false, "", kSimulatorVariable, {"--simulators"}},
        {{}, "password=9", true, "9", kSimulatorVariable, {}},
        {{}, nullptr, false, "", kSimulatorVariable, {}},
    };
    for (const Case& c : cases) {
        // The vector is copied because ChooseSimulator removes the arguments it consumes, and the
        // test compares what is left with `rest`.
        std::vector<std::string> arguments = c.arguments;
        const SimulatorChoice choice = ChooseSimulator(arguments, c.variable);
        SCOPED_TRACE(c.arguments.empty() ? std::string("(none)") : c.arguments.front());
        EXPECT_EQ(choice.setting.error, "");
        EXPECT_EQ(choice.setting.enabled, c.enabled);
        EXPECT_EQ(choice.setting.options.password, c.password);
        EXPECT_EQ(choice.source, c.source);
        EXPECT_EQ(arguments, c.rest);
    }
    std::vector<std::string> malformed = {"--simulator=latency=forever"};
    // A malformed option still beats a valid variable and is reported as coming from
    // `--simulator`, so the caller names the right source in its message.
    const SimulatorChoice choice = ChooseSimulator(malformed, "1");
    EXPECT_NE(choice.setting.error, "");
    EXPECT_EQ(choice.source, "--simulator");
}

}  // namespace
}  // namespace korvan
