// Draws the program's screens to PNG files, on the offscreen platform, for people to look at:
//   karvel-screenshots DIR [scene ...]
// It runs the real main window in a fresh working folder against the seeded demo back-office and
// signs in for real, so every picture is a state a user can reach.

#include "ScreenshotScenes.h"
#include "TestSupport.h"
#include "app/OrvInit.h"
#include "app/ShippedDefaults.h"
#include "app/frMain.h"
#include "printing/BluetoothPlatform.h"
#include "shell/BackgroundTask.h"
#include "shell/FontSetting.h"
#include "shell/ShellGlobals.h"
#include "shell/StyleBook.h"
#include "shell/uDM.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

int main(int argc, char** argv)
{
    // Has to come before QApplication, which picks its platform while it is constructed. A value
    // set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: karvel-screenshots DIR [scene ...]\n");
        return 2;
    }
    // Made absolute before the working folder changes below; a relative DIR would otherwise end up
    // in the temporary folder and vanish with it.
    const QString outDir = QDir(args[1]).absolutePath();
    const QStringList only = args.mid(2);
    if (!QDir().mkpath(outDir)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(outDir));
        return 1;
    }

    QTemporaryDir work;
    QDir::setCurrent(work.path());
    qputenv("XDG_CONFIG_HOME", work.filePath(QStringLiteral("xdg")).toLocal8Bit());

    TFontSetting::Install();
    StyleBook::Install();
    ShippedDefaults::Install();
    // The seeded demo restaurant on a loopback port of its own, as the demo runs it.
    BackofficeServer server;
    if (!server.Running()) {
        std::fprintf(stderr, "the back-office did not start:\n%s\n", qPrintable(server.Output()));
        return 1;
    }
    server.WriteServerConfig();
    // Shortens the wait before a cancel is offered; the "login-waiting" scene sleeps for this long
    // plus a margin.
    TBackgroundTask::CancelOfferMs = 600;

    TInitControls::MakeBluetoothPlatform = DemoBluetoothPlatform;
    TFMain form;
    TDM dataModule;
    Globals::DM = &dataModule;
    form.show();
    QApplication::setActiveWindow(&form);

    TScreenshotStage stage(&form, &server);
    int failures = 0;
    QList<TScreenshotScene> scenes;
    for (const TScreenshotScene& scene : ScreenshotScenes())
        if (only.isEmpty() || only.contains(scene.Name))
            scenes.append(scene);
    // Start-up scenes come first, then those on the sign-in screen, then the signed-in ones.
    // Start-up passes only once, and nothing here signs out again.
    const auto rank = [](const TScreenshotScene& scene) {
        return scene.DuringStartUp ? 0 : scene.SignedIn ? 2 : 1;
    };
    // A stable sort, because scenes of one rank rely on the order in which they were listed.
    std::stable_sort(scenes.begin(), scenes.end(),
                     [&](const auto& a, const auto& b) { return rank(a) < rank(b); });
    bool started = false;
    bool signedIn = false;
    for (const TScreenshotScene& scene : scenes) {
        if (!scene.DuringStartUp && !started) {
            started = true;
            if (!stage.WaitForStartUp()) {
                std::fprintf(stderr, "the program did not reach the login screen\n");
                return 1;
            }
            stage.Wait(100);
        }
        if (scene.SignedIn && !signedIn) {
            signedIn = true;
            stage.Reset();
            if (!stage.SignIn(QStringLiteral("manager"))) {
                std::fprintf(stderr, "the demo manager could not sign in\n");
                return 1;
            }
        }
        // Clears what the scene before left open, also after the sign-in above.
        stage.Reset();
        const QString file = QDir(outDir).filePath(scene.Name + QStringLiteral(".png"));
        stage.File = file;
        stage.Saved = false;
        scene.Prepare(stage);
        // A scene that has to tidy up takes its own picture and sets Saved; for the others the
        // window is drawn here, as Prepare left it.
        if (stage.Saved || form.grab().save(file)) {
            std::printf("%s\n", qPrintable(file));
        } else {
            std::fprintf(stderr, "could not write %s\n", qPrintable(file));
            // One failed file does not stop the others; it only turns the exit code into 1.
            ++failures;
        }
    }
    // The data module is a local of main, so the global pointer is cleared before it is destroyed.
    Globals::DM = nullptr;
    return failures == 0 ? 0 : 1;
}
