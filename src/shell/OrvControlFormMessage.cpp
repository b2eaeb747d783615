/*
 * Each kind of message lives in a direct child of the window that is found again by its object
 * name, so much of the state is in the window itself. A toast runs from ShowToastMessage through a
 * timed fade to FinishToast, and a popup from ShowPopUpMessage through a tap on "Close" to
 * ClosePopup. Finished cards and layers go to waiting lists, which the next message of their kind
 * or the destructor empties. Loading alone creates and drops the overlay. SetForm has to come
 * first: without a window nothing is drawn, and the event filter it installs keeps the layers as
 * large as the window.
 */
#include "shell/OrvControlFormMessage.h"

#include "foundation/HelperFunction.h"
#include "shell/ActivityIndicator.h"
#include "shell/FailureLog.h"
#include "shell/OverlayCard.h"
#include "shell/StyleBook.h"
#include "shell/TapFilter.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QPauseAnimation>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QSequentialAnimationGroup>
#include <QTimer>
#include <QVBoxLayout>

namespace
{

// FindLayer and the resize handling look layers up by these object names, so a layer given another
// name would be neither found again nor resized.
const QString ToastLayerName = QStringLiteral("loToast");
const QString PopupLayerName = QStringLiteral("loPopUp");
const QString LoadingLayerName = QStringLiteral("FLayout");

// Card geometry shared by toasts and popups: a colour bar, the title and message beside it, and a
// "Close" column on the right.
constexpr int BarWidth = 10;
constexpr int CloseWidth = 60;
// Text starts 8 to the right of the bar, at 18.
constexpr int TextLeft = BarWidth + 8;
constexpr int TitleTop = 8;
constexpr int TitleHeight = 20;
constexpr int MessageGap = 4;
// 10 + 60 + 16 = 86, so a card 376 wide has 290 for text: it runs from 18 to 308 and stays 8 clear
// of the "Close" column, which starts at 316.
constexpr int TextInset = BarWidth + CloseWidth + 16; // card width minus text width

// The kind's name for the style sheet, which colours a card's title by it.
QString KindName(TTypeMessage kind)
{
    // Information leaves the switch for the last return, which also serves a value outside the
    // enumeration, so there is a name in every case.
    switch (kind) {
    case TTypeMessage::Error:
        return QStringLiteral("error");
    case TTypeMessage::Success:
        return QStringLiteral("success");
    case TTypeMessage::Information:
        break;
    }
    return QStringLiteral("information");
}

// The parts of a message card, built the same way for toasts and popups.
struct TMessageCard {
    // The struct only borrows these pointers. The other four are children of Card, and Card is a
    // child of the widget given to BuildCard, so deleting either frees them.
    QFrame* Card;
    QFrame* Bar;
    QLabel* Close;
    QLabel* Title;
    QLabel* Message;
};

// The prefix keeps the object names of the two users apart: "toast" gives toastCard and
// toastTitle, "popup" gives popupCard and popupTitle. The parts have no useful geometry until
// LayOutCard has run.
TMessageCard BuildCard(QWidget* parent, const QString& prefix, const QString& message, TTypeMessage kind)
{
    TMessageCard parts;
    parts.Card = new QFrame(parent);
    parts.Card->setObjectName(prefix + QStringLiteral("Card"));
    parts.Bar = new QFrame(parts.Card);
    parts.Bar->setObjectName(prefix + QStringLiteral("Bar"));
    StyleBook::SetFillColor(parts.Bar, TypeMessageColor(kind));
    parts.Close = new QLabel(QCoreApplication::translate("TMainHelper", "Close"), parts.Card);
    parts.Close->setObjectName(prefix + QStringLiteral("Close"));
    parts.Close->setAlignment(Qt::AlignCenter);
    parts.Title = new QLabel(TypeMessageTitle(kind), parts.Card);
    parts.Title->setObjectName(prefix + QStringLiteral("Title"));
    // The kind's own colour is too light for text on white: the style sheet has a darker shade.
    parts.Title->setProperty("kind", KindName(kind));
    parts.Message = new QLabel(message, parts.Card);
    parts.Message->setObjectName(prefix + QStringLiteral("Message"));
    parts.Message->setWordWrap(true);
    parts.Message->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // QLabel guesses the format by default; as plain text, a message containing markup characters
    // is shown literally.
    parts.Message->setTextFormat(Qt::PlainText);
    parts.Title->setTextFormat(Qt::PlainText);
    return parts;
}

// Places the parts in a card `width` wide and returns the card's height (title + message + 20).
int LayOutCard(const TMessageCard& parts, int width)
{
    // The floor of 40 keeps the width positive when the card is narrower than the 86 taken by the
    // bar, the "Close" column and the gaps.
    const int textWidth = qMax(40, width - TextInset);
    // Style sheet fonts take effect when a widget is polished. Measuring before that would give
    // the height for the wrong font.
    parts.Title->ensurePolished();
    parts.Message->ensurePolished();
    // A message takes at least one line of its font, even when it is empty.
    const int messageHeight =
        qMax(parts.Message->heightForWidth(textWidth), parts.Message->fontMetrics().height());
    // The 20 is made up of 8 above the title, 4 between title and message and 8 below. A message
    // 16 high gives a card of 56: the message starts at 32 and ends at 48.
    const int height = TitleHeight + messageHeight + 20;
    parts.Bar->setGeometry(0, 0, BarWidth, height);
    parts.Close->setGeometry(width - CloseWidth, 0, CloseWidth, height);
    parts.Title->setGeometry(TextLeft, TitleTop, textWidth, TitleHeight);
    parts.Message->setGeometry(TextLeft, TitleTop + TitleHeight + MessageGap, textWidth, messageHeight);
    return height;
}

// The popup layer: dims the window, catches every click, and holds one card 16 from the left,
// 32 from the top, as wide as the window less 32.
class TPopupLayer : public TOverlayCard
{
public:
    // The base class is constructed before FParts, so BuildCard can already use this layer as the
    // card's parent.
    TPopupLayer(QWidget* form, const QString& message, TTypeMessage kind)
        : TOverlayCard(form, QStringLiteral("popupDim")),
          FParts(BuildCard(this, QStringLiteral("popup"), message, kind))
    {
        setObjectName(PopupLayerName);
        FParts.Close->setCursor(Qt::PointingHandCursor);
        SetCard(FParts.Card);
        // This covers the window as it is now; later changes of its size arrive through the event
        // filter of TMainHelper.
        setGeometry(form->rect());
    }
    TMessageCard& Parts() { return FParts; }

protected:
    QRect CardGeometry() override
    {
        // The height depends on how the message wraps at this width, so asking for the geometry
        // also lays out the parts. A window 400 wide gives a card of 368; below 152 the card stays
        // at 120.
        const int cardWidth = qMax(120, width() - 32);
        return QRect(16, 32, cardWidth, LayOutCard(FParts, cardWidth));
    }

private:
    TMessageCard FParts;
};

// The loading overlay: a veil over the window that catches every click, a centred indicator and
// the text 16 below it.
class TLoadingLayer : public QWidget
{
public:
    explicit TLoadingLayer(QWidget* form) : QWidget(form)
    {
        setObjectName(LoadingLayerName);
        // A subclass of QWidget needs this attribute for its style sheet background to be painted.
        setAttribute(Qt::WA_StyledBackground);
        FAni = new TActivityIndicator(this);
        FAni->setObjectName(QStringLiteral("FAni"));
        FLabel = new QLabel(this);
        FLabel->setObjectName(QStringLiteral("labelLoading"));
        FLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        FLabel->setWordWrap(true);
        FLabel->setTextFormat(Qt::PlainText);
        FCancel = new QPushButton(QCoreApplication::translate("TMainHelper", "Cancel"), this);
        FCancel->setObjectName(QStringLiteral("btnCancelLoading"));
        FCancel->setCursor(Qt::PointingHandCursor);
        FCancel->hide();
        QObject::connect(FCancel, &QPushButton::clicked, this, [this] {
            // Taken out first: the handler may end the overlay that holds it.
            if (auto handler = std::exchange(FOnCancel, {}))
                handler();
        });
        FCancelTimer.setSingleShot(true);
        // The button is placed again when it appears, under the text as it stands at that moment.
        QObject::connect(&FCancelTimer, &QTimer::timeout, this, [this] {
            FCancel->show();
            FCancel->raise();
            LayOut();
        });
        setGeometry(form->rect());
    }
    TActivityIndicator* Indicator() const { return FAni; }
    void SetText(const QString& text)
    {
        FLabel->setText(text);
        LayOut();
    }
    // A way out of a wait that takes too long: the button appears after `afterMs`.
    void SetCancel(std::function<void()> onCancel, int afterMs)
    {
        // Each call replaces the handler and starts the wait over. An empty handler just withdraws
        // the button, and a negative delay counts as 0.
        FOnCancel = std::move(onCancel);
        FCancel->hide();
        FCancelTimer.stop();
        if (FOnCancel)
            FCancelTimer.start(qMax(0, afterMs));
    }

protected:
    void resizeEvent(QResizeEvent*) override { LayOut(); }
    // An event that is not accepted would travel on to the parent window, so these handlers accept
    // press, release and wheel.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
    void wheelEvent(QWheelEvent* event) override { event->accept(); }

private:
    void LayOut()
    {
        const QSize indicator = FAni->sizeHint();
        FAni->setGeometry((width() - indicator.width()) / 2, (height() - indicator.height()) / 2,
                          indicator.width(), indicator.height());
        FLabel->ensurePolished();
        const int labelWidth = qMax(40, width() - 32);
        // Without text the label takes no height, and the button moves up accordingly.
        const int labelHeight = FLabel->text().isEmpty() ? 0 : FLabel->heightForWidth(labelWidth);
        // QRect::bottom() is the last row inside the rectangle, hence the + 1. An indicator 40
        // high at 100 has its bottom at 139, so the text starts at 156, 16 below the indicator's
        // end.
        FLabel->setGeometry(16, FAni->geometry().bottom() + 1 + 16, labelWidth, labelHeight);
        // The button is at least 160 by 48 and grows when its translated caption needs more.
        const QSize button = FCancel->sizeHint().expandedTo(QSize(160, 48));
        FCancel->setGeometry((width() - button.width()) / 2, FLabel->geometry().bottom() + 1 + 24,
                             button.width(), button.height());
    }

