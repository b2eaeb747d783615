// The category screen, and through it the list pattern every menu screen shares: the load and its
// batches, the search, add / edit / delete with what goes on the wire, refusals, a failed save.

#include "CatalogueScreenTest.h"
#include "catalogue/frCategory.h"
#include "catalogue/frProduct.h"
#include "foundation/RecordSet.h"
#include "server/ServerApi.h"
#include "shell/BackgroundTask.h"
#include "shell/InputPanel.h"
#include "shell/OverlayCard.h"

#include <QLineEdit>
#include <QPushButton>

namespace
{
// Drives the category screen by clicks and keys and checks three places: the widgets, the requests
// recorded by Wire, and the rows the server then returns. ServerCount and AddCategories go to
// ServerApi without the screen, which gives an independent count and rows the screen has not
// loaded yet. Requests pile up in Wire until ClearRequests, so the place of that call decides what
// later counts include. Anything that starts a request has to be followed by a wait for the tasks
// before its result is read.
class CategoryTest : public CatalogueScreenTest
{
protected:
    // The product screen is registered too because the first test watches its category records
    // while categories are saved.
    void RegisterScreens() override
    {
        RegisterSharing<TFCategory>(QStringLiteral("CATEGORY"));
        RegisterSharing<TFProduct>(QStringLiteral("PRODUCT"));
    }
    // Returns -1 if the request fails, so that a failure cannot pass for an empty list.
    static int ServerCount(const QString& keyword = {})
    {
        TRecordSet rows;
        return ServerApi::Configured().CategoryGetData(rows, keyword) ? rows.RecordCount() : -1;
    }
    // A second call starts again at "Extra 0", so names may repeat. An open screen does not show
    // these rows until it loads again.
    void AddCategories(int count)
    {
        for (int i = 0; i < count; ++i) {
            TRecordSet reply;
            ASSERT_TRUE(
                ServerApi::Configured().CategoryInsertData(reply, QStringLiteral("Extra %1").arg(i), "9"));
        }
    }
};
} // namespace

