/*
 * Checks how passwords are placed in the transmit report and how a password change ends against
 * the simulated gateway. The first tests call the field and check helpers on a bare ReportLink and
 * read the bytes back through Field. PasswordFixture starts a gateway expecting "old" and runs
 * ChangePassword inside a LinkOperation. Its tests then compare the outcome, the gateway's stored
 * password, the session's authorization and what remains in the transmit report.
 */
#include "ops/password.h"

#include <gtest/gtest.h>

#include "ops_fixture.h"

namespace korvan::test {
namespace {

// Copies the password field out of the link's transmit report, that is, the bytes the next request
// would carry.
std::array<std::uint8_t, kPasswordFieldSize> Field(const ReportLink& link) {
    std::array<std::uint8_t, kPasswordFieldSize> field{};
    std::copy_n(link.Tx().begin() + kPasswordFieldOffset, kPasswordFieldSize, field.begin());
    return field;
}

TEST(PasswordField, HoldsTheLowByteOfEachCharacterThenZero) {
    ReportLink link;
    SetPasswordField(link, u"ab\u0159");  // U+0159 travels as 0x59
    const auto field = Field(link);
    EXPECT_EQ(field[0], 'a');
    EXPECT_EQ(field[1], 'b');
    EXPECT_EQ(field[2], 0x59);
    EXPECT_EQ(field[3], 0);
}

// Of twenty-five characters only the first twenty are kept, so 'T' lands at index 19 and the zero
// at 20. The empty password then writes only its leading zero, so the 'B' from the earlier call
// stays at index 1.
TEST(PasswordField, IsCutToTwentyCharactersAndKeepsOlderBytesAfterTheZero) {
    ReportLink link;
    SetPasswordField(link, u"ABCDEFGHIJKLMNOPQRSTUVWXY");  // 25 characters
    auto field = Field(link);
    EXPECT_EQ(field[19], 'T');
    EXPECT_EQ(field[20], 0);

    SetPasswordField(link, u"");  // an empty password is allowed: the first byte is zero
    field = Field(link);
    EXPECT_EQ(field[0], 0);
    EXPECT_EQ(field[1], 'B');

    WipePasswordField(link);
    EXPECT_EQ(Field(link), (std::array<std::uint8_t, kPasswordFieldSize>{}));
}

TEST(NewPassword, MustNotBeEmptyAndMustMatchItsConfirmation) {
    EXPECT_EQ(CheckNewPassword(u"", u""), NewPasswordCheck::kEmpty);
    EXPECT_EQ(CheckNewPassword(u"abc", u"abC"), NewPasswordCheck::kMismatch);
    EXPECT_EQ(CheckNewPassword(u"abc", u"abc"), NewPasswordCheck::kAcceptable);
}

TEST(WipeSecret, ClearsTheText) {
    std::u16string text = u"secret";
    WipeSecret(text);
    EXPECT_TRUE(text.empty());
}

struct PasswordFixture : OpsFixture {
    PasswordFixture() : OpsFixture(Options()) {}
    static GatewaySimulatorOptions Options() {
        GatewaySimulatorOptions options;
        options.password = "old";
        return options;
    }
    // Holds a LinkOperation on the link for just this one ChangePassword call.
    PasswordChangeOutcome Change(std::u16string_view oldPassword, std::u16string_view newPassword) {
        LinkOperation operation(link);
        return ChangePassword(link, oldPassword, newPassword);
    }
};

TEST_F(PasswordFixture, ChangeUnlocksTheSessionWithTheNewPassword) {
    EXPECT_EQ(Change(u"old", u"fresh"), PasswordChangeOutcome::kChanged);
    EXPECT_EQ(gateway->Password(), "fresh");
    EXPECT_TRUE(link.SessionAuthorized());
    EXPECT_EQ(Field(link)[0], 'f');
    // The new password does not linger in the payload that later requests carry.
    for (std::size_t k = 0; k < kPasswordFieldSize; ++k) {
        EXPECT_EQ(link.Tx()[kPayloadOffset + k], 0) << k;
    }
}

TEST_F(PasswordFixture, WrongOldPasswordLocksTheSession) {
    // The session is marked authorized first, so the false read afterwards shows that the
    // rejection locked it.
    link.SetSessionAuthorized(true);
    EXPECT_EQ(Change(u"wrong", u"fresh"), PasswordChangeOutcome::kRejected);
    EXPECT_EQ(gateway->Password(), "old");
    EXPECT_FALSE(link.SessionAuthorized());
    EXPECT_EQ(Field(link)[0], 'w');  // the field keeps the old password as typed
}

TEST_F(PasswordFixture, TimeOutsLeaveTheSessionAsItWas) {
    struct Case {
        SimFault fault;
        PasswordChangeOutcome outcome;
        const char* passwordAfter;  // the gateway changes it even when its answer is lost
    };
    // A stalled write reaches nothing, so "old" stays. A lost answer still leaves "x" stored. In
    // both cases the authorization set just before survives.
    const Case cases[] = {{{SimFaultKind::kStallWrite, 5, 0, 0}, PasswordChangeOutcome::kNotSent, "old"},
                          {{SimFaultKind::kNoAnswer, 5, 0, 0}, PasswordChangeOutcome::kNoAnswer, "x"}};
    for (const Case& c : cases) {
        GatewaySimulatorOptions options = Options();
        options.faults = {c.fault};
        // Connect builds a fresh gateway with this case's fault and reopens it, so the second case
        // does not inherit the first one's state.
        Connect(options);
        link.SetSessionAuthorized(true);
        EXPECT_EQ(Change(u"old", u"x"), c.outcome);
        EXPECT_TRUE(link.SessionAuthorized());
        EXPECT_EQ(gateway->Password(), c.passwordAfter);
    }
}

}  // namespace
}  // namespace korvan::test
