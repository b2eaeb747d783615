/*
 * Decorates line edits with a caption, a message and an underline, creating each part at first use
 * and finding it later by object name. SetMessage sets up the message and underline and, when
 * showing them, goes on to SetEdit for the caption; both use the follower's Relayout to fit the
 * parts to the edit. The follower is an event filter on the edit, so the parts keep up with its
 * moves, resizes and visibility without calls from the screen. The emptiness checks and the float
 * animation work on their own.
 */
#include "HelperEditText.h"

#include "foundation/HelperFunction.h"
#include "shell/StyleBook.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QTextEdit>

#include <cmath>

namespace
{

const char* const kFieldLabel = "FieldLabel";
const char* const kMessageLabel = "MessageLabel";
const char* const kMessageRectangle = "MessageRectangle";
const char* const kFollower = "EditDecorationFollower";
// Messages of several edits in one parent share an object name; this property tells which edit a
// label belongs to.
const char* const kMessageOwner = "messageOwner";
// Whether the message is wanted, kept apart from whether the label is visible now: a message
// hidden with its edit comes back when the edit does.
const char* const kMessageShown = "messageShown";

constexpr int kCaptionX = 16;
constexpr int kCaptionY = 8;
constexpr int kUnderlineHeight = 3;
constexpr int kUnderlineMargin = 6;

// A child widget is clipped to its parent, so the message label, which sits below the edit, is a
// sibling of the edit; this filter keeps it (and the caption and underline) in step with the edit.
class TEditDecorationFollower : public QObject
{
public:
    // A child of the edit, so it is destroyed with it and FEdit stays valid.
    explicit TEditDecorationFollower(QLineEdit* edit) : QObject(edit), FEdit(edit)
    {
        setObjectName(QString::fromLatin1(kFollower));
        edit->installEventFilter(this);
    }

