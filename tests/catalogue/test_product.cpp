// The product screen against the seeded back-office: a product with its picture (prepared,
// uploaded, fetched again by a device that lacks it), batches with their pictures, the
// out-of-stock switch and its failure, the search timer, and what is refused before sending.

#include "CatalogueScreenTest.h"
#include "catalogue/ProductPicture.h"
#include "catalogue/frProduct.h"
#include "foundation/HelperFormat.h"
#include "foundation/OrvGlobalFunc.h"
#include "foundation/RecordSet.h"
#include "server/ServerApi.h"
#include "shell/InputPanel.h"
#include "shell/OverlayCard.h"
#include "shell/ToggleSwitch.h"

#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>

namespace
{
// Each test starts with the product screen open and its first batch of rows loaded; the tests read
// rows and records straight away without searching first.
class ProductTest : public CatalogueScreenTest
{
protected:
    void RegisterScreens() override { Register<TFProduct>(QStringLiteral("PRODUCT")); }
    void SetUp() override
    {
        CatalogueScreenTest::SetUp();
        // An ASSERT that fails in the base SetUp only returns from that function. Without this
        // check the screen would be opened on a fixture that is half set up.
        if (HasFatalFailure())
            return;
        Products = Open<TFProduct>(QStringLiteral("PRODUCT"));
    }
    void TearDown() override
    {
        // The limit is a static shared by the whole test process. A test that lowers it and then
        // stops at a failed ASSERT would otherwise pass the small limit on to the tests after it.
        ProductPicture::MaxUploadBytes = 10 * 1024 * 1024;
        CatalogueScreenTest::TearDown();
    }
    // The stored product of that name as the management list gives it.
    static QVariantMap Stored(const QString& name)
    {
        TRecordSet rows;
        // The list is asked for by name, but other products can come back too, so only rows whose
        // name is exactly equal are read below.
        ServerApi::Configured().ItemGetData(rows, name);
        // Stays empty when no row has the name, which is how a test shows that nothing was stored.
        // If two products share the name, the later row overwrites the earlier one.
        QVariantMap found;
        for (rows.First(); !rows.Eof(); rows.Next())
            if (rows.FieldByName("item_name").AsString() == name)
                for (const QString& field :
                     {"image_name", "available", "price", "category_id", "description"})
                    found[field] = rows.FieldByName(field).AsString();
        return found;
    }
    // The file is named by width alone, so a second picture of the same width in one test replaces
    // the first.
    QString Picture(int width, int height)
    {
        const QString path = WorkDir->File(QStringLiteral("photo-%1.png").arg(width));
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(QColor(200, 120, 40));
        EXPECT_TRUE(image.save(path));
        return path;
    }
    // Fills every field a save insists on and leaves the picture alone. Categories must be loaded
    // already: entry 0 is the "Choose Category" prompt, so index 1 is the first real one.
    void FillProduct(const QString& name)
    {
        Products->edName->setText(name);
        Products->memDescription->setPlainText(QStringLiteral("Avocado, jackfruit\nand coconut"));
        Products->edPrice->setText(QStringLiteral("22000"));
        Products->cbCategory->setCurrentIndex(1);
    }
    // Gives null when the row has no such switch, so callers check before using it.
    TToggleSwitch* Switch(int row) const
    {
        return Row(Products, row)->findChild<TToggleSwitch*>(QStringLiteral("swTemp"));
    }

    TFProduct* Products = nullptr;
};
} // namespace

