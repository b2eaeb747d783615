#pragma once

// The menu screens' test ground: the seeded back-office, reached through a recording stand-in that
// passes every request on, so that a test sees what a screen sent (and how often).

#include "SeededScreenTest.h"
#include "StubHttpServer.h"
#include "catalogue/CategoryChoice.h"
#include "catalogue/frCatalogue.h"
#include "shell/InputPanel.h"
#include "shell/OrvControlFormMessage.h"
#include "shell/frConfirmation.h"
#include "shell/frPlaceholder.h"

#include <QFrame>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

class CatalogueScreenTest : public SeededScreenTest
{
protected:
    void SetUp() override
    {
        SeededScreenTest::SetUp();
        if (HasFatalFailure())
            return;
        Wire = std::make_unique<StubHttpServer>();
        Wire->ForwardTo(Server->Port());
        Globals::ConfigApp->Server().Host = Wire->Host();
        Register<TFMenu>(QStringLiteral("DASHBOARD"));
        RegisterScreens();
        // Registration leaves the last screen current without showing it: start from another.
        Go(QStringLiteral("DASHBOARD"));
    }
    // The screens a test needs, registered before the first screen is shown.
    virtual void RegisterScreens() {}
    // Registers a menu screen that shares the test's category choice, as the program's do.
    template <class T> void RegisterSharing(const QString& alias)
    {
        RegisterScreen(alias, [this](QWidget* parent) -> TFrame* { return new T(parent, Categories); });
    }

    std::shared_ptr<TCategoryChoice> Categories = std::make_shared<TCategoryChoice>();
    void TearDown() override
    {
        SeededScreenTest::TearDown();
        Wire.reset();
    }

    // Shows the screen and waits for its load; no error is expected.
    template <class T> T* Open(const QString& alias)
    {
        Go(alias);
        EXPECT_TRUE(WaitForTasks());
        EXPECT_TRUE(Capture->Errors().isEmpty())
            << (Capture->Errors().isEmpty() ? std::string() : Capture->Errors().front().Text.toStdString());
        return Screen<T>(alias);
    }
    static QJsonObject Body(const RecordedRequest& request)
    {
        return QJsonDocument::fromJson(request.Body).object();
    }
    static QFrame* Row(TFCatalogue* screen, int index)
    {
        return qobject_cast<QFrame*>(screen->lbData->itemWidget(screen->lbData->item(index)));
    }
    static QString Cell(TFCatalogue* screen, int index, const char* label)
    {
        QFrame* row = Row(screen, index);
        QLabel* found = row ? row->findChild<QLabel*>(QString::fromLatin1(label)) : nullptr;
        return found ? found->text() : QStringLiteral("<none>");
    }
    // The row whose `label` reads `text`, or -1.
    static int RowWith(TFCatalogue* screen, const char* label, const QString& text)
    {
        for (int i = 0; i < screen->lbData->count(); ++i)
            if (Cell(screen, i, label) == text)
                return i;
        return -1;
    }
    static void ScrollToEnd(TFCatalogue* screen)
    {
        QScrollBar* bar = screen->lbData->verticalScrollBar();
        QTest::qWait(0); // lets the list lay out its rows first
        bar->setValue(bar->maximum());
    }
    TFConfirmation* Confirmation() const { return Host->findChild<TFConfirmation*>(); }
    // Presses a button of row `index` (btnTCEdit, btnTCDelete) and waits for what it starts.
    void Press(TFCatalogue* screen, int index, const char* button)
    {
        QFrame* row = Row(screen, index);
        ASSERT_NE(row, nullptr);
        auto* target = row->findChild<QPushButton*>(QString::fromLatin1(button));
        ASSERT_NE(target, nullptr) << button;
        target->click();
        ASSERT_TRUE(WaitForTasks());
    }
    void Process(TFCatalogue* screen)
    {
        QTest::mouseClick(screen->btnProcess, Qt::LeftButton);
        ASSERT_TRUE(WaitForTasks());
    }

    std::unique_ptr<StubHttpServer> Wire;
};
