// The system-print module: found where the build made it; a module that is missing, or a library
// that is not this build's module, loads nothing and says why and where.

#include "ModuleSupport.h"
#include "TestSupport.h"

#include "printing/SystemPrintModule.h"

#include <QFile>
#include <QImage>
#include <QPrinter>
#include <QTemporaryDir>

TEST(SystemPrintModule, ALoadThatFailsSaysWhyAndWhere)
{
    QTemporaryDir root;
    for (const TFailedModuleLoad& c : FailedModuleLoads(root, TSystemPrintModule::Kind())) {
        SCOPED_TRACE(c.Name);
        const TSystemPrintModule module = TSystemPrintModule::Load(c.Files);
        EXPECT_EQ(module.Library(), nullptr);
        EXPECT_EQ(module.Error(), c.Error);
        EXPECT_EQ(module.UnavailableMessage(), QStringLiteral("System printers cannot be used: ") + c.Error);
    }
}

// The module this build made prints a page into a PDF file, and says when a printer cannot start.
TEST(SystemPrintModule, TheBuiltModulePrintsAPage)
{
    const QString built = QStringLiteral(KARVEL_SYSTEMPRINT_MODULE_PATH);
    const TSystemPrintModule module = TSystemPrintModule::Load({built});
    ASSERT_NE(module.Library(), nullptr) << module.Error().toStdString();
    EXPECT_EQ(module.File(), built);
    const KarvelSystemPrint::TLibrary& library = *module.Library();

    QTemporaryDir dir;
    QPrinter* printer = library.CreatePrinter();
    ASSERT_NE(printer, nullptr);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(dir.filePath(QStringLiteral("page.pdf")));
    EXPECT_TRUE(library.Ready(*printer));
    QImage picture(384, 200, QImage::Format_Grayscale8);
    picture.fill(Qt::black);
    EXPECT_EQ(library.PrintPage(*printer, picture, {}, {}, 58), KarvelSystemPrint::TOutcome::Printed);
    QFile pdf(dir.filePath(QStringLiteral("page.pdf")));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.readAll().startsWith("%PDF"));

    // A file it cannot write: the page does not start.
    printer->setOutputFileName(dir.filePath(QStringLiteral("no/such/folder/page.pdf")));
    EXPECT_EQ(library.PrintPage(*printer, {}, QStringLiteral("text"), {}, 58),
              KarvelSystemPrint::TOutcome::NotStarted);
    library.DestroyPrinter(printer);
}
