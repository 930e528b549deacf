// The composition root: settings, single instance, style, platform adapters, the main window.
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include <QApplication>
#include <QMessageBox>

#include "app/AppServices.h"
#include "app/CommandLine.h"
#include "app/DarkStyle.h"
#include "app/GlobalConfig.h"
#include "app/SettingsFailure.h"
#include "app/SingleInstance.h"
#include "i18n/Language.h"
#include "ui/MainWindow.h"
#include "ui/SetupActions.h"
#include "ui/TrayController.h"

namespace {

// A start that cannot go on (settings not writable, no window): said on standard error and
// in a message box, since a program started from the desktop has no terminal.
int ReportStartFailure(const std::string& Text)
{
    std::fprintf(stderr, "halovane: %s\n", Text.c_str());
    QMessageBox Box(QMessageBox::Critical, QStringLiteral("Halovane"),
                    QString::fromStdString(Text));
    Box.setTextFormat(Qt::PlainText); // a file name or system text, shown as it is
    Box.exec();
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    // The command line first: help, version and a wrong argument end here, before the
    // settings, the display or the single-instance check are touched.
    const std::vector<std::string_view> Args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const TCommandLine Line = ParseCommandLine(Args);
    switch (Line.Action) {
    case TStartAction::Help:
        std::fputs(HelpText().c_str(), stdout);
        return 0;
    case TStartAction::Version:
        std::fputs(VersionText().c_str(), stdout);
        return 0;
    case TStartAction::Usage:
        std::fputs(UsageText(Line.Offending).c_str(), stderr);
        return 2;
    case TStartAction::Run:
        break;
    }
    const bool Silent = Line.Silent;

    // The settings come first, in every instance: the language and every window read them.
    // A settings file that cannot be read or written stops the start with a message that
    // names it, rather than running on the defaults.
    std::string LoadError;
    try {
        Config.Load();
    } catch (const std::exception& E) {
        LoadError = SettingsFailureText(E);
    }
    QApplication App(argc, argv);
    // The name is also the window's WM_CLASS, which the menu entry's StartupWMClass names.
    App.setApplicationName(QStringLiteral("halovane"));
    App.setApplicationVersion(QStringLiteral(HALOVANE_VERSION));
    App.setDesktopFileName(QStringLiteral(HALOVANE_APP_ID));
    if (!LoadError.empty())
        return ReportStartFailure(LoadError);

    TSingleInstance Instance;
    if (!Instance.Claim()) {
        // Another start of this user runs: bring it to the front and end.
        if (!TSingleInstance::Send(TSingleInstance::NameForUser(),
                                   QString::fromLatin1(ACTIVATE_MESSAGE)))
            std::fprintf(stderr, "halovane: another instance holds %s but did not answer\n",
                         qPrintable(TSingleInstance::NameForUser()));
        return 0;
    }

    // Hidden in the tray is a normal state: closing a dialog while the window is hidden
    // must not end the program.
    App.setQuitOnLastWindowClosed(false);
    ApplyDarkStyle(App);

    try {
        ApplyLanguage(LanguageFromOrdinal(Config.Language), Config);
        TMainWindow Window(MakeServices(Config));
        QObject::connect(&Instance, &TSingleInstance::MessageReceived, &Window,
                         [&Window](const QString& Message) { Window.AppMessage(Message); });
        // The settings dialog's new hot key, tray tips and the updater's end of the program
        // keep the window's own handling.

        // The rest of the window's creation: shown unless silent (then only the tray icon
        // is there), the silent update check, the global hot key.
        if (!Silent)
            Window.show();
        Window.Setup().StartupUpdateCheck();
        Window.Tray().RegisterHotKey();
        return App.exec();
    } catch (const std::exception& E) {
        return ReportStartFailure(SettingsFailureText(E));
    }
}
