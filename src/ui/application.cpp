/*
 * Runs one session of the tool. It picks the language, builds a default configuration image and
 * the device link, runs the main window as a modal dialog, then stops the link.
 */
#include "ui/application.h"

#include "model/defaults.h"
#include "ui/clock.h"
#include "ui/templates/templates.h"

namespace korvan {

int RunKorvan(UiServices& services, HidEnumerator& enumerator, const SystemLanguageProvider& systemLanguage,
              const KorvanOptions& options) {
    // Comes first so that every window built afterwards reads its texts in the chosen language.
    // The temporary setting source lives only for this call.
    ChooseLanguage(systemLanguage, SettingFileAtPath(options.settingFile));

    ConfigImage image;
    ResetToDefaults(image);

    // Declared before the environment that may refer to it, so it outlives the main window.
    const SystemClock systemClock;
    LinkMessageBoxes linkMessages(services);  // outlives the link, whose workers call it
    ReportLink link(&linkMessages, options.timeouts);
    MainWindowEnvironment environment{services,
                                      link,
                                      enumerator,
                                      systemLanguage,
                                      options.clock != nullptr ? *options.clock : systemClock,
                                      options.settingFile,
                                      &linkMessages};
    environment.openFile = options.openFile;
    MainWindow mainWindow(environment, image);
    const int result = services.RunModalDialog(nullptr, MainWindowTemplate(), mainWindow);
    // Stops the link's workers before linkMessages, which they call, is destroyed at the end of
    // the scope.
    link.Stop();
    return result;
}

}  // namespace korvan
