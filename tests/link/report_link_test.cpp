/*
 * Tests ReportLink, which moves fixed-size reports between an operation and a device through a
 * writer and a reader worker. An operation fills Tx, calls StartRequest and WaitSent, then
 * RequestReply and WaitReply, and reads Rx, ResponseCode or Answer; Exchange does both steps in
 * one call. Requests and completions are latched LinkEvents. The tests check that a request made
 * while a worker is busy is held once, that a withdrawn or stale one is never taken, that a
 * refused or failed transfer closes the device and sends a message to the sink, and that Stop and
 * RequestStop end waits. LinkOperation brackets one command, and several tests depend on transfers
 * that end after their command is gone.
 */
#include "link/report_link.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <thread>

#include "scripted_device.h"

namespace korvan::test {
namespace {

using std::chrono::milliseconds;

// A link with short time-outs over a scripted device; the script is checked when the test ends.
struct LinkFixture : ::testing::Test {
    // The device is attached before Start here; ReportLinkLifetime covers a device set after
    // Start.
    LinkFixture() {
        link.SetDevice(device->Handle());
        link.Start();
    }

    // Fills TxReport with a command and payload bytes, as an operation does before StartRequest.
    Report Request(std::uint8_t command, std::initializer_list<std::uint8_t> payload = {}) {
        Report& tx = link.Tx();
        tx[1] = 0;
        tx[kCommandByte] = command;
        std::size_t k = kPayloadOffset;
        for (std::uint8_t byte : payload) {
            tx[k++] = byte;
        }
        return tx;
    }