    TActivityIndicator* FAni;
    QLabel* FLabel;
    QPushButton* FCancel;
    // Held by value, so the timer ends with the layer and cannot fire for one that is gone.
    QTimer FCancelTimer;
    std::function<void()> FOnCancel;
};

} // namespace

TMainHelper::TMainHelper(QObject* parent) : QObject(parent) {}

TMainHelper::~TMainHelper()
{
    // Only finished toasts and popups are on these lists; whatever is still on screen belongs to
    // the window. The window pointers are null when the widgets were destroyed first, and then
    // there is no filter to remove.
    ReleaseToasts();
    ReleasePopups();
    if (FSetForm)
        FSetForm->removeEventFilter(this);
    if (FContentArea)
        FContentArea->removeEventFilter(this);
}

void TMainHelper::SetForm(QWidget* form)
{
    // The filter moves from the old window to the new one, and a null `form` only detaches. Layers
    // already drawn stay on the old window.
    if (FSetForm)
        FSetForm->removeEventFilter(this);
    FSetForm = form;
    if (FSetForm)
        FSetForm->installEventFilter(this);
}

void TMainHelper::SetContentArea(QWidget* area)
{
    if (FContentArea)
        FContentArea->removeEventFilter(this);
    FContentArea = area;
    if (FContentArea)
        FContentArea->installEventFilter(this);
    // Toasts already on screen move at once, without waiting for the next resize.
    PlaceToasts();
}

