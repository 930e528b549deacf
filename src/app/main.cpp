// The composition root: settings, language, platform adapters, the main window.
#include <cstdio>
#include <exception>
#include <memory>

#include <QApplication>
#include <QMessageBox>

#include "app/DarkStyle.h"
#include "app/GlobalConfig.h"
#include "i18n/Language.h"
#include "platform/pulse/PulseAudioBackend.h"
#include "platform/x11/DisplaySession.h"
#include "platform/x11/ScreenGrabberFactory.h"
#include "ui/MainForm.h"
#include "ui/QtPictureLoader.h"

namespace {

// The adapters this machine offers: the X11 grabber when an X display answers (else one that
// grabs nothing) and the PulseAudio loopback capture.
TMainFormServices MakeServices()
{
    TMainFormServices Services(Config);
    const TDisplaySession Session = DetectDisplaySession();
    if (!ScreenCaptureAvailable(Session))
        std::fprintf(stderr, "halovane: %s\n", DescribeDisplaySession(Session));
    Services.Grabber = CreateScreenGrabber();
    Services.AudioBackend = std::make_unique<TPulseAudioBackend>();
    Services.PictureLoader = std::make_unique<TQtPictureLoader>();
    return Services;
}

// The start-up notice when no audio capture runs; not modal, so the light starts at once.
void ShowAudioFailure(const QString& Text)
{
    auto* Box = new QMessageBox(QMessageBox::Information, QStringLiteral("Halovane"), Text);
    Box->setAttribute(Qt::WA_DeleteOnClose);
    Box->show();
}

} // namespace

int main(int argc, char** argv)
{
    // The settings come first: the language and every window read them.
    Config.Load();

    QApplication App(argc, argv);
    App.setApplicationName(QStringLiteral("halovane"));
    ApplyDarkStyle(App);
    ApplyLanguage(LanguageFromOrdinal(Config.Language), Config);

    try {
        TMainFormServices Services = MakeServices();
        Services.ReportAudioFailure = ShowAudioFailure;
        TfrmMain MainForm(std::move(Services));
        MainForm.show();
        return App.exec();
    } catch (const std::exception& E) {
        std::fprintf(stderr, "halovane: %s\n", E.what());
        return 1;
    }
}
