// Speed of the device link against a simulated gateway that answers without latency: one standard
// exchange, and 384 reports back to back (the configuration write's data packets with their phase
// acknowledgements, and the configuration read's stream).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <sstream>

#include "link/discovery.h"
#include "link/report_link.h"
#include "sim/gateway_simulator.h"

namespace korvan {
namespace {

// Sets up one benchmark's link: a simulated gateway with password "1234" is wrapped in an
// enumerator, the link is started and reopened on it with discovery output discarded, and the
// password field of the outgoing report is filled. Construction aborts if no gateway is found, so
// each benchmark below can assume an open link. Every benchmark builds its own instance, so no
// link state carries over between them.
struct Bench {
    Bench() {
        GatewaySimulatorOptions options;
        options.password = "1234";
        enumerator = GatewaySimulator::MakeEnumerator(std::make_shared<GatewaySimulator>(options));
        link.Start();
        std::ostringstream quiet;
        if (!ReopenGateway(link, *enumerator, DiscoveryStreams{&quiet, &quiet}).found) {
            std::abort();
        }
        std::copy_n("1234", 4, link.Tx().begin() + kPasswordFieldOffset);
        link.FlushInput();
    }

    std::unique_ptr<HidEnumerator> enumerator;
    ReportLink link;
};

void BM_StandardExchange(benchmark::State& state) {
    Bench bench;
    ReportLink& link = bench.link;
    link.Tx()[kCommandByte] = 6;
    for (auto _ : state) {
        link.StartRequest();
        // The comma operator asks for a reply only after the send succeeded; the gateway must echo
        // command 6 as its response code.
        if (!link.WaitSent() || (link.RequestReply(), !link.WaitReply()) || link.ResponseCode() != 6) {
            state.SkipWithError("exchange failed");
            break;
        }
    }
}
BENCHMARK(BM_StandardExchange)->UseRealTime()->Unit(benchmark::kMicrosecond)->Repetitions(5);

void BM_Write384Reports(benchmark::State& state) {
    Bench bench;
    ReportLink& link = bench.link;
    Report& tx = link.Tx();
    tx[kCommandByte] = 2;
    for (auto _ : state) {
        for (std::size_t k = 0; k < 384; ++k) {
            // The report index goes into the payload, high byte first, so that each of the 384
            // data packets differs.
            tx[kPayloadOffset] = static_cast<std::uint8_t>(k >> 8);
            tx[kPayloadOffset + 1] = static_cast<std::uint8_t>(k & 0xFF);
            tx[kPayloadOffset + 2] = static_cast<std::uint8_t>(k);
            link.StartRequest();
            bool ok = link.WaitSent();
            // Replies are requested for the first 128 reports, but only the first one is waited
            // for here.
            if (k < 128) {
                link.RequestReply();
            }
            if (k == 0) {
                ok = ok && link.WaitReply();
            }
            // After reports 127, 255 and 383, two phase acknowledgements are awaited, each echoing
            // command 2: six in all per iteration.
            if (k % 128 == 127) {
                for (int ack = 0; ack < 2 && ok; ++ack) {
                    link.RequestReply();
                    ok = link.WaitReply() && link.ResponseCode() == 2;
                }
            }
            if (!ok) {
                state.SkipWithError("write failed");
                return;
            }
        }
    }
    // One item per report, so 10 iterations count as 3,840 items.
    state.SetItemsProcessed(state.iterations() * 384);
}
BENCHMARK(BM_Write384Reports)->UseRealTime()->Unit(benchmark::kMillisecond)->Repetitions(5);

void BM_Read384Reports(benchmark::State& state) {
    Bench bench;
    ReportLink& link = bench.link;
    link.Tx()[kCommandByte] = 3;
    for (auto _ : state) {
        link.StartRequest();
        bool ok = link.WaitSent();
        // A single request is answered by a stream of 384 replies, each of which must echo command
        // 3.
        for (int k = 0; k < 384 && ok; ++k) {
            link.RequestReply();
            ok = link.WaitReply() && link.ResponseCode() == 3;
        }
        if (!ok) {
            state.SkipWithError("read failed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * 384);
}
BENCHMARK(BM_Read384Reports)->UseRealTime()->Unit(benchmark::kMillisecond)->Repetitions(5);

}  // namespace
}  // namespace korvan