QRect TMainHelper::ToastArea() const
{
    if (!FSetForm)
        return QRect();
    // mapTo needs an ancestor of the area, so an area outside this window counts as none.
    if (!FContentArea || !FSetForm->isAncestorOf(FContentArea))
        return FSetForm->rect();
    // The intersection cuts off what sticks out of the window: in a window 1000 wide, an area 800
    // wide at x 240 leaves 760 for toasts.
    return QRect(FContentArea->mapTo(FSetForm.data(), QPoint(0, 0)), FContentArea->size()) & FSetForm->rect();
}

void TMainHelper::PlaceToasts()
{
    if (QWidget* container = ToastContainer())
        container->setGeometry(ToastArea());
}

void TMainHelper::SetToastTiming(int delayMs, int fadeMs)
{
    // The values are read when a toast is created, so one already on screen keeps its old timing.
    FToastDelayMs = delayMs;
    FToastFadeMs = fadeMs;
}

bool TMainHelper::eventFilter(QObject* watched, QEvent* event)
{
    // The layers fill the window and the toasts keep to the content area; both follow resizes
    // and the content area moving beside a docked sidebar.
    if (watched == FSetForm && event->type() == QEvent::Resize) {
        // A closed popup keeps its name until it is released, so it is resized here as well,
        // though hidden.
        for (const QString& name : {PopupLayerName, LoadingLayerName})
            for (QWidget* layer : FSetForm->findChildren<QWidget*>(name, Qt::FindDirectChildrenOnly))
                layer->setGeometry(FSetForm->rect());
        PlaceToasts();
    } else if (watched == FContentArea &&
               (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
        PlaceToasts();
    }
    // The filter only observes: the base class returns false, and the event goes on to its widget.
    return QObject::eventFilter(watched, event);
}

QWidget* TMainHelper::FindLayer(const QString& name) const
{
    if (!FSetForm)
        return nullptr;
    // Only direct children count, so a widget of the same name deep inside a screen is not taken
    // for a layer.
    return FSetForm->findChild<QWidget*>(name, Qt::FindDirectChildrenOnly);
}

QWidget* TMainHelper::ToastContainer() const
{
    return FindLayer(ToastLayerName);
}

QList<QWidget*> TMainHelper::Toasts() const
{
    QList<QWidget*> cards;
    QWidget* container = ToastContainer();
    if (!container || !container->layout())
        return cards;
    // The layout, not the list of children, tells what is on screen: FinishToast takes a faded
    // card out of the layout while the card still exists.
    for (int i = 0; i < container->layout()->count(); ++i)
        if (QWidget* card = container->layout()->itemAt(i)->widget())
            cards.append(card);
    return cards;
}

QWidget* TMainHelper::PopupLayer() const
{
    // A closed popup is still a child of the window until it is released, so the flag decides and
    // not a search by name.
    return FStatePopup ? FTransLayoutPopup.data() : nullptr;
}

QWidget* TMainHelper::LoadingLayer() const
{
    return FindLayer(LoadingLayerName);
}

void TMainHelper::ReleaseToasts()
{
    // A card that went with its window has left a null pointer here, and deleting null does
    // nothing.
    for (const QPointer<QWidget>& card : std::as_const(FListTemporaryToast))
        delete card.data();
    FListTemporaryToast.clear();
}

void TMainHelper::ReleasePopups()
{
    for (const QPointer<QWidget>& layer : std::as_const(FListTemporaryPopup))
        delete layer.data();
    FListTemporaryPopup.clear();
}

void TMainHelper::ShowToastMessage(const QString& message, TTypeMessage kind)
{
    // Recording comes before the check for a window, so an error reaches the log even when nothing
    // can be drawn.
    if (kind == TTypeMessage::Error && !FailureLog::TAlreadyRecorded::Active())
        FailureLog::Record(FailureLog::CurrentScreen(), QStringLiteral("Error toast"), message);
    ReleaseToasts();
    if (!FSetForm)
        return;

    QWidget* container = ToastContainer();
    if (!container) {
        // Toasts never take a click: the screen below stays usable while they fade. They stack
        // from the top centre of the content area, clear of the sidebar's logo and the screen's
        // title on the left.
        container = new QWidget(FSetForm);
        container->setObjectName(ToastLayerName);
        container->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* stack = new QVBoxLayout(container);
        stack->setContentsMargins(16, 12, 16, 0);
        stack->setSpacing(12);
        stack->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
        container->show();
    }
    // The container outlives its toasts, so each new toast brings its place up to date and lifts
    // it above widgets added since.
    container->setGeometry(ToastArea());
    container->raise();

    const int areaWidth = container->width();
    // An area of 392 gets the full 376, one of 391 gets 351, and below 160 the card stays at 120.
    const int cardWidth = areaWidth > 391 ? 376 : qMax(120, areaWidth - 40);
    TMessageCard parts = BuildCard(container, QStringLiteral("toast"), message, kind);
    // Only the label goes; LayOutCard still keeps its column free, so text wraps as it would in a
    // popup of the same width.
    parts.Close->hide();
    const int height = LayOutCard(parts, cardWidth);
    // The card has no layout of its own from which the stack could learn its size, so the size is
    // fixed.
    parts.Card->setFixedSize(cardWidth, height);
    container->layout()->addWidget(parts.Card);
    parts.Card->show();

    // The effect and the animation both belong to the card and are deleted with it, so a toast
    // replaced halfway through its fade leaves nothing running.
    auto* opacity = new QGraphicsOpacityEffect(parts.Card);
    opacity->setOpacity(1.0);
    parts.Card->setGraphicsEffect(opacity);
    auto* fade = new QSequentialAnimationGroup(parts.Card);
    // With the default timing the card stays opaque for 1000 ms and then fades for 3750 ms, so it
    // finishes after 4750 ms.
    fade->addPause(FToastDelayMs);
    auto* fadeOut = new QPropertyAnimation(opacity, "opacity", fade);
    fadeOut->setStartValue(1.0);
    fadeOut->setEndValue(0.0);
    fadeOut->setDuration(FToastFadeMs);
    fade->addAnimation(fadeOut);
    QFrame* card = parts.Card;
    connect(fade, &QAbstractAnimation::finished, this, [this, card] { FinishToast(card); });
    fade->start();

    emit ToastShown(message, kind);
}

void TMainHelper::FinishToast(QWidget* card)
{
    // Out of the layout, the card no longer takes up room in the stack. It is not deleted here
    // because the signal being handled comes from an animation the card owns.
    if (QWidget* container = card->parentWidget(); container && container->layout())
        container->layout()->removeWidget(card);
    card->hide();
    FListTemporaryToast.append(card);
}

void TMainHelper::ShowPopUpMessage(const QString& message, TTypeMessage kind, std::function<void()> proc)
{
    // Recorded even when another popup keeps this one from showing.
    if (kind == TTypeMessage::Error && !FailureLog::TAlreadyRecorded::Active())
        FailureLog::Record(FailureLog::CurrentScreen(), QStringLiteral("Error popup"), message);
    // A popup that is dropped this way loses its `proc` too; the action of the open popup is left
    // alone.
    if (FStatePopup)
        return;
    FTransProccess = nullptr;
    ReleasePopups();
    // Without a window there will be nothing to close, so `proc` is dropped without being run.
    if (!FSetForm)
        return;

    auto* layer = new TPopupLayer(FSetForm, message, kind);
    TapFilter::OnTap(layer->Parts().Close, [this] { ClosePopup(); });
    layer->show();
    layer->raise();

    FTransProccess = std::move(proc);
    FTransLayoutPopup = layer;
    FStatePopup = true;
}

void TMainHelper::ClosePopup()
{
    // A second tap on "Close" ends here, which keeps the action to one run.
    if (!FStatePopup)
        return;
    // Cleared before the action runs; otherwise a popup opened by the action would be dropped as a
    // second one.
    FStatePopup = false;
    // The layer may have gone with its window; the action still runs then.
    if (FTransLayoutPopup) {
        FTransLayoutPopup->hide();
        FListTemporaryPopup.append(FTransLayoutPopup);
    }
    // Taken out before it runs: the action may open the next popup with an action of its own.
    std::function<void()> proc = std::move(FTransProccess);
    // A moved-from std::function has no specified content, so it is emptied explicitly.
    FTransProccess = nullptr;
    if (proc)
        proc();
}

void TMainHelper::Loading(bool state, const QString& text)
{
    // The flag follows the request even when there is no window. Starts are not counted: one stop
    // ends any number of them.
    FStateLoading = state;
    // The cast relies on the name being given to a TLoadingLayer and to no other direct child of
    // the window.
    auto* layer = static_cast<TLoadingLayer*>(FindLayer(LoadingLayerName));
    if (state) {
        if (!FSetForm)
            return;
        // A repeated start keeps the layer, and with it a "Cancel" offer made earlier.
        if (!layer)
            layer = new TLoadingLayer(FSetForm);
        layer->setGeometry(FSetForm->rect());
        layer->show();
        layer->Indicator()->Start();
        layer->raise();
        layer->SetText(text);
        return;
    }
    if (layer) {
        // This stops the timer and lets go of the handler now, since the layer itself lives on
        // until the event loop deletes it.
        layer->SetCancel({}, 0);
        // Renamed at once so that a start right after this stop builds a fresh layer.
        layer->setObjectName(QString());
        layer->hide();
        // The stop may come from the handler of the layer's own "Cancel" button, so the layer must
        // outlast this call.
        layer->deleteLater();
    }
}

void TMainHelper::SetLoadingCancel(std::function<void()> onCancel, int afterMs)
{
    // Without an overlay the offer is dropped, so this has to be called after the overlay is
    // turned on.
    if (auto* layer = static_cast<TLoadingLayer*>(FindLayer(LoadingLayerName)))
        layer->SetCancel(std::move(onCancel), afterMs);
}

void TMainHelper::StartLoading(const QString& text)
{
    HelperFunction::RunOnUiThread([this, text] { Loading(true, text); });
}

void TMainHelper::StopLoading()
{
    HelperFunction::RunOnUiThread([this] { Loading(false); });
}
