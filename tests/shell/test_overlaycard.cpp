// The overlay card: the veil fills the layer, the card is centred within its width limits and
// carries a shadow, a veil tap runs its action, nothing below the layer can be touched, and a layer
// on a host follows the host's size.

#include "shell/OverlayCard.h"

#include <QApplication>
#include <QFrame>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace
{

class OverlayCardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Window.resize(1000, 700);
        Below = new QPushButton(QStringLiteral("Below"), &Window);
        Below->setGeometry(20, 20, 200, 50);
        QObject::connect(Below, &QPushButton::clicked, [this] { ++BelowClicks; });
        Layer = new TOverlayCard(&Window, QStringLiteral("veil"));
        Card = new QFrame(Layer);
        Card->setObjectName(QStringLiteral("card"));
        Card->setMinimumSize(200, 150);
        auto* content = new QVBoxLayout(Card);
        CardButton = new QPushButton(QStringLiteral("On the card"), Card);
        content->addWidget(CardButton);
        Layer->SetCardWidth(320, 16);
        Layer->SetCard(Card);
        Layer->FillHost(&Window);
        Window.show();
    }

    void ClickWindowAt(QPoint pos)
    {
        QTest::mouseClick(Window.windowHandle(), Qt::LeftButton, {}, pos);
        QApplication::processEvents();
    }

    QWidget Window;
    QPushButton* Below = nullptr;
    int BelowClicks = 0;
    TOverlayCard* Layer = nullptr;
    QFrame* Card = nullptr;
    QPushButton* CardButton = nullptr;
};

TEST_F(OverlayCardTest, CardCentredWithinItsWidthLimitsWithAShadow)
{
    EXPECT_EQ(Layer->Veil()->objectName(), "veil");
    EXPECT_EQ(Layer->geometry(), Window.rect());
    EXPECT_EQ(Layer->Veil()->geometry(), Layer->rect());
    EXPECT_EQ(Card->width(), 320);
    EXPECT_EQ(Card->geometry().center(), Layer->rect().center());
    EXPECT_GE(Card->height(), 150);
    EXPECT_NE(Card->graphicsEffect(), nullptr);

    // The layer follows its host; on a narrow one the card keeps its margins, not below its minimum.
    Window.resize(300, 500);
    EXPECT_EQ(Layer->geometry(), Window.rect());
    EXPECT_EQ(Card->width(), 300 - 32);
    Window.resize(180, 500);
    EXPECT_EQ(Card->width(), 200);
}

TEST_F(OverlayCardTest, AVeilTapRunsItsActionAndNothingBelowIsTouched)
{
    int veilTaps = 0, cardClicks = 0;
    Layer->OnVeilTap([&] { ++veilTaps; });
    QObject::connect(CardButton, &QPushButton::clicked, [&] { ++cardClicks; });

    ClickWindowAt(QPoint(60, 40)); // over the button below, on the veil
    EXPECT_EQ(veilTaps, 1);
    EXPECT_EQ(BelowClicks, 0);

    ClickWindowAt(Card->mapTo(&Window, CardButton->geometry().center()));
    EXPECT_EQ(cardClicks, 1);
    ClickWindowAt(Card->mapTo(&Window, QPoint(2, 2))); // the card's edge, beside its button
    EXPECT_EQ(veilTaps, 1);

    Layer->hide();
    ClickWindowAt(QPoint(60, 40));
    EXPECT_EQ(BelowClicks, 1);
}

} // namespace