TEST_F(ProductTest, AProductWithItsPictureIsUploadedAndFetchedByADeviceWithoutIt)
{
    QTest::mouseClick(Products->btnAdd, Qt::LeftButton);
    // Opening the panel may first load the categories in the background, so its visibility is
    // checked only once the tasks are done.
    ASSERT_TRUE(WaitForTasks());
    ASSERT_TRUE(Products->loInput->isVisible());
    ASSERT_GT(Products->cbCategory->count(), 1);
    EXPECT_EQ(Products->cbCategory->itemText(0), "Choose Category");
    ExpectFingerSized(Products->loInput->Card(), 4);

    // 1600 is the longer side and has to exceed MaxSide, or the size check on the uploaded file
    // would prove nothing about scaling.
    ASSERT_TRUE(Products->SetProductImage(Picture(1600, 1200)));
    // The name is given when the picture is chosen, before any save. The same name is then
    // followed through the upload path, the request body, the server's folder and the stored
    // product.
    const QString name = Products->TransImageName();
    EXPECT_TRUE(ProductPicture::IsOwnName(name)) << name.toStdString();
    EXPECT_FALSE(Products->reImage->pixmap().isNull());
    FillProduct(QStringLiteral("Klepon Pandan"));
    Wire->ClearRequests();
    Process(Products);
    // The streamed text is evaluated only when the assertion fails, so front() is not called on an
    // empty list.
    ASSERT_TRUE(Capture->Errors().isEmpty()) << Capture->Errors().front().Text.toStdString();
    EXPECT_FALSE(Products->loInput->isVisible());

    ASSERT_EQ(Wire->RequestsTo(("Upload/itemproducts/" + name).toUtf8()).size(), 1u);
    const auto inserted = Wire->RequestsTo("Item/InsertData");
    ASSERT_EQ(inserted.size(), 1u);
    const QJsonObject sent = Body(inserted[0]);
    EXPECT_EQ(sent["image_name"].toString(), name);
    EXPECT_EQ(sent["small_description"].toString(), "");
    EXPECT_EQ(sent["price"].toString(), "22000");
    EXPECT_EQ(sent["description"].toString(), "Avocado, jackfruit\nand coconut");
    // Reads the file from the server's own folder, so it checks the bytes that arrived and not the
    // copy kept on this device.
    const QImage onServer(Server->AssetsPath() + "/itemproducts/" + name);
    EXPECT_EQ(std::max(onServer.width(), onServer.height()), ProductPicture::MaxSide) << "scaled down first";
    EXPECT_EQ(Stored("Klepon Pandan").value("image_name").toString(), name);

    // A device that never had the picture fetches it with the rows that show it.
    ASSERT_TRUE(QFile::remove(GlobalFunction::LoadFile(name)));
    Wire->ClearRequests();
    Products->searchDataClick();
    ASSERT_TRUE(WaitForTasks());
    EXPECT_TRUE(QFile::exists(GlobalFunction::LoadFile(name)));
    EXPECT_EQ(Wire->RequestsTo(("assets/itemproducts/" + name).toUtf8()).size(), 1u);
    // A negative row means the product was not found, so it must be ruled out before the row is
    // used.
    const int row = RowWith(Products, "lblTempItemName", "Klepon Pandan");
    ASSERT_GE(row, 0);
    EXPECT_FALSE(Row(Products, row)->findChild<QLabel*>("reTempImage")->pixmap().isNull());
    EXPECT_EQ(Cell(Products, row, "lblTempPrice"), HelperFormat::Currency(22000.0, false));

    // Saved again without another picture: the same picture goes up again under its name.
    Press(Products, row, "btnTCEdit");
    EXPECT_EQ(Products->TransImageName(), name);
    EXPECT_EQ(Products->edPrice->text(), "22000");
    // Index 1 is the category FillProduct chose, so the panel has found the stored category again
    // in its list.
    EXPECT_EQ(Products->cbCategory->currentIndex(), 1);
    Products->edPrice->setText("23500.5");
    Wire->ClearRequests();
    Process(Products);
    EXPECT_EQ(Wire->RequestsTo(("Upload/itemproducts/" + name).toUtf8()).size(), 1u);
    const auto updated = Wire->RequestsTo("Item/UpdateData");
    ASSERT_EQ(updated.size(), 1u);
    EXPECT_EQ(Body(updated[0])["image_name"].toString(), name);
    // Compared as a number, since the back-office may write the price with other digits than were
    // sent.
    EXPECT_DOUBLE_EQ(Stored("Klepon Pandan").value("price").toDouble(), 23500.5);
}

