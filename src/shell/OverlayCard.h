#pragma once

// A layer over a window: a veil that dims everything below it and one card on top of the veil,
// with a soft shadow. Nothing below the layer can be touched while it shows; a tap on the veil
// may do something (close the layer). The card is centred unless a subclass places it.
// Style: the veil's colour and the card's look come from the style sheet by object name.

#include <QPointer>
#include <QWidget>

#include <functional>

class QFrame;

class TOverlayCard : public QWidget
{
    Q_OBJECT
public:
    // The veil is a QFrame named `veilName`, filling the layer.
    TOverlayCard(QWidget* parent, const QString& veilName);

    QFrame* Veil() const { return FVeil; }
    QWidget* Card() const { return FCard; }
    // Puts `card` (a child of this layer) on the veil, gives it the shadow and places it.
    void SetCard(QWidget* card);
    // A centred card is at most this wide and keeps `margin` from the layer's sides.
    void SetCardWidth(int maxWidth, int margin);
    void OnVeilTap(std::function<void()> action);

    // Fills `host` (becoming its child when it is not yet) and follows its size from now on.
    void FillHost(QWidget* host);
    QWidget* Host() const { return FHost; }

    // Places the veil and the card for the layer's current size.
    void LayOut();

    // The soft shadow under a card; for cards that are not on a layer too.
    static void GiveCardShadow(QWidget* card);

protected:
    // Where the card goes in the layer. By default: centred, as wide as SetCardWidth allows
    // (within the card's own minimum and maximum width) and as high as its contents need.
    virtual QRect CardGeometry();

    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Nothing below the layer can be touched while it is up.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    QFrame* FVeil;
    QWidget* FCard = nullptr;
    QPointer<QWidget> FHost;
    int FMaxCardWidth = 480;
    int FMargin = 16;
};
