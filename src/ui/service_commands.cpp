#include "ui/service_commands.h"

#include "ops/sim_card.h"
#include "ops/tavrel.h"
#include "ops/version.h"
#include "text/catalogue.h"
#include "ui/service_dialogs.h"
#include "ui/templates/service_templates.h"

namespace korvan {

namespace {

void Converse(ServiceContext& context, const std::function<void()>& work) {
    if (context.converse) {
        context.converse(work);
        return;
    }
    LinkOperation operation(context.link);
    work();
}

}  // namespace

void ReplaceSimCard(ServiceContext& context) {
    SimSignOffOutcome outcome = SimSignOffOutcome::kStopped;
    Converse(context, [&] { outcome = RequestSimSignOff(context.link); });
    switch (outcome) {
        case SimSignOffOutcome::kAccepted: {
            // The stage reports come while the window is open: it is a command of its own.
            LinkOperation operation(context.link);
            SimCardDialog dialog(context.services, context.link);
            context.services.RunModalDialog(context.owner, SimCardTemplate(), dialog);
            return;
        }
        case SimSignOffOutcome::kNotSent:
        case SimSignOffOutcome::kNoAnswer:
            ShowServiceMessage(context.services, context.owner, MSG_DEVICE_WRITE_FAILED, MessageIcon::Error);
            return;
        case SimSignOffOutcome::kRefused:
            ShowServiceMessage(context.services, context.owner, MSG_WRONG_PASSWORD, MessageIcon::Error);
            return;
        case SimSignOffOutcome::kStopped:
            return;
    }
}

void RunDiagnostics(ServiceContext& context) {
    DiagnosticsDialog dialog(context.services, context.link, context.enumerator, context.streams);
    context.services.RunModalDialog(context.owner, DiagnosticsTemplate(), dialog);
}

void QueryVersionAndShowAbout(ServiceContext& context, bool gatewayPresent) {
    if (!gatewayPresent) {
        WriteVersionPlaceholder(context.link);
    } else {
        VersionOutcome outcome = VersionOutcome::kStopped;
        Converse(context, [&] { outcome = QueryGatewayVersion(context.link).outcome; });
        switch (outcome) {
            case VersionOutcome::kAnswered:
                break;
            case VersionOutcome::kNotSent:
            case VersionOutcome::kNoAnswer:
                ShowServiceMessage(context.services, context.owner, MSG_COMM_FAILED, MessageIcon::Error);
                return;
            case VersionOutcome::kOtherAnswer:
            case VersionOutcome::kStopped:
                return;
        }
    }
    AboutWindow window(context.services, context.link);
    context.services.RunModalDialog(context.owner, AboutTemplate(), window);
}

void SearchDetector(ServiceContext& context, ConfigImage& image, int k, DialogHost* page) {
    LinkOperation operation(context.link);
    DetectorSearchDialog dialog(context.services, context.link, image, k, context.owner);
    context.services.RunModalDialog(page, DetectorSearchTemplate(), dialog);
}

void AssignTavrel(ServiceContext& context, int t, DialogHost* page) {
    const ReopenResult reopened = ReopenGateway(context.link, context.enumerator, context.streams);
    if (!reopened.found) {
        ShowServiceMessage(context.services, page, MSG_NOT_CONNECTED, MessageIcon::Warning);
        return;
    }
    TavrelOutcome outcome = TavrelOutcome::kStopped;
    Converse(context, [&] { outcome = SendTavrelAssignment(context.link, static_cast<std::uint8_t>(t)); });
    if (outcome == TavrelOutcome::kSent) {
        ShowServiceMessage(context.services, page, MSG_TAVREL_ASSIGN_SENT, MessageIcon::Information);
    } else {
        ShowServiceMessage(context.services, page, MSG_COMM_FAILED, MessageIcon::Error);
    }
}

}  // namespace korvan
