// Start-up: the language bundle, the single-instance rule and the start-up
// sequence up to the main window with its failure paths.

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include "AmbrelApp.h"
#include "AppSettings.h"
#include "AsNobody.h"
#include "GuiTestSupport.h"
#include "ImageCache.h"
#include "LanguageLibrary.h"
#include "ResourceBundle.h"
#include "SingleInstance.h"
#include "SystemMessage.h"

namespace ambrel {
namespace {

// Runs in a directory of its own; restores the current directory after.
class InDirectory {
public:
    // The temporary directory exists before this body runs, because dir_ is declared before
    // previous_ and members are built in declaration order; the path is recorded first so the
    // destructor can return to it.
    InDirectory() : previous_(QDir::currentPath()) { QDir::setCurrent(dir_.path()); }
    // The body runs before dir_ is destroyed, so the process leaves the temporary directory before
    // QTemporaryDir deletes it.
    ~InDirectory() { QDir::setCurrent(previous_); }
    QString Path() const { return dir_.path(); }
    // QVERIFY inside this helper returns only from Write; a failed open is recorded as a test
    // failure, and the calling test goes on.
    void Write(const QString& name, const QByteArray& bytes) const {
        QFile file(dir_.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

private:
    QTemporaryDir dir_;
    QString previous_;
};

// Start-up with the main window replaced by a probe.
class ProbeApp : public CAmbrelApp {
public:
    using CAmbrelApp::CAmbrelApp;
    int windowRuns = 0;
    bool cacheDuringWindow = false;
    uint16_t languageDuringWindow = 0;

protected:
    // Records what start-up has set up at the moment it reaches the window; the 7 lets tests check
    // that Run hands this result back, as startupRunsUpToTheMainWindow does.
    int RunMainWindow() override {
        ++windowRuns;
        cacheDuringWindow = ImageCacheExists();
        languageDuringWindow = CurrentLanguageId();
        return 7;
    }
};

}  // namespace

class StartupTest : public QObject {
    Q_OBJECT
private:
    // Texts of every system message shown during one test, filled by the handler installed in
    // init().
    QStringList messages_;

private slots:
    void init() {
        messages_.clear();
        SetSystemMessageHandler(
            [this](const QString&, const QString& text, MessageIcon) { messages_ << text; });
        ResetAppSettings();
    }
    // Releasing the cache here lets the next test rely on ImageCacheExists() starting false.
    void cleanup() {
        SetSystemMessageHandler(nullptr);
        ReleaseImageCache();
        ResetAppSettings();
    }

    // Only the low sixteen bits pick the bundle: 1033 + 65536 loads 1033. String 575 tells the two
    // bundles apart, CN against EN.
    void languageBundleByLowSixteenBits() {
        QVERIFY(LoadLanguageLibrary(2052));
        QCOMPARE(CurrentLanguageId(), uint16_t{2052});
        QCOMPARE(FindString(575), QStringLiteral("CN"));
        QVERIFY(LoadLanguageLibrary(1033 + 65536));
        QCOMPARE(CurrentLanguageId(), uint16_t{1033});
        QCOMPARE(FindString(575), QStringLiteral("EN"));
    }

    // 4242 has no bundle and 3082.rcc is not a resource file; both loads fail and the 2052 bundle
    // loaded before stays current.
    void missingOrBrokenBundleChangesNothing() {
        InDirectory dir;
        dir.Write(QStringLiteral("3082.rcc"), "not a resource file");
        QVERIFY(LoadLanguageLibrary(2052));
        QVERIFY(!LoadLanguageLibrary(4242));
        QVERIFY(!LoadLanguageLibrary(3082));
        QCOMPARE(CurrentLanguageId(), uint16_t{2052});
        QCOMPARE(FindString(575), QStringLiteral("CN"));
    }

    // The 2052 bundle is copied under the name 1033.rcc, so the CN text for id 1033 proves the
    // file in the current directory is used ahead of the bundle directory.
    void currentDirectoryComesFirst() {
        InDirectory dir;
        QVERIFY(QFile::copy(test::BundleDirectory() + "/2052.rcc", dir.Path() + "/1033.rcc"));
        QVERIFY(LoadLanguageLibrary(1033));
        QCOMPARE(FindString(575), QStringLiteral("CN"));
        UnloadResourceBundle();
        UnloadResourceBundle();  // harmless twice
        QVERIFY(!FindString(575).has_value());
    }