    // Shared so the test can still script and inspect the device after the link holds its handle.
    std::shared_ptr<ScriptedDevice> device = std::make_shared<ScriptedDevice>();
    RecordingSink sink;
    // Short time-outs keep the tests that expect a wait to fail quick.
    ReportLink link{&sink, LinkTimeouts{milliseconds(30), milliseconds(60)}};
};

TEST(ReportLinkDefaults, TimeoutsAreTheProductsAndReportsStartZeroed) {
    ReportLink link;
    EXPECT_EQ(link.Timeouts().exchange, milliseconds(1000));
    EXPECT_EQ(link.Timeouts().lastWriteAcknowledgement, milliseconds(5000));
    EXPECT_EQ(link.Tx(), Report{});
    EXPECT_EQ(link.ResponseCode(), 0);
    EXPECT_EQ(link.DeviceVersion(), 0);
    EXPECT_FALSE(link.SessionAuthorized());
    EXPECT_FALSE(link.HasDevice());
}

TEST_F(LinkFixture, StandardExchangeDeliversTheAnswer) {
    const Report request = Request(6);
    const Report answer = InputReport(6, {'K', 'V', 0});
    // The device accepts only this request and answers it with this report, so the reply exists
    // only after the write.
    device->Expect(request, {answer});

    link.StartRequest();
    ASSERT_TRUE(link.WaitSent(kGuard));
    link.RequestReply();
    ASSERT_TRUE(link.WaitReply(kGuard));
    EXPECT_EQ(link.ResponseCode(), 6);
    EXPECT_EQ(link.Rx(), answer);
    // Each wait consumed its event.
    EXPECT_FALSE(link.IsSignalled(LinkEvent::kSendDone));
    EXPECT_FALSE(link.IsSignalled(LinkEvent::kReceiveDone));
}

TEST_F(LinkFixture, ResponseCodeIsBytesOneAndTwoBigEndian) {
    struct Case {
        std::uint8_t high, low;
        std::int32_t code;
    };
    // The code is high * 256 + low: 0x01, 0x02 gives 258, and 0xFF, 0xFF gives 65535.
    const Case cases[] = {{0x01, 0x02, 258}, {0x00, 0x05, 5}, {0x12, 0x34, 0x1234}, {0xFF, 0xFF, 65535}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Report input{};
        input[1] = c.high;
        input[2] = c.low;
        // Delivered before the reply is requested, so the report is already queued when the read
        // begins.
        device->Deliver(input);
        link.RequestReply();
        ASSERT_TRUE(link.WaitReply(kGuard));
        EXPECT_EQ(link.ResponseCode(), c.code);
        EXPECT_EQ(ResponseCodeOf(link.Rx()), c.code);
    }
}

// Tx is not cleared between commands: payload bytes filled with 0xA0 plus their index, and the
// password field, stay in every later request unless a command writes over them. The second
// expected report is the first with only the command byte and payload bytes 0 and 1 changed.
TEST_F(LinkFixture, PayloadBytesNotSetKeepTheirEarlierContentAndPasswordItsLastValue) {
    Report& tx = link.Tx();
    for (std::size_t i = kPayloadOffset; i < kPayloadOffset + kTxPayloadSize; ++i) {
        tx[i] = static_cast<std::uint8_t>(0xA0 + i);
    }
    const char password[] = "secret";
    std::copy(std::begin(password), std::end(password), tx.begin() + kPasswordFieldOffset);
    const Report first = Request(2, {0, 0});
    // The next command defines only payload bytes 0 and 1.
    Report second = first;
    second[kCommandByte] = 8;
    second[kPayloadOffset] = 1;
    second[kPayloadOffset + 1] = 7;
    // Expect returns the device, so expectations chain in the order the writes must happen.
    device->Expect(first).Expect(second);

    link.StartRequest();
    ASSERT_TRUE(link.WaitSent(kGuard));
    // Request returns the updated Tx, which must equal the prepared second report byte for byte.
    EXPECT_EQ(Request(8, {1, 7}), second);
    link.StartRequest();
    ASSERT_TRUE(link.WaitSent(kGuard));
}

TEST_F(LinkFixture, SendTimeoutAndCancelSendKeepABusyWriterFromWritingTheWithdrawnReport) {
    const Report c = Request(7, {3});
    const Report a = Request(7, {1});
    // Scripted for A, held, and then C only, so a write of B would not match the script.
    device->Expect(a, {}, WriteAction::kHold).Expect(c);

    link.StartRequest();
    ASSERT_TRUE(device->WaitWritesStarted(1));
    EXPECT_FALSE(link.WaitSent(link.Timeouts().exchange));
    link.CancelSend();
    Request(7, {2});  // B, withdrawn while the writer is still busy with A
    link.StartRequest();
    EXPECT_FALSE(link.WaitSent(link.Timeouts().exchange));
    link.CancelSend();

    device->ReleaseWrite();
    ASSERT_TRUE(WaitIdle(link, 1, 0));  // the writer is back to waiting and took nothing up
    Request(7, {3});
    link.StartRequest();
    EXPECT_TRUE(link.WaitSent(kGuard));  // the script fails if B was written between A and C
}

// A and B are both held, and B's StartRequest comes while A is in the device. When A is released
// the writer moves on to B, and WaitSent must still fail because that completion belongs to A.
// Only releasing B ends the wait.
TEST_F(LinkFixture, WriteEndingAfterTheNextStartRequestDoesNotCompleteIt) {
    const Report b = Request(9, {2});
    const Report a = Request(9, {1});
    device->Expect(a, {}, WriteAction::kHold).Expect(b, {}, WriteAction::kHold);

    link.StartRequest();
    ASSERT_TRUE(device->WaitWritesStarted(1));
    Request(9, {2});
    link.StartRequest();  // A is still being written
    device->ReleaseWrite();
    ASSERT_TRUE(device->WaitWritesStarted(2));  // A ended, B is in progress
    EXPECT_FALSE(link.WaitSent(link.Timeouts().exchange)) << "A's completion was taken for B's";
    device->ReleaseWrite();
    EXPECT_TRUE(link.WaitSent(kGuard));
}

// The first RequestReply starts a read, and the second is held behind it. CancelReply withdraws
// the held one, so of the two reports delivered afterward only one is read and one stays queued.
TEST_F(LinkFixture, ReplyTimeoutAndCancelReplyWithdrawTheLatchedRequest) {
    link.RequestReply();
    ASSERT_TRUE(device->WaitReadsStarted(1));
    link.RequestReply();  // latched behind the read in progress
    EXPECT_FALSE(link.WaitReply(link.Timeouts().exchange));
    link.CancelReply();

    device->Deliver(InputReport(4));
    device->Deliver(InputReport(5));
    ASSERT_TRUE(WaitIdle(link, 0, 1));
    EXPECT_EQ(device->ReadsStarted(), 1);
    EXPECT_EQ(device->QueuedInput(), 1u);
}

// Two requests made during one busy read become a single held request: one more read follows the
// first, and of three delivered reports one stays queued. The third WaitReply therefore finds
// nothing.
TEST_F(LinkFixture, TwoReplyRequestsWhileTheReaderIsBusyGiveExactlyOneMoreRead) {
    link.RequestReply();
    ASSERT_TRUE(device->WaitReadsStarted(1));
    link.RequestReply();
    link.RequestReply();
    const Report first = InputReport(2, {1});
    const Report second = InputReport(2, {2});
    device->Deliver(first);
    device->Deliver(second);
    device->Deliver(InputReport(2, {3}));

    ASSERT_TRUE(link.WaitReply(kGuard));
    EXPECT_EQ(link.Rx(), first);
    ASSERT_TRUE(link.WaitReply(kGuard));
    EXPECT_EQ(link.Rx(), second);
    EXPECT_FALSE(link.WaitReply(link.Timeouts().exchange));
    ASSERT_TRUE(WaitIdle(link, 0, 2));
    EXPECT_EQ(device->ReadsStarted(), 2);
    EXPECT_EQ(device->QueuedInput(), 1u);
}

// Answers that arrive together (a gateway's two acknowledgements after a write phase, with a reply
// request still latched) are handed over one at a time: the report the operation looks at after
// WaitReply is not replaced by the next one before its next step.
TEST_F(LinkFixture, AnswersArrivingTogetherAreTakenOneAtATime) {
    link.RequestReply();
    ASSERT_TRUE(device->WaitReadsStarted(1));
    link.RequestReply();
    const Report first = InputReport(2, {1});
    const Report second = InputReport(2, {2});
    device->Deliver(first);
    device->Deliver(second);

    ASSERT_TRUE(link.WaitReply(kGuard));
    ASSERT_TRUE(WaitIdle(link, 0, 1));
    EXPECT_EQ(device->ReadsStarted(), 1)
        << "the latched request was taken up before the answer was looked at";
    EXPECT_EQ(link.Rx(), first);
    EXPECT_EQ(link.ResponseCode(), 2);

    // Only this new request lets the second queued report be read into Rx.
    link.RequestReply();
    ASSERT_TRUE(link.WaitReply(kGuard));
    EXPECT_EQ(link.Rx(), second);
}

// A refused write closes the device and sends one message to the sink; the operation is not told
// at once, and its WaitSent times out. With no device, each later StartRequest and RequestReply
// also sends a message, counted as 2 and then 3.
TEST_F(LinkFixture, RefusedWriteClosesTheDeviceShowsTheMessageAndLetsTheOperationTimeOut) {
    const Report request = Request(8, {1});
    device->Expect(request, {}, WriteAction::kRefuse);

    link.StartRequest();
    ASSERT_TRUE(sink.WaitMessages(1));
    EXPECT_FALSE(link.WaitSent(link.Timeouts().exchange));
    EXPECT_FALSE(link.HasDevice());
    EXPECT_TRUE(device->Closed());

    // Without a device every transfer is refused at once and repeats the message.
    link.StartRequest();
    ASSERT_TRUE(sink.WaitMessages(2));
    EXPECT_FALSE(link.WaitSent(link.Timeouts().exchange));
    link.RequestReply();
    ASSERT_TRUE(sink.WaitMessages(3));
    EXPECT_FALSE(link.WaitReply(link.Timeouts().exchange));
}

// The read side matches the write side: one refused read closes the device, sends a message, and
// leaves the wait to time out.
TEST_F(LinkFixture, RefusedReadClosesTheDeviceAndShowsTheMessage) {
    device->RefuseNextRead();
    link.RequestReply();
    ASSERT_TRUE(sink.WaitMessages(1));
    EXPECT_FALSE(link.WaitReply(link.Timeouts().exchange));
    EXPECT_FALSE(link.HasDevice());
    EXPECT_TRUE(device->Closed());
}

// Covers two stale answers: one the link reads after its command's reply wait timed out, and one
// already queued in the newly opened device. Neither may satisfy the next command's WaitReply;
// only the report delivered after that request counts.
TEST_F(LinkFixture, StaleReplyIsDiscardedByTheNextCommand) {
    // The first command's reply comes too late.
    const Report versionRequest = Request(6);
    device->Expect(versionRequest);
    link.StartRequest();
    ASSERT_TRUE(link.WaitSent(kGuard));
    link.RequestReply();
    EXPECT_FALSE(link.WaitReply(link.Timeouts().exchange));
    device->Deliver(InputReport(6, {'o', 'l', 'd'}));
    ASSERT_TRUE(WaitIdle(link, 1, 1));

    // The next command re-opens the gateway, whose queue already holds another stale report.
    auto reopened = std::make_shared<ScriptedDevice>();
    // Queued before the handle is given to the link, modelling a report left in the device by an
    // earlier command.
    reopened->Deliver(InputReport(6, {'q', 'u', 'e'}));
    const Report diagnostics = Request(8, {1});
    const Report answer = InputReport(8, {0x9F, 10, 20});
    reopened->Expect(diagnostics);
    link.SetDevice(reopened->Handle());
    // Giving the link a new device closes the one it held.
    EXPECT_TRUE(device->Closed());
    link.FlushInput();
    EXPECT_EQ(reopened->Flushes(), 1);
    link.StartRequest();
    ASSERT_TRUE(link.WaitSent(kGuard));
    link.RequestReply();
    EXPECT_FALSE(link.WaitReply(link.Timeouts().exchange)) << "a stale report was taken as the answer";
    reopened->Deliver(answer);
    ASSERT_TRUE(link.WaitReply(kGuard));
    EXPECT_EQ(link.Rx(), answer);
}

// The old device finishes its pending read with a report only after it is closed, and is held
// until ReleaseRead. Meanwhile the new device takes a request and a held reply request. When the
// old read returns, its report must not become the answer, so the code stays 0 and Rx stays
// zeroed.
TEST_F(LinkFixture, ReadEndingOnAClosedHandleAfterTheNextStartRequestIsIgnored) {
    link.RequestReply();
    ASSERT_TRUE(device->WaitReadsStarted(1));
    device->CompleteReadAfterClose(InputReport(3, {0, 9}));

    auto reopened = std::make_shared<ScriptedDevice>();
    const Report request = Request(6);
    reopened->Expect(request);
    link.SetDevice(reopened->Handle());
    link.StartRequest();
    ASSERT_TRUE(link.WaitSent(kGuard));
    link.RequestReply();  // latched: the reader is still inside the old handle's read
    device->ReleaseRead();

    ASSERT_TRUE(reopened->WaitReadsStarted(1));  // the stale read has ended
    EXPECT_FALSE(link.WaitReply(link.Timeouts().exchange)) << "the stale report was taken as the answer";
    EXPECT_EQ(link.ResponseCode(), 0);
    EXPECT_EQ(link.Rx(), Report{});

    const Report answer = InputReport(6, {'n', 'e', 'w'});
    reopened->Deliver(answer);
    ASSERT_TRUE(link.WaitReply(kGuard));
    EXPECT_EQ(link.Rx(), answer);
}

// A held write and a waiting read are both in progress. Stop must close the device and end both
// transfers without a message, and Activity must count one write and one read ended.
TEST_F(LinkFixture, StopEndsTransfersInProgressAndJoinsTheWorkers) {
    const Report request = Request(2, {0, 0});
    device->Expect(request, {}, WriteAction::kHold);
    link.StartRequest();
    link.RequestReply();
    ASSERT_TRUE(device->WaitWritesStarted(1));
    ASSERT_TRUE(device->WaitReadsStarted(1));

    link.Stop();
    EXPECT_TRUE(device->Closed());
    EXPECT_FALSE(link.HasDevice());
    EXPECT_EQ(sink.Count(), 0);
    const LinkActivity activity = link.Activity();
    EXPECT_EQ(activity.writesEnded, 1u);
    EXPECT_EQ(activity.readsEnded, 1u);
}

// Start works after Stop, and a device set after Start is used: the report queued before SetDevice
// answers the reply request.
TEST(ReportLinkLifetime, StopsCleanlyWithoutDeviceAndCanBeRestarted) {
    RecordingSink sink;
    ReportLink link(&sink, LinkTimeouts{milliseconds(30), milliseconds(60)});
    link.Start();
    link.Stop();
    link.Start();
    auto device = std::make_shared<ScriptedDevice>();
    device->Deliver(InputReport(6));
    link.SetDevice(device->Handle());
    link.RequestReply();
    EXPECT_TRUE(link.WaitReply(kGuard));
    EXPECT_EQ(sink.Count(), 0);
}

// Once both workers are idle, the send and receive completions are latched. ResetEvent clears
// each, so the waits that would have taken them time out.
TEST_F(LinkFixture, ResetEventClearsEachLatch) {
    const LinkEvent events[] = {LinkEvent::kSendDone, LinkEvent::kReceiveDone};
    device->Expect(Request(6), {InputReport(6)});
    link.StartRequest();
    link.RequestReply();
    ASSERT_TRUE(WaitIdle(link, 1, 1));
    for (LinkEvent event : events) {
        EXPECT_TRUE(link.IsSignalled(event));
        link.ResetEvent(event);
        EXPECT_FALSE(link.IsSignalled(event));
    }
    EXPECT_FALSE(link.WaitSent(link.Timeouts().exchange));
    EXPECT_FALSE(link.WaitReply(link.Timeouts().exchange));
}

}  // namespace
}  // namespace korvan::test

