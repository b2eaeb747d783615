// The modifier class screen: a class added, edited and deleted with what goes on the wire, and the
// min / max refusals that send nothing.

#include "CatalogueScreenTest.h"
#include "catalogue/frModClass.h"
#include "catalogue/frProduct.h"
#include "foundation/RecordSet.h"

#include <QLineEdit>
#include <QPushButton>

namespace
{
// Takes a modifier class through adding, editing and deleting, and checks that bad limits are
// stopped before anything is sent. SetUp opens the product screen and then the class screen, so
// each test starts with the class screen current and the product categories loaded. Type fills the
// three fields and Process presses the button and waits; the outcome is read from the list, the
// recorded requests and the captured toasts.
class ModClassTest : public CatalogueScreenTest
{
protected:
    void RegisterScreens() override
    {
        RegisterSharing<TFModClass>(QStringLiteral("MODIFIERCLASS"));
        RegisterSharing<TFProduct>(QStringLiteral("PRODUCT"));
    }
    // A failed ASSERT in the base SetUp only returns from that function, so it has to be asked
    // about here before Open uses what should have been set up.
    void SetUp() override
    {
        CatalogueScreenTest::SetUp();
        if (HasFatalFailure())
            return;
        Product = Open<TFProduct>(QStringLiteral("PRODUCT"));
        Classes = Open<TFModClass>(QStringLiteral("MODIFIERCLASS"));
    }
    // setText bypasses any input validator, so filtering of typed characters is tested with key
    // clicks instead.
    void Type(const QString& name, const QString& min, const QString& max)
    {
        Classes->edName->setText(name);
        Classes->edMin->setText(min);
        Classes->edMax->setText(max);
    }

    TFProduct* Product = nullptr;
    TFModClass* Classes = nullptr;
};
} // namespace

TEST_F(ModClassTest, AClassIsAddedEditedAndDeleted)
{
    const int seeded = Classes->lbData->count();
    ASSERT_GT(seeded, 0);
    QTest::mouseClick(Classes->btnAdd, Qt::LeftButton);
    // As numbers, 04 and 4 are equal and pass the order check; the request still carries the text
    // "04".
    Type("Toppings", "04", "4");
    Wire->ClearRequests();
    Process(Classes);
    const auto inserted = Wire->RequestsTo("Modifier/InsertData");
    ASSERT_EQ(inserted.size(), 1u);
    EXPECT_EQ(Body(inserted[0])["min"].toString(), "04") << "sent as typed";
    EXPECT_EQ(Body(inserted[0])["description"].toString(), "Toppings");
    EXPECT_EQ(Classes->lbData->count(), seeded + 1);
    EXPECT_TRUE(Product->QCategory().IsEmpty() || !Product->QCategory().Active());

    const int row = RowWith(Classes, "lblTempName", "Toppings");
    ASSERT_GE(row, 0);
    EXPECT_EQ(Cell(Classes, row, "lblTempMax"), "4");
    Press(Classes, row, "btnTCEdit");
    EXPECT_EQ(Classes->edMax->text(), "4");
    Classes->edMin->setText("2");
    Process(Classes);
    const auto updated = Wire->RequestsTo("Modifier/UpdateData");
    ASSERT_EQ(updated.size(), 1u);
    EXPECT_EQ(Body(updated[0])["min"].toString(), "2");
    EXPECT_FALSE(Body(updated[0])["modifier_class_id"].toString().isEmpty());

    // Looked up again because the list may have been rebuilt after the edit, which would make the
    // earlier index stale.
    Press(Classes, RowWith(Classes, "lblTempName", "Toppings"), "btnTCDelete");
    Confirmation()->btnYesClick();
    ASSERT_TRUE(WaitForTasks());
    const auto deleted = Wire->RequestsTo("Modifier/UpdateData");
    // The edit above is the first of the two updates, so the delete is at index 1.
    ASSERT_EQ(deleted.size(), 2u);
    EXPECT_EQ(Body(deleted[1])["active"].toString(), "0");
    EXPECT_EQ(Classes->lbData->count(), seeded);
}

TEST_F(ModClassTest, MinAndMaxOutOfOrderOrAboveFourSendNothing)
{
    QTest::mouseClick(Classes->btnAdd, Qt::LeftButton);
    QTest::keyClicks(Classes->edMin, "-3a");
    EXPECT_EQ(Classes->edMin->text(), "3") << "digits only";
    Wire->ClearRequests();
    // Each pair breaks one rule: 3 and 2 are out of order, 5 and 6 are in order but min is above
    // 4, and 1 and 5 have only max above 4. The messages differ, so a count of 1 holds for each
    // although toasts are not cleared between rounds.
    for (const auto& [min, max, message] : {std::tuple{"3", "2", "Invalid input min modifier"},
                                            std::tuple{"5", "6", "Maximum min modifier is 4"},
                                            std::tuple{"1", "5", "Maximum Max modifier is 4"}}) {
        Type("Sauce", min, max);
        Process(Classes);
        EXPECT_EQ(Capture->Count(CapturedMessage::Toast, message), 1) << message;
        EXPECT_TRUE(Classes->loInput->isVisible());
    }
    // Checked once after the loop, so it covers all three attempts.
    EXPECT_TRUE(Wire->Requests().empty());
}