TEST_F(CategoryTest, AddEditAndDeleteReachTheServerAndEmptyTheProductCategories)
{
    // Opened first so that it holds loaded categories; without that, finding them gone after the
    // save would prove nothing.
    auto* product = Open<TFProduct>(QStringLiteral("PRODUCT"));
    ASSERT_FALSE(product->QCategory().IsEmpty());
    auto* screen = Open<TFCategory>(QStringLiteral("CATEGORY"));
    const int seeded = ServerCount();
    ASSERT_GT(seeded, 0);
    EXPECT_EQ(screen->lbData->count(), seeded);
    ExpectFingerSized(screen, 3);

    QTest::mouseClick(screen->btnAdd, Qt::LeftButton);
    ASSERT_TRUE(screen->loInput->isVisible());
    ExpectFingerSized(screen->loInput->Card(), 3);
    QTest::keyClicks(screen->edName, "Seafood");
    QTest::keyClicks(screen->edIndex, "7x"); // digits only
    EXPECT_EQ(screen->edIndex->text(), "7");
    // Not repeated later in this test: the edit is therefore the first recorded update and the
    // delete the second.
    Wire->ClearRequests();
    Process(screen);
    EXPECT_FALSE(screen->loInput->isVisible());
    EXPECT_TRUE(screen->edName->text().isEmpty()) << "emptied for the next one";
    const auto inserted = Wire->RequestsTo("Category/InsertData");
    ASSERT_EQ(inserted.size(), 1u);
    const QJsonObject sent = Body(inserted[0]);
    // Pins the number of fields sent, so an added or dropped field is noticed even though only
    // three are compared by name.
    EXPECT_EQ(sent.keys().size(), 4);
    EXPECT_EQ(sent["category_name"].toString(), "Seafood");
    EXPECT_EQ(sent["category_index"].toString(), "7");
    EXPECT_EQ(sent["active"].toString(), "1");
    EXPECT_EQ(screen->lbData->count(), seeded + 1);
    // Either an emptied or a closed record set will do, as long as the old categories are no
    // longer there to use.
    EXPECT_TRUE(product->QCategory().IsEmpty() || !product->QCategory().Active());

    // Found by name, since the place of the new row in the list is not assumed.
    const int row = RowWith(screen, "lblTempCategoryName", "Seafood");
    ASSERT_GE(row, 0);
    EXPECT_EQ(Cell(screen, row, "lblTempTotalItem"), "0 Item");
    EXPECT_EQ(Cell(screen, row, "lblTempIndex"), "7");
    EXPECT_TRUE(Cell(screen, row, "lblTempCreated").contains(QString::number(QDate::currentDate().year())));
    Press(screen, row, "btnTCEdit");
    EXPECT_EQ(screen->edName->text(), "Seafood");
    EXPECT_EQ(screen->edIndex->text(), "7");
    EXPECT_FALSE(screen->IsInsert());
    screen->edName->setText("Fish and Seafood");
    Process(screen);
    const auto updated = Wire->RequestsTo("Category/UpdateData");
    ASSERT_EQ(updated.size(), 1u);
    EXPECT_EQ(Body(updated[0])["category_name"].toString(), "Fish and Seafood");
    EXPECT_FALSE(Body(updated[0])["category_id"].toString().isEmpty()) << "the whole row goes back";
    EXPECT_EQ(ServerCount("Fish and Seafood"), 1);

    const int edited = RowWith(screen, "lblTempCategoryName", "Fish and Seafood");
    ASSERT_GE(edited, 0);
    Press(screen, edited, "btnTCDelete");
    ASSERT_NE(Confirmation(), nullptr);
    EXPECT_EQ(Confirmation()->lblCaption->text(), "Delete Category");
    // Pressing the delete button only opens the question; the request starts with this answer, so
    // a second wait is needed.
    Confirmation()->btnYesClick();
    ASSERT_TRUE(WaitForTasks());
    // Deleting has no endpoint of its own here: it is an update with active set to "0", and the
    // row then drops out of the list the server returns.
    const auto deleted = Wire->RequestsTo("Category/UpdateData");
    ASSERT_EQ(deleted.size(), 2u);
    EXPECT_EQ(Body(deleted[1])["active"].toString(), "0");
    EXPECT_EQ(ServerCount(), seeded);
    EXPECT_EQ(screen->lbData->count(), seeded);
}

TEST_F(CategoryTest, ABooleanActiveIsDeletedWithZeroOnTheWireToo)
{
    // From here every request gets the same canned reply, the update included. It must be set
    // before the screen opens, because opening loads the list. The reply gives active as a JSON
    // true and total_item as a string, and the delete must still send the string "0".
    Wire->SetMode(StubHttpServer::Mode::Answer);
    Wire->SetReply(200, R"({"status":200,"messages":"ok","data":[{"category_id":"C1","category_name":"Soup",
        "category_index":1,"total_item":"3","cdt":"2026-12-01 10:00:00","active":true}]})");
    auto* screen = Open<TFCategory>(QStringLiteral("CATEGORY"));
    ASSERT_EQ(screen->lbData->count(), 1);
    EXPECT_EQ(Cell(screen, 0, "lblTempTotalItem"), "3 Item");
    Press(screen, 0, "btnTCDelete");
    Confirmation()->btnYesClick();
    ASSERT_TRUE(WaitForTasks());
    const auto deleted = Wire->RequestsTo("Category/UpdateData");
    ASSERT_EQ(deleted.size(), 1u);
    EXPECT_EQ(Body(deleted[0])["active"].toString(), "0");
    EXPECT_EQ(Body(deleted[0])["category_name"].toString(), "Soup");
}

