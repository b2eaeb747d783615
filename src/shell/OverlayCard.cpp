/*
 * Stacks a veil and a card in one widget and keeps them fitted to a host. A resize of the host
 * reaches eventFilter, which resizes the layer; the layer's resizeEvent then runs LayOut, which
 * stretches the veil and asks CardGeometry for the card's place. LayOut tests FCard first, because
 * CardGeometry uses it unchecked.
 */
#include "shell/OverlayCard.h"

#include "shell/TapFilter.h"

#include <QEvent>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QMouseEvent>

#include <algorithm>

TOverlayCard::TOverlayCard(QWidget* parent, const QString& veilName) : QWidget(parent)
{
    FVeil = new QFrame(this);
    FVeil->setObjectName(veilName);
    FVeil->setFrameShape(QFrame::NoFrame);
}

void TOverlayCard::SetCard(QWidget* card)
{
    FCard = card;
    // An effect the card already has is kept; setting another would delete it.
    if (!card->graphicsEffect())
        GiveCardShadow(card);
    card->raise();
    LayOut();
}

void TOverlayCard::SetCardWidth(int maxWidth, int margin)
{
    FMaxCardWidth = maxWidth;
    FMargin = margin;
    LayOut();
}

void TOverlayCard::OnVeilTap(std::function<void()> action)
{
    TapFilter::OnTap(FVeil, std::move(action));
}

void TOverlayCard::FillHost(QWidget* host)
{
    // Leaving the old host's filter in place would keep its events coming here.
    if (FHost != host) {
        if (FHost)
            FHost->removeEventFilter(this);
        FHost = host;
        if (FHost)
            FHost->installEventFilter(this);
    }
    if (!host)
        return;
    // Qt hides a widget when its parent changes, so the layer must be shown again afterwards.
    if (parentWidget() != host)
        setParent(host);
    setGeometry(host->rect());
}

void TOverlayCard::GiveCardShadow(QWidget* card)
{
    auto* shadow = new QGraphicsDropShadowEffect(card);
    shadow->setBlurRadius(48);
    shadow->setOffset(0, 14);
    shadow->setColor(QColor(31, 42, 68, 38));
    card->setGraphicsEffect(shadow);
}

QRect TOverlayCard::CardGeometry()
{
    // With 480 and 16, a layer 400 wide gives 368 and one 800 wide gives 480. The card's minimum
    // width wins over both limits.
    const int available = std::min(FMaxCardWidth, width() - 2 * FMargin);
    const int cardWidth =
        std::clamp(available, FCard->minimumWidth(), std::max(FCard->minimumWidth(), FCard->maximumWidth()));
    // Style sheet fonts and padding count in the size hint only once the card is polished.
    FCard->ensurePolished();
    int cardHeight =
        FCard->hasHeightForWidth() ? FCard->heightForWidth(cardWidth) : FCard->sizeHint().height();
    cardHeight = std::max(cardHeight, FCard->minimumHeight());
    // A card higher than the layer starts at the top and runs out at the bottom.
    return QRect((width() - cardWidth) / 2, std::max(0, (height() - cardHeight) / 2), cardWidth, cardHeight);
}

void TOverlayCard::LayOut()
{
    FVeil->setGeometry(rect());
    if (FCard)
        FCard->setGeometry(CardGeometry());
}

void TOverlayCard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayOut();
}

bool TOverlayCard::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FHost && event->type() == QEvent::Resize && parentWidget() == FHost)
        setGeometry(FHost->rect());
    return QWidget::eventFilter(watched, event);
}

void TOverlayCard::mousePressEvent(QMouseEvent* event)
{
    // An ignored mouse event would go on to the parent widget.
    event->accept();
}

void TOverlayCard::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

void TOverlayCard::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
}

void TOverlayCard::wheelEvent(QWheelEvent* event)
{
    event->accept();
}
