/*
 * Builds the start-up messages that need no bundle and loads a language bundle whose file is named
 * by the low 16 bits of a language id. LoadLanguageLibrary locates that file and hands it to
 * LoadResourceBundle.
 */
#include "LanguageLibrary.h"

#include <cstdint>

#include "ResourceBundle.h"
#include "SystemMessage.h"

namespace ambrel {

QString UnreadableSettingsFileMessage(const std::filesystem::path& path,
                                      const std::error_code& why) {
    return QStringLiteral("can't read the configuration file %1: %2")
        .arg(QString::fromStdString(path.string()), QString::fromStdString(why.message()));
}

QString LanguageBundleName(int langId) {
    return QStringLiteral("%1.rcc").arg(static_cast<uint16_t>(langId));
}

bool LoadLanguageLibrary(int langId) {
    // A langId of 66569 (0x10409) truncates to 1033 and loads 1033.rcc. Any multiple of 65536
    // truncates to 0, which is fatal.
    uint16_t number = static_cast<uint16_t>(langId);
    if (number == 0) {
        FatalExit(QString(), QString::fromLatin1(kNoResourcesMessage), MessageIcon::Error);
    }
    QString path = LocateBundle(LanguageBundleName(number));
    if (path.isEmpty())
        return false;
    return LoadResourceBundle(path, number);
}

}  // namespace ambrel
