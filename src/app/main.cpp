#include "app/OrvInit.h"
#include "app/frMain.h"
#include "foundation/HelperFunction.h"
#include "printing/TestPrintCommand.h"
#include "shell/FontSetting.h"
#include "shell/ShellGlobals.h"
#include "shell/StyleBook.h"
#include "shell/uDM.h"

#include <QApplication>
#include <QMessageBox>
#include <QTextStream>

#include <cstring>

namespace
{

// An error that reaches the event loop is shown to the user instead of ending the program.
class TKarvelApplication : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& error) {
            HelperFunction::ShowMessage(QString::fromUtf8(error.what()));
        }
        return false;
    }
};

// The target after "--test-print", or nothing when the program is to start as usual.
const char* TestPrintTarget(int argc, char** argv)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--test-print") == 0)
            return argv[i + 1];
    return nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    const char* testPrint = TestPrintTarget(argc, argv);
    // A test print draws the receipt off screen: it runs on a till without a display too.
    if (testPrint && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TKarvelApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("karvel"));
    QApplication::setApplicationDisplayName(QStringLiteral("Karvel"));
    TFontSetting::Install();
    // Whichever way main ends, the fonts' read ends first (this goes before the application).
    struct TFontsRead {
        ~TFontsRead() { TFontSetting::WaitUntilRead(); }
    } fontsRead;
    // The rest of the look follows once the splash is on screen (TInitControls::InitFrame).
    StyleBook::InstallStartUp();
    // An installed copy started from a folder it cannot write falls back to the per-user folder;
    // only when that fails too is there nothing to do but say so.
    const QString problem = TInitControls::InitFiles();
    if (!problem.isEmpty()) {
        qCritical("%s", qUtf8Printable(problem));
        QMessageBox::critical(nullptr, QApplication::applicationDisplayName(), problem);
        return 1;
    }
    if (testPrint) {
        QTextStream out(stdout);
        QTextStream err(stderr);
        return TTestPrintCommand::Run(QString::fromLocal8Bit(testPrint), out, err);
    }

    TFMain mainForm;
    TDM dataModule;
    Globals::DM = &dataModule;
    mainForm.show();
    const int exitCode = app.exec();
    Globals::DM = nullptr;
    return exitCode;
}
