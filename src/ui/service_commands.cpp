/*
 * Runs the service commands once their common first steps are done. WindowCaller answers the
 * command runner's questions through windows: the password entry dialog, and conversations passed
 * to the context's converse function or run in place. ShowCommandStart turns a start result into a
 * message, or none. The SIM card replacement and the detector search keep a LinkOperation on the
 * link while their windows run. The version query and the Tavrel assignment go through the command
 * runner with a WindowCaller.
 */
#include "ui/service_commands.h"

#include "commands/service_runner.h"
#include "ops/sim_card.h"
#include "ops/version.h"
#include "text/access_hint.h"
#include "text/catalogue.h"
#include "ui/password_dialogs.h"
#include "ui/service_dialogs.h"
#include "ui/templates/device_templates.h"
#include "ui/templates/service_templates.h"

namespace korvan {

bool WindowCaller::AskPassword(std::u16string& password) {
    PasswordEntryDialog dialog(context_.services, password);
    // True only when the dialog ends with OK. The dialog writes the typed password straight into
    // the caller's string.
    return context_.services.RunModalDialog(context_.owner, PasswordEntryTemplate(), dialog) == kIdOk;
}

void WindowCaller::Converse(const std::function<void()>& conversation) {
    if (context_.converse) {
        // With no converse set, the conversation runs in place on the calling thread.
        context_.converse(conversation);
    } else {
        conversation();
    }
}

std::u16string NotConnectedText(bool accessDenied) {
    std::u16string text = CatalogueText(MSG_NOT_CONNECTED);
    if (accessDenied) {
        // The gateway is there but this user may not open it: say how to fix that.
        text += u'\n';
        // For example, accessDenied true gives the not-connected text, a line break, then the
        // access hint.
        text += CatalogueText(AccessDeniedMessage());
    }
    return text;
}

bool ShowCommandStart(ServiceContext& context, CommandStart start) {
    switch (start) {
        case CommandStart::kReady:
            // Only kReady lets the command go on.
            return true;
        case CommandStart::kNotConnected:
        case CommandStart::kAccessDenied:
            ShowServiceMessage(context.services, context.owner, NotConnectedText(start == CommandStart::kAccessDenied),
                               MessageIcon::Warning);
            return false;
        case CommandStart::kIncompatibleVersion:
            ShowServiceMessage(context.services, context.owner, MSG_VERSION_INCOMPATIBLE, MessageIcon::Warning);
            return false;
        case CommandStart::kNoPassword:  // the user declined the password: nothing to say
        case CommandStart::kDeclined:    // the image's check has said why
            return false;
    }
    // Reached only by a value outside the enumerators; such a value counts as not started.
    return false;
}

void ReplaceSimCard(ServiceContext& context) {
    // One command from the sign-off to the card read: a stage report that comes between the steps is
    // kept for the step that waits for it.
    LinkOperation operation(context.link);
    SimCardSteps steps(context.link);
    // kStopped shows nothing, and it stays the outcome if the conversation never sets it.
    SimSignOffOutcome outcome = SimSignOffOutcome::kStopped;
    WindowCaller(context).Converse([&] { outcome = steps.SignOff(); });
    switch (outcome) {
        case SimSignOffOutcome::kAccepted: {
            // The operation is still held here, so the SIM window goes on with the same steps and
            // the same operation as the sign-off.
            SimCardDialog dialog(context.services, steps);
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

void QueryVersionAndShowAbout(ServiceContext& context) {
    WindowCaller caller(context);
    CommandDevice device = context.Device();
    const VersionCommandResult result = RunVersionQuery(device, caller);
    if (!ShowCommandStart(context, result.start)) {
        // Without a gateway the window comes after the warning, with dashes.
        WriteVersionPlaceholder(context.link);
    } else {
        switch (result.version.outcome) {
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
    DetectorSearchSteps steps(context.link, image, k);
    DetectorSearchDialog dialog(context.services, steps, context.owner);
    // The page, not the main window, owns the search window.
    context.services.RunModalDialog(page, DetectorSearchTemplate(), dialog);
}

void AssignTavrel(ServiceContext& context, int t, DialogHost* page) {
    // The owner is replaced before the caller is made, so the password dialog and conversations
    // belong to the page. The context keeps the page as owner after the call.
    context.owner = page;
    WindowCaller caller(context);
    CommandDevice device = context.Device();
    switch (RunTavrelAssignment(device, caller, t)) {
        case TavrelAssignmentOutcome::kSent:
            ShowServiceMessage(context.services, page, MSG_TAVREL_ASSIGN_SENT, MessageIcon::Information);
            return;
        case TavrelAssignmentOutcome::kNotConnected:
        case TavrelAssignmentOutcome::kAccessDenied:
            // Both cases give the plain not-connected text here, without the access hint that
            // ShowCommandStart adds.
            ShowServiceMessage(context.services, page, MSG_NOT_CONNECTED, MessageIcon::Warning);
            return;
        case TavrelAssignmentOutcome::kNoSuchAction:  // the page's list holds actions 0..9 only
            return;
        case TavrelAssignmentOutcome::kNotSent:
            ShowServiceMessage(context.services, page, MSG_COMM_FAILED, MessageIcon::Error);
            return;
    }
}

}  // namespace korvan
