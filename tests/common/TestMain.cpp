// Test entry: Qt on the offscreen platform (set before the application object exists, since
// test discovery runs the binary too), a private home for the whole run, and one QApplication for
// all widget and thread tests.

#include "TestSupport.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Before anything reads a folder: what a test writes outside its own folders stays in this run.
    const ScopedPrivateHome home;
    if (!home.Ready())
        return 2;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("karvel-tests"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
