// Corvix, the powerline access-point scanner: the window, or with --list one
// scan printed to standard output (ListCommand.h).

#include <QApplication>
#include <QCoreApplication>
#include <cstdio>

#include "CorvixApp.h"
#include "InfoOptions.h"
#include "ListCommand.h"

namespace {

// main only looks for --list itself. --json and --interface reach RunListCommand through the
// argument list.
constexpr const char* kUsage =
    "usage: corvix [--list [--json] [--interface NAME]...] | --help | --version\n"
    "\n"
    "Corvix, the powerline access-point scanner. Without options it opens its\n"
    "window and finds the access points on the subnet of every physical\n"
    "adapter (UDP port 28010).\n"
    "\n"
    "  --list              scan once without a window and print the devices\n"
    "                      found, one per line: name, model, IP address, MAC\n"
    "  --json              with --list: print them as a JSON array\n"
    "  --interface NAME    with --list: scan this interface instead of the\n"
    "                      physical ones (may be repeated)\n"
    "  --help              this text\n"
    "  --version           the version\n"
    "\n"
    "CORVIX_INTERFACES (names separated by commas) names the interfaces to\n"
    "scan instead of the physical ones, for the window and --list.\n";

}  // namespace

int main(int argc, char** argv) {
    // When AnswerInfoOption yields a code, main returns it before any Qt application object
    // exists.
    if (auto code = ambrel::AnswerInfoOption(argc, argv, kUsage, "corvix " AMBREL_VERSION))
        return *code;
    // Every argument, the program name included, is converted from the local 8-bit encoding, so
    // RunListCommand sees the whole command line.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // --list anywhere on the line picks the windowless path. QCoreApplication suffices because no
    // widget is created, and RunListCommand is handed both standard streams.
    if (arguments.contains(QStringLiteral("--list"))) {
        QCoreApplication application(argc, argv);
        return corvix::RunListCommand(arguments, stdout, stderr);
    }
    // Widgets need a QApplication, which must exist before CCorvixApp is built.
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("corvix"));
    // The event loop does not quit by itself when the last window closes or hides, so ending is
    // left to CCorvixApp, whose Run result becomes the exit code.
    QApplication::setQuitOnLastWindowClosed(false);
    corvix::CCorvixApp app;
    return app.Run();
}