TEST_F(ProductTest, BatchesFetchOnlyTheirOwnMissingPictures)
{
    // More than 22 products are needed so that the second batch is cut off by its size and not by
    // the end of the data: 16 rows first, then 6 more make 22.
    ASSERT_GT(Products->QData().RecordCount(), 22);
    EXPECT_EQ(Products->lbData->count(), 16);
    // Matches on part of the path, because each picture has its own file name at the end.
    const auto pictureRequests = [this] {
        int count = 0;
        for (const RecordedRequest& request : Wire->Requests())
            count += request.Path.contains("assets/itemproducts/") ? 1 : 0;
        return count;
    };
    // Rows may share a picture, and a shared one must be fetched once. If 16 rows named 10
    // different pictures, 10 requests would be expected, hence a set and not a count of rows.
    QSet<QString> names;
    for (int i = 0; i < 16; ++i)
        names.insert(Row(Products, i)->findChild<QLabel*>("reTempImage")->property("hint").toString());
    EXPECT_EQ(pictureRequests(), names.size());
    for (int i = 0; i < 16; ++i)
        EXPECT_FALSE(Row(Products, i)->findChild<QLabel*>("reTempImage")->pixmap().isNull()) << i;

    Wire->ClearRequests();
    ScrollToEnd(Products);
    ASSERT_TRUE(WaitForTasks());
    EXPECT_EQ(Products->lbData->count(), 22);
    // Six new rows need at most six pictures, and fewer when they share one or name one fetched
    // with the first batch. The next check, above zero, keeps this from passing when nothing is
    // fetched at all.
    EXPECT_LE(pictureRequests(), 6);
    EXPECT_GT(pictureRequests(), 0);

    // Loaded again, the pictures are on this device already.
    Wire->ClearRequests();
    Products->searchDataClick();
    ASSERT_TRUE(WaitForTasks());
    EXPECT_EQ(pictureRequests(), 0);
}

TEST_F(ProductTest, TheOutOfStockSwitchSavesAndTurnsBackWhenTheSaveFails)
{
    const int row = 0;
    // Taken from the row before the switch is touched; it is the key for looking up the stored
    // product afterwards.
    const QString name = Cell(Products, row, "lblTempItemName");
    // The switch means out of stock, the reverse of the stored field: available "1" shows as
    // unchecked, and checking it must send "0".
    ASSERT_EQ(Stored(name).value("available").toString(), "1");
    TToggleSwitch* toggle = Switch(row);
    ASSERT_NE(toggle, nullptr);
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_GE(toggle->width(), 44);
    EXPECT_GE(toggle->height(), 44);
    Wire->ClearRequests();
    QTest::mouseClick(toggle, Qt::LeftButton);
    ASSERT_TRUE(WaitForTasks());
    auto sent = Wire->RequestsTo("Item/UpdateData");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Body(sent[0])["available"].toString(), "0");
    EXPECT_EQ(Body(sent[0])["item_name"].toString(), name);
    EXPECT_EQ(Stored(name).value("available").toString(), "0");

    // The HTTP status is 200 and the refusal stands only in the body's status 409, so the screen
    // must judge the save by the body.
    Wire->SetMode(StubHttpServer::Mode::Answer);
    Wire->SetReply(200, R"({"status":409,"messages":"The product is being changed elsewhere","data":[]})");
    QTest::mouseClick(toggle, Qt::LeftButton);
    ASSERT_TRUE(WaitForTasks());
    ASSERT_EQ(Capture->Errors().size(), 1);
    EXPECT_EQ(Capture->Errors().front().Text, "The product is being changed elsewhere");
    // The second click switched it off; the refused save has to bring back the checked state that
    // the server still holds.
    EXPECT_TRUE(toggle->isChecked()) << "turned back on";
    // The log was not cleared between the clicks: one request for the save that worked and one for
    // the refused save. A third would mean that setting the switch back in code had started
    // another save.
    EXPECT_EQ(Wire->RequestsTo("Item/UpdateData").size(), 2u) << "turning back sends nothing";
}

