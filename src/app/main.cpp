#include "app/ShippedDefaults.h"
#include "app/frMain.h"
#include "foundation/HelperFunction.h"
#include "shell/FontSetting.h"
#include "shell/ShellGlobals.h"
#include "shell/StyleBook.h"
#include "shell/uDM.h"

#include <QApplication>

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
    ShippedDefaults::Install();

    TFMain mainForm;
    TDM dataModule;
    Globals::DM = &dataModule;
    mainForm.show();
    const int exitCode = app.exec();
    Globals::DM = nullptr;
    return exitCode;
}