namespace korvan::test {
namespace {

// Stop must clear held requests as well as completions: the second StartRequest and the
// RequestReply are still pending when it runs.
TEST_F(LinkFixture, StopClearsTheRequestLatches) {
    // A second request waits behind a write in progress when the link stops.
    device->Expect(Request(2, {0, 0}), {}, WriteAction::kHold);
    link.StartRequest();
    ASSERT_TRUE(device->WaitWritesStarted(1));
    link.StartRequest();
    link.RequestReply();
    link.Stop();
    for (LinkEvent event : {LinkEvent::kSendRequest, LinkEvent::kSendDone, LinkEvent::kReceiveRequest,
                            LinkEvent::kReceiveDone}) {
        EXPECT_FALSE(link.IsSignalled(event)) << static_cast<int>(event);
    }
}

// The read outlives its command's LinkOperation scope. When it fails later, the device is still
// dropped but no message is sent.
TEST_F(LinkFixture, ALeftoverReadThatFailsAfterItsCommandEndedShowsNoMessage) {
    {
        LinkOperation command(link);
        link.RequestReply();
        ASSERT_TRUE(device->WaitReadsStarted(1));
        EXPECT_FALSE(link.WaitReply(link.Timeouts().exchange));
    }
    device->FailPendingRead();  // unplugged later, while no command runs
    ASSERT_TRUE(WaitIdle(link, 0, 1));
    EXPECT_EQ(sink.Count(), 0);
    EXPECT_FALSE(link.HasDevice());
}

// The same failure while the command is still in scope sends one message.
TEST_F(LinkFixture, AReadThatFailsWhileItsCommandWaitsShowsTheMessage) {
    LinkOperation command(link);
    link.RequestReply();
    ASSERT_TRUE(device->WaitReadsStarted(1));
    device->FailPendingRead();
    ASSERT_TRUE(sink.WaitMessages(1));
    EXPECT_FALSE(link.WaitReply(link.Timeouts().exchange));
}

// A kGone failure sends the usual message and marks the device gone. The mark outlives the command
// so its caller can check it, and the next LinkOperation clears it.
TEST_F(LinkFixture, AGoneDeviceIsToldFromAFailedTransferUntilTheNextCommand) {
    {
        LinkOperation command(link);
        link.RequestReply();
        ASSERT_TRUE(device->WaitReadsStarted(1));
        device->FailPendingRead(HidTransfer::kGone);
        ASSERT_TRUE(sink.WaitMessages(1));  // the same message as any refused transfer
        EXPECT_FALSE(link.WaitReply(link.Timeouts().exchange));
        EXPECT_FALSE(link.HasDevice());
        EXPECT_TRUE(link.DeviceGone());
    }
    EXPECT_TRUE(link.DeviceGone()) << "the failed command's caller asks after it has ended";
    LinkOperation next(link);
    EXPECT_FALSE(link.DeviceGone());
}

// kFailed sends the message too but does not mark the device gone.
TEST_F(LinkFixture, AFailedTransferOfADeviceStillThereIsNoDisconnection) {
    LinkOperation command(link);
    link.RequestReply();
    ASSERT_TRUE(device->WaitReadsStarted(1));
    device->FailPendingRead(HidTransfer::kFailed);
    ASSERT_TRUE(sink.WaitMessages(1));
    EXPECT_FALSE(link.DeviceGone());
}

// A read started for an ended command completes later with a report. The next command's reply wait
// must not take it, and the Answer code stays 0.
TEST_F(LinkFixture, AReportReadForAnEndedCommandIsNeverTheNextCommandsAnswer) {
    {
        LinkOperation command(link);
        link.RequestReply();
        ASSERT_TRUE(device->WaitReadsStarted(1));
        EXPECT_FALSE(link.WaitReply(link.Timeouts().exchange));
    }
    device->Deliver(InputReport(6, {'o', 'l', 'd'}));  // completes the leftover read
    ASSERT_TRUE(WaitIdle(link, 0, 1));

    LinkOperation next(link);
    link.RequestReply();
    EXPECT_FALSE(link.WaitReply(link.Timeouts().exchange));
    EXPECT_EQ(link.Answer().code, 0);
}

// Exchange sends and waits for the reply in one call. Answer returns the code and report, and
// Payload(1) gives the second byte passed to InputReport, here 'V'.
TEST_F(LinkFixture, ExchangeSendsWaitsAndSnapshotsTheAnswer) {
    const Report answer = InputReport(6, {'K', 'V'});
    device->Expect(Request(6), {answer});
    LinkOperation command(link);
    ASSERT_EQ(link.Exchange(), ExchangeResult::kAnswered);
    const LinkAnswer got = link.Answer();
    EXPECT_EQ(got.code, 6);
    EXPECT_EQ(got.report, answer);
    EXPECT_EQ(got.Payload(1), 'V');
}

// With the write held, Exchange's send wait times out: the result is kNotSent and the send request
// is no longer latched. The write is released before the device goes away.
TEST_F(LinkFixture, ExchangeReportsARequestThatWasNotTakenAndWithdrawsIt) {
    device->Expect(Request(8, {1}), {}, WriteAction::kHold);
    LinkOperation command(link);
    EXPECT_EQ(link.Exchange(), ExchangeResult::kNotSent);
    EXPECT_FALSE(link.IsSignalled(LinkEvent::kSendRequest));
    device->ReleaseWrite();
}

// Both time-outs are 60 s, so only RequestStop, called from another thread after 50 ms, can end
// Exchange, which returns kStopped. StopRequested stays true until the next LinkOperation begins.
TEST(ReportLinkStop, RequestStopEndsAWaitAtOnceUntilTheNextCommand) {
    auto device = std::make_shared<ScriptedDevice>();
    RecordingSink sink;
    // Time-outs far longer than the test: only the stop request can end the wait.
    ReportLink link(&sink, LinkTimeouts{std::chrono::seconds(60), std::chrono::seconds(60)});
    link.SetDevice(device->Handle());
    link.Start();
    Report& tx = link.Tx();
    tx[kCommandByte] = 8;
    tx[kPayloadOffset] = 1;
    // The device accepts the write but is never given an answer, so Exchange waits on the reply.
    device->Expect(tx);  // taken, never answered

    // Joined after the command's scope ends, so RequestStop has run before the next LinkOperation.
    std::thread canceller;
    {
        LinkOperation command(link);
        canceller = std::thread([&link] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            link.RequestStop();
        });
        EXPECT_EQ(link.Exchange(), ExchangeResult::kStopped);
        EXPECT_TRUE(link.StopRequested());
    }
    canceller.join();
    LinkOperation next(link);
    EXPECT_FALSE(link.StopRequested());
    link.Stop();
}

}  // namespace
}  // namespace korvan::test

