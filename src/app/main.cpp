#include "app/OrvInit.h"
#include "app/frMain.h"
#include "foundation/HelperFunction.h"
#include "shell/FontSetting.h"
#include "shell/ShellGlobals.h"
#include "shell/StyleBook.h"
#include "shell/uDM.h"

#include <QApplication>
#include <QMessageBox>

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

} // namespace

int main(int argc, char** argv)
{
    TKarvelApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("karvel"));
    QApplication::setApplicationDisplayName(QStringLiteral("Karvel"));
    TFontSetting::Install();
    StyleBook::Install();
    // An installed copy started from a folder it cannot write falls back to the per-user folder;
    // only when that fails too is there nothing to do but say so.
    const QString problem = TInitControls::InitFiles();
    if (!problem.isEmpty()) {
        qCritical("%s", qUtf8Printable(problem));
        QMessageBox::critical(nullptr, QApplication::applicationDisplayName(), problem);
        return 1;
    }

    TFMain mainForm;
    TDM dataModule;
    Globals::DM = &dataModule;
    mainForm.show();
    const int exitCode = app.exec();
    Globals::DM = nullptr;
    return exitCode;
}
