// Page 9's "Assign to Tavrel" against the simulated gateway: the page's selection is sent, nothing is
// stored first, and every outcome is one message owned by the page.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "gateway_window_fixture.h"
#include "model/defaults.h"
#include "model/records.h"
#include "sim/gateway_simulator.h"
#include "text/catalogue.h"
#include "ui/main_window.h"
#include "ui/templates/templates.h"
#include "ui_fixture.h"

namespace korvan {
namespace {

// Clicks page 9's assign button with the simulated gateway plugged in or unplugged. Each test then
// checks three things: what the gateway last received, the message boxes raised after the page was
// shown, and what the config image and the page still hold afterwards. OpenPage9 has to run before
// Messages, because it records how many message boxes already exist and Messages returns only the
// ones added after that.
class TavrelButtonTest : public GatewayWindowTest {
  protected:
    TavrelButtonTest() : GatewayWindowTest(LinkTimeouts{}) {}  // the product's time-outs

    // The tool with the simulated gateway (password "1234", which the assignment never asks for),
    // showing page 9.
    FakeDialog& OpenPage9(bool plugged = true) {
        GatewaySimulatorOptions options;
        options.password = "1234";
        options.plugged = plugged;
        OpenWith(std::move(options));
        // Start-up may raise its own message boxes; the loop is run first so they are included in
        // the count taken next and left out of Messages().
        fake.RunMessageLoop();
        // Everything at or after this index in the host's list belongs to the test.
        firstMessage = fake.MessageBoxes().size();
        main->SelectTab(kTabControlId, 9);
        return *fake.FindWindow(kTavrelActionsDialogId);
    }
    std::vector<MessageBoxRecord> Messages() {
        fake.RunMessageLoop();
        // Runs the loop again so boxes posted by the click are recorded, then returns only those
        // past the index taken in OpenPage9.
        return {fake.MessageBoxes().begin() + static_cast<std::ptrdiff_t>(firstMessage), fake.MessageBoxes().end()};
    }
};

TEST_F(TavrelButtonTest, ActionFourSendsThreeWithoutStoringThePage) {
    FakeDialog& page = OpenPage9();
    // List row 3 is the fourth action, so the gateway should receive 3.
    page.Select(kRecordListId, 3);
    page.ReplaceText(kTavrelNameId, u"NOT STORED");
    page.Click(kTavrelAssignId);

    // The action is sent as soon as the button is clicked, before the message loop runs.
    EXPECT_EQ(gateway->LastTavrelAction(), std::optional<std::uint8_t>(3));
    const std::vector<MessageBoxRecord> messages = Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, CatalogueText(MSG_TAVREL_ASSIGN_SENT));
    EXPECT_EQ(messages[0].icon, MessageIcon::Information);
    EXPECT_EQ(messages[0].ownerResourceId, kTavrelActionsDialogId);
    EXPECT_TRUE(fake.ModalDialogsRun().empty()) << "no password is asked for";
    EXPECT_EQ(window->SelectedRecord(), 3);
    // The image still holds the fourth action's default name, so the edited text was not stored
    // before sending.
    EXPECT_EQ(TavrelAction(std::as_const(image), 3).name().Get(), "TAVREL ACT4");
    // The page keeps the unsaved edit, so sending does not reload or reset the page.
    EXPECT_EQ(page.ItemText(kTavrelNameId), u"NOT STORED");
}

TEST_F(TavrelButtonTest, WithoutTheGatewayNothingIsSentAndTheWarningSaysSo) {
    FakeDialog& page = OpenPage9(false);
    page.Select(kRecordListId, 9);
    page.Click(kTavrelAssignId);
    // With the gateway unplugged the simulator records no action at all.
    EXPECT_EQ(gateway->LastTavrelAction(), std::nullopt);
    const std::vector<MessageBoxRecord> messages = Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, CatalogueText(MSG_NOT_CONNECTED));
    EXPECT_EQ(messages[0].icon, MessageIcon::Warning);
    EXPECT_EQ(messages[0].ownerResourceId, kTavrelActionsDialogId);
}

}  // namespace
}  // namespace korvan
