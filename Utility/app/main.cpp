#include <QApplication>

#include "AmbrelApp.h"
#include "CaptureSelection.h"
#include "InfoOptions.h"
#include "PlcMsgBox.h"
#include "WindowReportSink.h"

namespace {

constexpr const char* kUsage =
    "usage: ambrel [--help | --version]\n"
    "\n"
    "Ambrel, the powerline adapter manager: finds the powerline adapter\n"
    "plugged into this computer and manages the adapters of its network in a\n"
    "window. It runs in its working folder, where it keeps config.ini; the\n"
    "launcher /usr/bin/ambrel starts it in ~/.config/ambrel. Raw frames are\n"
    "sent through /usr/lib/ambrel/ambrel-frames, which members of the group\n"
    "powerline may run.\n";

}  // namespace

int main(int argc, char** argv) {
    if (auto code = ambrel::AnswerInfoOption(argc, argv, kUsage, "ambrel " AMBREL_VERSION))
        return *code;
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ambrel"));
    // Hidden in the notification area is still running: the program ends
    // when its main window ends, not when no window is on show.
    QApplication::setQuitOnLastWindowClosed(false);
    ambrel::UseSystemCaptureBackend();
    ambrel::InstallWindowReportSink();
    ambrel::InstallWaitingBoxCloser();
    ambrel::CAmbrelApp app;
    return app.Run();
}