TEST_F(ProductTest, TheSearchWaitsForTheLastKey)
{
    Wire->ClearRequests();
    QTest::keyClicks(Products->edSearch, "nas");
    EXPECT_TRUE(Wire->RequestsTo("Item/GetData").empty());
    // Has to outlast the screen's search delay. Typing "nas" must then give one request with the
    // whole word, not one each for "n", "na" and "nas".
    QTest::qWait(450);
    ASSERT_TRUE(WaitForTasks());
    const auto searched = Wire->RequestsTo("Item/GetData");
    ASSERT_EQ(searched.size(), 1u);
    EXPECT_EQ(Body(searched[0])["keyword"].toString(), "nas");
    EXPECT_FALSE(Body(searched[0]).contains("only_item_not_null"));
    // Without a row the loop below would check nothing and still pass.
    ASSERT_GT(Products->lbData->count(), 0);
    for (int i = 0; i < Products->lbData->count(); ++i)
        EXPECT_TRUE(Cell(Products, i, "lblTempItemName").contains("nas", Qt::CaseInsensitive) ||
                    Cell(Products, i, "lblTempDescription").contains("nas", Qt::CaseInsensitive));
}

TEST_F(ProductTest, RefusalsAndAFailedUploadSendNoProduct)
{
    // Emptied by a change on the category screen: the choice is loaded before the panel opens.
    Products->ForgetCategories();
    Wire->ClearRequests();
    QTest::mouseClick(Products->btnAdd, Qt::LeftButton);
    ASSERT_TRUE(WaitForTasks());
    // One request with an empty keyword asks for the full list, since the choice must offer all
    // categories.
    const auto categories = Wire->RequestsTo("Category/GetData");
    ASSERT_EQ(categories.size(), 1u);
    EXPECT_EQ(Body(categories[0])["keyword"].toString(), "");
    ASSERT_TRUE(Products->loInput->isVisible());

    // The capture keeps its messages for the whole test, so a count of 1 also means that the
    // message did not appear at an earlier step. The steps below fill one field at a time, which
    // fixes the order of the checks: name, price present, price numeric, description, category.
    const auto refused = [this](const char* message) {
        Process(Products);
        EXPECT_EQ(Capture->Count(CapturedMessage::Toast, message), 1) << message;
    };
    refused("Name Empty");
    Products->edName->setText("Klepon Pandan");
    refused("Price Empty");
    // Typed key by key because the field filters its input: the "x" is dropped, while "1.2.3" gets
    // through and has to be caught as no number when saving.
    QTest::keyClicks(Products->edPrice, "1.2.3x");
    EXPECT_EQ(Products->edPrice->text(), "1.2.3");
    refused("Price must be a number such as 25000 or 12.5");
    Products->edPrice->setText("15000");
    refused("Description Empty");
    Products->memDescription->setPlainText("Cold");
    refused("Please choose category");

    // The name ends in .png but the content is plain text, so the refusal must come from reading
    // the file and not from its extension.
    const QString text = WorkDir->File("notes.png");
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();
    EXPECT_FALSE(Products->SetProductImage(text));
    EXPECT_EQ(Capture->Count(CapturedMessage::Toast, "The chosen file is not a picture (JPEG, PNG or BMP)."),
              1);
    // A refused file must leave no name behind, or a later save would point to a picture that does
    // not exist.
    EXPECT_TRUE(Products->TransImageName().isEmpty());

    ASSERT_TRUE(Products->SetProductImage(Picture(300, 300)));
    Products->cbCategory->setCurrentIndex(1);
    // Lowered only after the picture was accepted, so the refusal has to come from the check made
    // at saving.
    ProductPicture::MaxUploadBytes = 64;
    Process(Products);
    EXPECT_EQ(Capture->Count(CapturedMessage::Toast,
                             "The picture is larger than the back-office accepts (64 bytes)."),
              1);
    // Restored so that the next save gets past the size check and reaches the server.
    ProductPicture::MaxUploadBytes = 10 * 1024 * 1024;
    EXPECT_TRUE(Wire->RequestsTo(("Upload/itemproducts/" + Products->TransImageName()).toUtf8()).empty());

    Wire->SetMode(StubHttpServer::Mode::Answer);
    Wire->SetReply(500, "busy", "text/plain");
    Process(Products);
    ASSERT_EQ(Capture->Errors().size(), 1);
    EXPECT_EQ(Capture->Errors().front().Text, "Upload file fail!");
    // The log has run since the panel was opened, so exactly one upload shows that the refused
    // attempts before it sent none.
    EXPECT_EQ(Wire->RequestsTo(("Upload/itemproducts/" + Products->TransImageName()).toUtf8()).size(), 1u);
    // The upload goes first and its failure stops the save, so no product is stored that names a
    // picture the server lacks.
    EXPECT_TRUE(Wire->RequestsTo("Item/InsertData").empty());
    EXPECT_TRUE(Products->loInput->isVisible());
    EXPECT_EQ(Products->edName->text(), "Klepon Pandan");
    // Needed before Stored asks the server: with the canned 500 still in place the result would be
    // empty whatever had been saved.
    Wire->ForwardTo(Server->Port());
    EXPECT_TRUE(Stored("Klepon Pandan").isEmpty());
}