namespace korvan::test {
namespace {

// The password travels in the request's last 21 bytes. Once the exchange is over and the operation
// has wiped its own TxReport, no copy may be left in the link (the pending request, the writer's
// buffer): the link's memory is searched for it.
TEST_F(LinkFixture, NoCopyOfThePasswordStaysInTheLinkAfterTheExchange) {
    // Only the ReportLink object's own bytes, sizeof(ReportLink) from its address, are searched,
    // so copies held outside the object are not seen.
    const std::string password = "Pw-7Qx#2zK";
    Report request = Request(8);
    std::copy(password.begin(), password.end(), link.Tx().begin() + kPasswordFieldOffset);
    request = link.Tx();
    device->Expect(request, {InputReport(8, {1})});
    ASSERT_EQ(link.Exchange(kGuard), ExchangeResult::kAnswered);
    // Does by hand the operation's own wipe of its TxReport, so the search looks only at copies
    // the link keeps besides Tx.
    std::fill_n(link.Tx().begin() + kPasswordFieldOffset, kPasswordFieldSize, 0);
    // The writer has gone back to waiting.
    for (int i = 0; i < 500 && link.Activity().writerBusy; ++i) {
        // Waits at most about 500 ms for the writer to leave its busy state before the memory is
        // searched.
        std::this_thread::sleep_for(milliseconds(1));
    }

    const auto* begin = reinterpret_cast<const char*>(&link);
    const std::string_view memory(begin, sizeof(ReportLink));
    EXPECT_EQ(memory.find(password), std::string_view::npos) << "the password is still in the link";
}

// A password change carries the new password in its payload as well: neither it nor the old one
// stays in the link once the request is written.
TEST_F(LinkFixture, NoCopyOfANewPasswordStaysInTheLinkAfterAPasswordChange) {
    const std::string oldPassword = "Old-7Qx#2z", newPassword = "New-9Wy$4k";
    // The new password goes at kNewPasswordOffset and the old one in the password field; the
    // scripted answer carries the accepted status.
    Report request = Request(kPasswordCommand);
    std::copy(newPassword.begin(), newPassword.end(), link.Tx().begin() + kNewPasswordOffset);
    std::copy(oldPassword.begin(), oldPassword.end(), link.Tx().begin() + kPasswordFieldOffset);
    request = link.Tx();
    device->Expect(request, {InputReport(kPasswordStatusCode, {kAnswerAccepted})});
    link.StartRequest();
    // The operation wipes its own TxReport once the writer has its copy (ChangePassword does).
    std::fill_n(link.Tx().begin() + kNewPasswordOffset, kNewPasswordSize, 0);
    std::fill_n(link.Tx().begin() + kPasswordFieldOffset, kPasswordFieldSize, 0);
    // The wipe comes after StartRequest but before WaitSent, so the writer must already hold its
    // own copy; the script still expects the report carrying both passwords.
    ASSERT_TRUE(link.WaitSent(kGuard));
    link.RequestReply();
    ASSERT_TRUE(link.WaitReply(kGuard));
    for (int i = 0; i < 500 && link.Activity().writerBusy; ++i) {
        std::this_thread::sleep_for(milliseconds(1));
    }

    // Both passwords must be absent from the object's bytes once the exchange is over and the
    // writer is idle.
    const auto* begin = reinterpret_cast<const char*>(&link);
    const std::string_view memory(begin, sizeof(ReportLink));
    EXPECT_EQ(memory.find(newPassword), std::string_view::npos) << "the new password is still in the link";
    EXPECT_EQ(memory.find(oldPassword), std::string_view::npos) << "the old password is still in the link";
}

}  // namespace
}  // namespace korvan::test