    // Runs in a child process because this case ends the process with exit code 1.
    void languageZeroIsFatal() {
        test::ChildResult child = test::RunChild(QStringLiteral("language-zero"));
        QCOMPARE(child.exitCode, 1);
        QCOMPARE(child.messages,
                 QStringLiteral("[|Fatal error: Cannot find the specified resources!|1]\n"));
    }

    // An empty config.ini is enough to reach the window, and the language then is 1033.
    void startupRunsUpToTheMainWindow() {
        InDirectory dir;
        dir.Write(QStringLiteral("config.ini"), "");
        ProbeApp app(dir.Path());
        QCOMPARE(app.Run(), 7);
        QCOMPARE(app.windowRuns, 1);
        QVERIFY(app.cacheDuringWindow);
        QCOMPARE(app.languageDuringWindow, uint16_t{1033});
        QCOMPARE(QString::fromStdString(TheAppSettings().startupDirectory.string()),
                 QDir::currentPath());
        // Clean-up released the cache and the bundle.
        QVERIFY(!ImageCacheExists());
        QVERIFY(!ResourceBundleLoaded());
        QVERIFY(messages_.isEmpty());
    }

    void missingSettingsFileEndsWithCodeOne() {
        InDirectory dir;
        ProbeApp app(dir.Path());
        QCOMPARE(app.Run(), 1);
        QCOMPARE(app.windowRuns, 0);
        QCOMPARE(messages_, QStringList{QStringLiteral("can't find the configuration file!")});
    }

    // Mode 0711 lets other users reach the file by its path without listing the directory; mode 0
    // on the file makes the open fail with the system's "Permission denied" text, which the
    // message must end with. QVERIFY2 prints the message if the check fails.
    void unreadableSettingsFileSaysWhy() {
        InDirectory dir;
        dir.Write(QStringLiteral("config.ini"), "[GLOBAL]\nlangId=1033\n");
        // Others may look into the directory but not read the file.
        QCOMPARE(::chmod(QFile::encodeName(dir.Path()).constData(), 0711), 0);
        QCOMPARE(::chmod(QFile::encodeName(dir.Path() + "/config.ini").constData(), 0), 0);
        ProbeApp app(dir.Path());
        {
            // Only Run executes inside this block under test::AsNobody; the checks below run after
            // the block has ended.
            test::AsNobody nobody;
            QCOMPARE(app.Run(), 1);
        }
        QCOMPARE(app.windowRuns, 0);
        QCOMPARE(messages_.size(), 1);
        QVERIFY2(messages_[0].startsWith(QStringLiteral("can't read the configuration file ")) &&
                     messages_[0].endsWith(QStringLiteral("config.ini: Permission denied")),
                 qPrintable(messages_[0]));
    }

    // No bundle exists for 4242, so start-up goes on with 1033 and still reaches the window.
    void missingBundleFallsBackToEnglish() {
        InDirectory dir;
        dir.Write(QStringLiteral("config.ini"), "[GLOBAL]\nlangId=4242\n");
        ProbeApp app(dir.Path());
        QCOMPARE(app.Run(), 7);
        QCOMPARE(app.languageDuringWindow, uint16_t{1033});
    }

    // The first guard takes the primary role in a temporary runtime directory; the second app gets
    // the same path, finds the first and ends with 0 without opening a window.
    void secondStartActivatesTheFirst() {
        QTemporaryDir runtime;
        SingleInstanceGuard first(QString::fromLatin1(kAmbrelInstanceName), runtime.path());
        QCOMPARE(first.Acquire(), SingleInstanceGuard::Role::Primary);
        QSignalSpy activations(&first, &SingleInstanceGuard::activationRequested);

        InDirectory dir;
        dir.Write(QStringLiteral("config.ini"), "");
        ProbeApp second(runtime.path());
        QCOMPARE(second.Run(), 0);
        QCOMPARE(second.windowRuns, 0);
        // wait() runs the event loop for up to five seconds so the first guard can receive the
        // second start's request.
        QVERIFY(activations.wait(5000));
        QCOMPARE(activations.count(), 1);
        QVERIFY(messages_.isEmpty());
    }
};

}  // namespace ambrel

// Returns a new object on the heap; the caller owns it.
QObject* MakeStartupTest() {
    return new ambrel::StartupTest;
}

#include "StartupTest.moc"
