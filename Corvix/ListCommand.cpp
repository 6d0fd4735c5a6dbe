/*
 * Runs the "--list" command: ParseListCommand reads the command line, RunListCommand applies the
 * interface choice, runs one RunScan with standard output moved onto `err`, then writes
 * FormatDeviceList's text to `out` and one line per listen failure to `err`. FormatDeviceList
 * reads the list records that the scan leaves behind, so it must run after RunScan has returned.
 * The exit code tells a malformed command line (2) from a partial scan (1) and a full one (0).
 */
#include "ListCommand.h"

#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "ApListRecord.h"
#include "CorvixLimits.h"
#include "InterfaceOverride.h"
#include "RunScan.h"

namespace corvix {
namespace {

QString Text(const std::u16string& text) {
    return QString::fromStdU16String(text);
}

// A tab or line break inside a device's name would break the line format.
QString OneField(const std::u16string& text) {
    // Each of these three characters becomes one space, so "Lab\tAP" prints as "Lab AP" and a
    // record always fills exactly one tab-separated field.
    QString field = Text(text);
    for (QChar& ch : field) {
        if (ch == QLatin1Char('\t') || ch == QLatin1Char('\n') || ch == QLatin1Char('\r'))
            ch = QLatin1Char(' ');
    }
    return field;
}

// A busy port gets its own text naming the client port; every other errno falls back to the
// system's message, decoded from the local 8-bit encoding.
QString ListenFailureText(int error) {
    if (error == EADDRINUSE) {
        return QStringLiteral("port %1 is in use by another program (a scanning Corvix window?)")
            .arg(kClientPort);
    }
    return QString::fromLocal8Bit(std::strerror(error));
}

// Runs `work` with standard output sent to `err`.
template <class Work>
void WithStdoutOn(std::FILE* err, Work work) {
    std::fflush(stdout);
    // When dup or dup2 fails, `work` still runs, with standard output left where it was. The
    // flushes on both sides make buffered output land on the descriptor that was current when it
    // was written.
    const int saved = dup(STDOUT_FILENO);
    const bool moved = saved >= 0 && dup2(fileno(err), STDOUT_FILENO) >= 0;
    work();
    std::fflush(stdout);
    if (moved)
        dup2(saved, STDOUT_FILENO);
    if (saved >= 0)
        close(saved);
}

}  // namespace

std::optional<ListOptions> ParseListCommand(const QStringList& arguments, QString& error) {
    if (!arguments.contains(QStringLiteral("--list")))
        return std::nullopt;
    ListOptions options;
    // Index 0 is the program name. "--list" may stand anywhere, so "corvix --json --list" is
    // accepted. On an error the options parsed so far are returned with `error` set, and the
    // caller treats any non-empty `error` as malformed.
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QStringLiteral("--list")) {
            continue;
        } else if (argument == QStringLiteral("--json")) {
            options.json = true;
        } else if (argument == QStringLiteral("--interface")) {
            // "--interface" as the last word, or followed by an empty word, is an error. The next
            // word is always taken as the name, so "--interface --json" scans an interface called
            // "--json".
            if (i + 1 >= arguments.size() || arguments[i + 1].isEmpty()) {
                error = QStringLiteral("--interface needs an interface name");
                return options;
            }
            // `interfaces` stays nullopt until the first --interface, which is how RunListCommand
            // tells "none given" apart and falls back to the environment.
            if (!options.interfaces)
                options.interfaces.emplace();
            options.interfaces->push_back(arguments[++i].toStdString());
        } else {
            error = QStringLiteral("unknown option %1").arg(argument);
            return options;
        }
    }
    return options;
}

QByteArray FormatDeviceList(bool json) {
    // The count is capped at the size of the record array, so a larger listCount never reads past
    // it.
    const int count = std::min<int>(listCount.load(), static_cast<int>(apListRecords.size()));
    if (json) {
        QJsonArray devices;
        for (int i = 0; i < count; ++i) {
            const ApListRecord& record = apListRecords[i];
            devices.append(QJsonObject{{QStringLiteral("name"), Text(record.name)},
                                       {QStringLiteral("model"), Text(record.model)},
                                       {QStringLiteral("ip"), Text(record.ipText)},
                                       {QStringLiteral("mac"), Text(record.macText)}});
        }
        return QJsonDocument(devices).toJson(QJsonDocument::Indented);
    }
    QByteArray lines;
    for (int i = 0; i < count; ++i) {
        const ApListRecord& record = apListRecords[i];
        lines += QStringList{OneField(record.name), OneField(record.model), OneField(record.ipText),
                             OneField(record.macText)}
                     .join(QLatin1Char('\t'))
                     .toUtf8();
        lines += '\n';
    }
    return lines;
}

int RunListCommand(const QStringList& arguments, std::FILE* out, std::FILE* err) {
    QString error;
    std::optional<ListOptions> options = ParseListCommand(arguments, error);
    // A nullopt result happens only without "--list"; the message then reads "no --list".
    if (!options || !error.isEmpty()) {
        std::fprintf(err, "corvix: %s\nusage: corvix --list [--json] [--interface NAME]...\n",
                     qUtf8Printable(error.isEmpty() ? QStringLiteral("no --list") : error));
        return 2;
    }
    if (options->interfaces)
        SetInterfaceOverride(*options->interfaces);
    else
        LoadInterfaceOverrideFromEnvironment();
    std::vector<ListenFailure> failures;
    // Diagnostic lines that the scan prints, such as the destination line of SendDiscoveryRequest,
    // go to `err`, so `out` carries only the list.
    WithStdoutOn(err, [&failures] { failures = RunScan(); });
    const QByteArray text = FormatDeviceList(options->json);
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), out);
    std::fflush(out);
    for (const ListenFailure& failure : failures) {
        std::fprintf(err, "corvix: cannot listen on %s: %s\n",
                     qUtf8Printable(Text(failure.adapter)),
                     qUtf8Printable(ListenFailureText(failure.error)));
    }
    // The list has already been printed when the exit code is 1.
    return failures.empty() ? 0 : 1;
}

}  // namespace corvix