TEST_F(ProductTest, AProductWhoseCategoryIsNotInTheChoiceShowsItMissingAndSavesNothingUntilOneIsChosen)
{
    // Another product first, so that a category is chosen when the next one opens.
    Press(Products, 0, "btnTCEdit");
    ASSERT_TRUE(Products->loInput->isVisible());
    ASSERT_GT(Products->cbCategory->currentIndex(), 0);
    EXPECT_TRUE(Products->lblCategoryMissing->isHidden());
    Products->reInputClick();

    // A category made on another till after this one loaded its choice, and a product in it.
    const ServerApi api = ServerApi::Configured();
    TRecordSet reply, categories;
    ASSERT_TRUE(api.CategoryInsertData(reply, "Jajanan Pasar", "9"));
    // The new category is looked up by name to learn its id, which the product below is stored
    // with.
    ASSERT_TRUE(api.CategoryGetData(categories, "Jajanan Pasar"));
    categories.First();
    const QString newCategory = categories.FieldByName("category_id").AsString();
    ASSERT_FALSE(newCategory.isEmpty());
    ASSERT_TRUE(api.ItemInsertData(reply, "Kue Lapis", "Layered rice cake", "8000", newCategory, ""));
    Products->edSearch->setText("Kue Lapis");
    // Searches at once instead of waiting for the delay after the text change.
    Products->searchDataClick();
    ASSERT_TRUE(WaitForTasks());
    const int row = RowWith(Products, "lblTempItemName", "Kue Lapis");
    ASSERT_GE(row, 0);

    Press(Products, row, "btnTCEdit");
    // Back on the prompt. Had the choice of the product opened before stayed selected, saving
    // would move this one into the wrong category unnoticed.
    EXPECT_EQ(Products->cbCategory->currentIndex(), 0);
    ASSERT_TRUE(Products->lblCategoryMissing->isVisible());
    EXPECT_TRUE(Products->lblCategoryMissing->text().contains("Jajanan Pasar"))
        << Products->lblCategoryMissing->text().toStdString();
    // A valid change, to show that even this is held back while no category is chosen.
    Products->edPrice->setText("8500");
    Wire->ClearRequests();
    Process(Products);
    EXPECT_EQ(Capture->Count(CapturedMessage::Toast, "Please choose category"), 1);
    EXPECT_TRUE(Wire->RequestsTo("Item/UpdateData").empty());
    EXPECT_EQ(Stored("Kue Lapis").value("category_id").toString(), newCategory);
    EXPECT_TRUE(Products->loInput->isVisible()) << "kept open for the choice";

    // Chosen: the notice goes and the product is saved in the chosen category.
    Products->cbCategory->setCurrentIndex(1);
    // Each entry carries its category id as item data; that id, not the visible name, is what the
    // product is stored with.
    const QString chosen = Products->cbCategory->currentData().toString();
    EXPECT_TRUE(Products->lblCategoryMissing->isHidden());
    Process(Products);
    ASSERT_TRUE(Capture->Errors().isEmpty()) << Capture->Errors().front().Text.toStdString();
    EXPECT_EQ(Stored("Kue Lapis").value("category_id").toString(), chosen);
    EXPECT_DOUBLE_EQ(Stored("Kue Lapis").value("price").toDouble(), 8500);
}