    void Relayout()
    {
        // An edit 200 wide gives the caption and message a width of 200 - 2 * 16 = 168; the max
        // keeps a very narrow edit from giving a negative one.
        const int width = std::max(0, FEdit->width() - 2 * kCaptionX);
        if (QLabel* caption = HelperEditText::FieldLabel(FEdit))
            caption->setGeometry(kCaptionX, kCaptionY, width, caption->height());
        if (QWidget* underline = HelperEditText::MessageRectangle(FEdit))
            underline->setGeometry(kUnderlineMargin, FEdit->height() - kUnderlineHeight,
                                   std::max(0, FEdit->width() - 2 * kUnderlineMargin), kUnderlineHeight);
        if (QLabel* message = HelperEditText::MessageLabel(FEdit)) {
            QPoint topLeft(kCaptionX, FEdit->height() + 2);
            // A sibling label is placed in the parent's coordinates, so the edit's own position is
            // added: an edit 48 high at (10, 100) puts its message at (26, 150).
            if (message->parentWidget() != FEdit)
                topLeft += FEdit->pos();
            const int height = std::max(message->sizeHint().height(), message->heightForWidth(width));
            message->setGeometry(topLeft.x(), topLeft.y(), width, height);
            const bool shown = message->property(kMessageShown).toBool();
            // Qt hides a child label together with the edit, but a sibling has to be hidden here.
            // isVisibleTo leaves the parent's own visibility out, so a message set while the whole
            // screen is still hidden is not lost.
            message->setVisible(
                shown && (message->parentWidget() == FEdit || FEdit->isVisibleTo(FEdit->parentWidget())));
            if (message->isVisible())
                message->raise();
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == FEdit) {
            switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::Hide:
                Relayout();
                break;
            default:
                break;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QLineEdit* FEdit;
};

TEditDecorationFollower* Follower(QLineEdit* edit)
{
    // The class has no Q_OBJECT, so it is looked up as a plain QObject by name and then cast; no
    // other direct child of the edit may use this name.
    auto* follower = edit->findChild<QObject*>(QString::fromLatin1(kFollower), Qt::FindDirectChildrenOnly);
    if (follower)
        return static_cast<TEditDecorationFollower*>(follower);
    return new TEditDecorationFollower(edit);
}

// Starts an animation forwards when the control is shown and backwards when it is hidden.
class TFloatTrigger : public QObject
{
public:
    TFloatTrigger(QWidget* control, QPropertyAnimation* animation) : QObject(animation), FAnimation(animation)
    {
        control->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == FAnimation->targetObject()) {
            if (event->type() == QEvent::Show)
                Run(QAbstractAnimation::Forward);
            else if (event->type() == QEvent::Hide)
                Run(QAbstractAnimation::Backward);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void Run(QAbstractAnimation::Direction direction)
    {
        // start() does nothing on a running animation, so it is stopped first; from the stopped
        // state it begins at the end that fits the direction, 0 ms forwards and the full duration
        // backwards.
        FAnimation->stop();
        FAnimation->setDirection(direction);
        FAnimation->start();
    }

    QPropertyAnimation* FAnimation;
};

bool ReportEmpty(QWidget* field, const QString& message)
{
    HelperFunction::ShowToastMessage(message, TTypeMessage::Information);
    field->setFocus(Qt::OtherFocusReason);
    return false;
}

} // namespace

bool HelperEditText::CheckFieldEmpty(QLineEdit* edit, const QString& message)
{
    if (!edit->text().trimmed().isEmpty())
        return true;
    return ReportEmpty(edit, message);
}

bool HelperEditText::CheckFieldEmpty(QPlainTextEdit* memo, const QString& message)
{
    if (!memo->toPlainText().trimmed().isEmpty())
        return true;
    return ReportEmpty(memo, message);
}

bool HelperEditText::CheckFieldEmpty(QTextEdit* memo, const QString& message)
{
    if (!memo->toPlainText().trimmed().isEmpty())
        return true;
    return ReportEmpty(memo, message);
}

QLabel* HelperEditText::CreateLabelText(QLineEdit* edit)
{
    auto* label = new QLabel(edit);
    label->resize(std::max(0, edit->width() - 2 * kCaptionX), label->height());
    label->setText(edit->placeholderText());
    HelperPosition::SetCenter(edit, label);
    QFont font = label->font();
    font.setPixelSize(11);
    label->setFont(font);
    label->setWordWrap(true);
    label->resize(label->width(),
                  std::max(label->sizeHint().height(), label->heightForWidth(label->width())));
    label->move(kCaptionX, kCaptionY);
    // Taps on the caption belong to the edit underneath.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setObjectName(QString::fromLatin1(kFieldLabel));
    label->hide();
    return label;
}

QLabel* HelperEditText::FieldLabel(const QLineEdit* edit)
{
    return edit->findChild<QLabel*>(QString::fromLatin1(kFieldLabel), Qt::FindDirectChildrenOnly);
}

QLabel* HelperEditText::MessageLabel(const QLineEdit* edit)
{
    // The label is a child of the edit only when the edit had no parent at the time it was made;
    // otherwise it is sought among the edit's siblings.
    const QString name = QString::fromLatin1(kMessageLabel);
    if (auto* own = edit->findChild<QLabel*>(name, Qt::FindDirectChildrenOnly))
        return own;
    if (QWidget* parent = edit->parentWidget()) {
        const auto labels = parent->findChildren<QLabel*>(name, Qt::FindDirectChildrenOnly);
        for (QLabel* label : labels) {
            if (label->property(kMessageOwner).value<QObject*>() == edit)
                return label;
        }
    }
    return nullptr;
}

QWidget* HelperEditText::MessageRectangle(const QLineEdit* edit)
{
    return edit->findChild<QFrame*>(QString::fromLatin1(kMessageRectangle), Qt::FindDirectChildrenOnly);
}

void HelperEditText::SetEdit(QLineEdit* edit, const QColor& color)
{
    if (!edit)
        return;
    try {
        QLabel* caption = FieldLabel(edit);
        if (!caption)
            caption = CreateLabelText(edit);
        caption->setText(edit->placeholderText());
        StyleBook::SetTextColor(caption, color);

        QMargins margins = edit->textMargins();
        // Untrimmed, unlike CheckFieldEmpty: a single space already counts as text and brings up
        // the caption.
        const bool hasText = !edit->text().isEmpty();
        margins.setTop(hasText ? CaptionTextMargin : PlainTextMargin);
        edit->setTextMargins(margins);
        caption->setVisible(hasText);
        Follower(edit)->Relayout();
    } catch (...) {
        // A decoration is never worth failing the caller's edit handler for.
    }
}

void HelperEditText::SetMessage(QLineEdit* edit, const QString& message, const QColor& color, bool visible)
{
    if (!edit)
        return;
    QLabel* label = MessageLabel(edit);
    auto* rectangle = static_cast<QFrame*>(MessageRectangle(edit));

    if (!label) {
        label = CreateLabelText(edit);
        // CreateLabelText names its label as a caption; it is renamed at once so that FieldLabel
        // does not find the message.
        label->setObjectName(QString::fromLatin1(kMessageLabel));
        if (QWidget* parent = edit->parentWidget()) {
            label->setParent(parent);
            label->setProperty(kMessageOwner, QVariant::fromValue<QObject*>(edit));
        }
        label->move(kCaptionX, edit->height() + 2);
    }
    if (!rectangle) {
        rectangle = new QFrame(edit);
        rectangle->setObjectName(QString::fromLatin1(kMessageRectangle));
        rectangle->setFrameShape(QFrame::NoFrame);
        rectangle->setAttribute(Qt::WA_TransparentForMouseEvents);
        rectangle->hide();
    }

    rectangle->setVisible(visible);
    StyleBook::SetFillColor(rectangle, color);
    label->setText(message);
    // Set before Relayout, which reads it and may hide the label again when the edit itself is
    // hidden.
    label->setProperty(kMessageShown, visible);
    label->setVisible(visible);
    StyleBook::SetTextColor(label, color);
    Follower(edit)->Relayout();

    if (visible)
        SetEdit(edit, color);
}

// The resting place is read here, once, so put the control there before the call. From y = 20 it
// slides to 8 in 150 ms. The control owns the animation, and the animation owns its trigger.
QPropertyAnimation* HelperEditText::CreateFloatAnimation(QWidget* control)
{
    auto* animation = new QPropertyAnimation(control, "pos", control);
    animation->setEasingCurve(QEasingCurve::InQuad);
    animation->setStartValue(control->pos());
    animation->setEndValue(QPoint(control->x(), kCaptionY));
    animation->setDuration(150);
    new TFloatTrigger(control, animation);
    return animation;
}

int HelperPosition::RoundHalfEven(double value)
{
    // Banker's rounding without depending on the floating-point environment's mode.
    const double floorValue = std::floor(value);
    // The floor goes towards minus infinity, so the fraction lies from 0 up to but not including 1
    // for negative values too: -2.3 gives -3 and 0.7, which rounds to -2.
    const double fraction = value - floorValue;
    if (fraction > 0.5)
        return static_cast<int>(floorValue) + 1;
    if (fraction < 0.5)
        return static_cast<int>(floorValue);
    const int lower = static_cast<int>(floorValue);
    // Only an exact half gets here: -2.5 has the floor -3, which is odd, so the result is -2.
    return lower % 2 == 0 ? lower : lower + 1;
}

void HelperPosition::SetCenter(const QWidget* origin, QWidget* owner)
{
    if (!origin || !owner)
        return;
    const bool updates = owner->updatesEnabled();
    owner->setUpdatesEnabled(false);
    // An origin 101 wide and an owner 20 wide give 50.5 - 10 = 40.5, which rounds to 40; an owner
    // wider than the origin gets a negative position.
    const double x = origin->width() / 2.0 - owner->width() / 2.0;
    const double y = origin->height() / 2.0 - owner->height() / 2.0;
    owner->move(RoundHalfEven(x), RoundHalfEven(y));
    owner->setUpdatesEnabled(updates);
}