TEST_F(CategoryTest, RowsComeInBatchesAsTheListIsScrolled)
{
    const int seeded = ServerCount();
    // Brings the total to 17, one more than the first batch of 16. The first scroll fetches that
    // last row and the second finds nothing left. This needs no more than 17 seeded rows, as the
    // helper cannot remove any.
    AddCategories(17 - seeded);
    auto* screen = Open<TFCategory>(QStringLiteral("CATEGORY"));
    EXPECT_EQ(screen->QData().RecordCount(), 17);
    EXPECT_EQ(screen->lbData->count(), 16);
    ScrollToEnd(screen);
    EXPECT_EQ(screen->lbData->count(), 17);
    ScrollToEnd(screen);
    EXPECT_EQ(screen->lbData->count(), 17);

    AddCategories(20);
    // With the search box empty this reloads everything, now 37 rows. The list starts over at 16,
    // and one scroll makes it 22.
    QTest::mouseClick(screen->searchData, Qt::LeftButton);
    ASSERT_TRUE(WaitForTasks());
    EXPECT_EQ(screen->lbData->count(), 16);
    ScrollToEnd(screen);
    EXPECT_EQ(screen->lbData->count(), 22) << "six more at each scroll to the end";
}

TEST_F(CategoryTest, SearchGoesByTheButtonAndShowingAgainLoadsNothing)
{
    auto* screen = Open<TFCategory>(QStringLiteral("CATEGORY"));
    const int all = screen->lbData->count();
    Wire->ClearRequests();
    QTest::keyClicks(screen->edSearch, "dri");
    // Leaves time for a search triggered by a typing delay to show up on the wire.
    QTest::qWait(400);
    EXPECT_TRUE(Wire->RequestsTo("Category/GetData").empty()) << "typing alone does not search";
    QTest::mouseClick(screen->searchData, Qt::LeftButton);
    ASSERT_TRUE(WaitForTasks());
    const auto searched = Wire->RequestsTo("Category/GetData");
    ASSERT_EQ(searched.size(), 1u);
    EXPECT_EQ(Body(searched[0])["keyword"].toString(), "dri");
    EXPECT_EQ(Body(searched[0])["only_item_not_null"].toString(), "0");
    EXPECT_EQ(screen->lbData->count(), ServerCount("dri"));
    // Without this, a keyword that filtered nothing would pass the comparison above.
    EXPECT_LT(screen->lbData->count(), all);

    Go(QStringLiteral("DASHBOARD"));
    Wire->ClearRequests();
    Go(QStringLiteral("CATEGORY"));
    ASSERT_TRUE(WaitForTasks());
    // Looks at all requests, not just the category list, so coming back to a loaded screen must be
    // silent altogether.
    EXPECT_TRUE(Wire->Requests().empty());
}

TEST_F(CategoryTest, RefusedAndFailedSavesKeepWhatWasTyped)
{
    auto* screen = Open<TFCategory>(QStringLiteral("CATEGORY"));
    QTest::mouseClick(screen->btnAdd, Qt::LeftButton);
    QTest::keyClicks(screen->edName, "   ");
    Process(screen);
    EXPECT_EQ(Capture->Count(CapturedMessage::Toast, "Category Name Empty"), 1);
    // The refusal also moves the focus to the field at fault.
    EXPECT_TRUE(screen->edName->hasFocus() || QApplication::focusWidget() == screen->edName);
    screen->edName->setText("Grill");
    Process(screen);
    EXPECT_EQ(Capture->Count(CapturedMessage::Toast, "Category Index Empty"), 1);
    // Both refusals came from the checks on the screen, so nothing was sent.
    EXPECT_TRUE(Wire->RequestsTo("Category/InsertData").empty());

    screen->edIndex->setText("3");
    // The index is filled in first so that the checks pass and the save fails only on reaching the
    // server. The panel then stays open with both texts.
    Unreachable();
    Process(screen);
    ASSERT_EQ(Capture->Errors().size(), 1);
    EXPECT_FALSE(Capture->Errors().front().Text.isEmpty());
    EXPECT_TRUE(screen->loInput->isVisible());
    EXPECT_EQ(screen->edName->text(), "Grill");
    EXPECT_EQ(screen->edIndex->text(), "3");

    // Tapping beside the panel closes it without saving; the text stays for the next try.
    screen->reInputClick();
    EXPECT_FALSE(screen->loInput->isVisible());
    EXPECT_EQ(screen->edName->text(), "Grill");
}
