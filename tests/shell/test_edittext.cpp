// Edit decorations: the emptiness check with its toast and focus, the floating caption, the
// message with its underline, the float animation and centring.

#include "shell/HelperEditText.h"

#include "TestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

namespace
{

// The two colours differ so that a check can tell a caption in its normal colour from one
// recoloured by a message.
const QColor kCaption(0x90, 0x94, 0xB8);
const QColor kError(0xE5, 0x39, 0x35);

// A shown, active window holding one field, so that focus can be checked.
class FieldWindow
{
public:
    // The field becomes a child of Window, which deletes it, so callers hold a plain pointer that
    // is valid as long as this object lives.
    template <typename Field> Field* Add()
    {
        auto* field = new Field(&Window);
        Layout->addWidget(field);
        return field;
    }
    // Call this after adding the fields. QApplication::focusWidget() reports a field only while
    // its window is active, so the focus checks depend on the wait at the end.
    void Show()
    {
        Window.resize(400, 300);
        Window.show();
        Window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&Window));
    }
    QWidget Window;
    // Window must stay declared above this member, because members are built in that order and the
    // initialiser passes its address. Window owns the layout.
    QVBoxLayout* Layout = new QVBoxLayout(&Window);
};

QColor LabelColor(QLabel* label)
{
    // The colour is read from a dynamic property of the label. If it was never set, the result is
    // an invalid QColor, which equals neither constant.
    return label->property("textColor").value<QColor>();
}

} // namespace

struct EmptyCase {
    const char* Text;
    // The result expected from CheckFieldEmpty: true when the field holds something besides white
    // space, despite the method's name.
    bool Filled;
};

// GoogleTest finds this overload through the namespace of EmptyCase, so the two must stay in the
// same one. It makes failures show the text instead of raw bytes.
void PrintTo(const EmptyCase& c, std::ostream* os)
{
    *os << '"' << c.Text << '"';
}

class CheckFieldEmptyTest : public ::testing::TestWithParam<EmptyCase>
{
};

TEST_P(CheckFieldEmptyTest, ToastsAndFocusesOnlyWhenTheTrimmedTextIsEmpty)
{
    const EmptyCase& c = GetParam();
    FieldWindow window;
    // A neutral place for the focus. Without it, a check that wrongly took the focus could not be
    // told from one that left it alone.
    auto* other = window.Add<QLineEdit>();
    auto* edit = window.Add<QLineEdit>();
    auto* plain = window.Add<QPlainTextEdit>();
    auto* rich = window.Add<QTextEdit>();
    window.Show();

    // The three fields have different types, so each call is wrapped in a function of one common
    // type and a single loop can run them all.
    struct Check {
        QWidget* Field;
        std::function<bool()> Run;
    };
    const QString text = QString::fromUtf8(c.Text);
    edit->setText(text);
    plain->setPlainText(text);
    rich->setPlainText(text);
    const std::vector<Check> checks = {
        {edit, [&] { return HelperEditText::CheckFieldEmpty(edit, QStringLiteral("Name Empty!")); }},
        {plain, [&] { return HelperEditText::CheckFieldEmpty(plain, QStringLiteral("Name Empty!")); }},
        {rich, [&] { return HelperEditText::CheckFieldEmpty(rich, QStringLiteral("Name Empty!")); }},
    };
    for (const Check& check : checks) {
        // A new capture for each field keeps the toast of the previous one out of the count below.
        MessageCapture capture;
        // The previous round may have moved the focus to its own field, so it is put back before
        // each check.
        other->setFocus();
        EXPECT_EQ(check.Run(), c.Filled) << check.Field->metaObject()->className();
        if (c.Filled) {
            EXPECT_TRUE(capture.Messages().empty());
            EXPECT_EQ(QApplication::focusWidget(), other);
        } else {
            const auto messages = capture.Messages();
            // Exactly one message is expected, and the entry is read by index next, so an empty
            // list has to stop the test.
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].What, CapturedMessage::Toast);
            EXPECT_EQ(messages[0].Type, TTypeMessage::Information);
            EXPECT_EQ(messages[0].Text, QStringLiteral("Name Empty!"));
            EXPECT_EQ(QApplication::focusWidget(), check.Field);
        }
    }
}

// Spaces, tabs and line breaks alone count as empty. " a " counts as filled although it has blanks
// around it, and "0" is text like any other.
INSTANTIATE_TEST_SUITE_P(Texts, CheckFieldEmptyTest,
                         ::testing::Values(EmptyCase{"", false}, EmptyCase{"   ", false},
                                           EmptyCase{" \t\n ", false}, EmptyCase{" a ", true},
                                           EmptyCase{"0", true}));

TEST(HelperEditText, CaptionShowsWhileTheEditHoldsText)
{
    QWidget host;
    auto* edit = new QLineEdit(&host);
    edit->setGeometry(20, 40, 300, 56);
    edit->setPlaceholderText(QStringLiteral("Username"));
    // SetEdit is run again on each text change, and it decides from the current text whether the
    // caption shows. The typing and clearing below therefore go through this connection.
    QObject::connect(edit, &QLineEdit::textChanged, edit,
                     [edit] { HelperEditText::SetEdit(edit, kCaption); });
    host.show();

    // Nothing has changed the text yet, so this first call is made directly. It creates the
    // caption, hidden because the edit is empty.
    HelperEditText::SetEdit(edit, kCaption);
    QLabel* caption = HelperEditText::FieldLabel(edit);
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->objectName(), QStringLiteral("FieldLabel"));
    EXPECT_EQ(caption->parentWidget(), edit);
    EXPECT_TRUE(caption->isHidden());
    EXPECT_EQ(edit->textMargins().top(), HelperEditText::PlainTextMargin);

    QTest::keyClicks(edit, QStringLiteral("ad"));
    EXPECT_TRUE(caption->isVisible());
    EXPECT_EQ(caption->text(), QStringLiteral("Username"));
    EXPECT_EQ(LabelColor(caption), kCaption);
    // The position is relative to the edit. With 16 pixels kept free on both sides, an edit 300
    // wide leaves 268 for the caption.
    EXPECT_EQ(caption->geometry().topLeft(), QPoint(16, 8));
    EXPECT_EQ(caption->width(), 300 - 32);
    EXPECT_EQ(caption->font().pixelSize(), 11);
    // The larger top margin moves the typed text down to make room for the caption; clearing the
    // edit restores the plain margin.
    EXPECT_EQ(edit->textMargins().top(), HelperEditText::CaptionTextMargin);

    edit->clear();
    EXPECT_TRUE(caption->isHidden());
    EXPECT_EQ(edit->textMargins().top(), HelperEditText::PlainTextMargin);
    // One caption, however often it runs.
    EXPECT_EQ(edit->findChildren<QLabel*>(QStringLiteral("FieldLabel")).size(), 1);
}

TEST(HelperEditText, SetEditWithoutAnEditDoesNothing)
{
    // A null edit is accepted by both calls, so callers need no check of their own.
    EXPECT_NO_THROW(HelperEditText::SetEdit(nullptr, kCaption));
    EXPECT_NO_THROW(HelperEditText::SetMessage(nullptr, QStringLiteral("x"), kError, true));
}

TEST(HelperEditText, MessageSitsBelowTheEditWithAnUnderlineAndColoursTheCaption)
{
    QWidget host;
    host.resize(400, 300);
    auto* edit = new QLineEdit(&host);
    edit->setGeometry(20, 40, 300, 56);
    edit->setPlaceholderText(QStringLiteral("Password"));
    edit->setText(QStringLiteral("secret"));
    host.show();
    // The edit already holds text, so this makes a visible caption for SetMessage to recolour.
    HelperEditText::SetEdit(edit, kCaption);

    HelperEditText::SetMessage(edit, QStringLiteral("Wrong password"), kError, true);
    QLabel* message = HelperEditText::MessageLabel(edit);
    QWidget* underline = HelperEditText::MessageRectangle(edit);
    ASSERT_NE(message, nullptr);
    ASSERT_NE(underline, nullptr);
    EXPECT_EQ(message->objectName(), QStringLiteral("MessageLabel"));
    EXPECT_EQ(underline->objectName(), QStringLiteral("MessageRectangle"));
    EXPECT_EQ(message->text(), QStringLiteral("Wrong password"));
    EXPECT_TRUE(message->isVisible());
    EXPECT_EQ(LabelColor(message), kError);
    // Just below the field, where the user can see it (a child of the edit would be clipped).
    EXPECT_EQ(message->mapTo(&host, QPoint(0, 0)), QPoint(20 + 16, 40 + 56 + 2));
    EXPECT_TRUE(underline->isVisible());
    EXPECT_EQ(underline->parentWidget(), edit);
    // These are the edit's own coordinates: 6 in from each side and 3 high on the bottom edge,
    // which gives x 6, y 53 and width 288.
    EXPECT_EQ(underline->geometry(), QRect(6, 56 - 3, 300 - 12, 3));
    EXPECT_EQ(underline->property("fillColor").value<QColor>(), kError);
    EXPECT_EQ(LabelColor(HelperEditText::FieldLabel(edit)), kError);

    // The message follows the field when it moves or grows.
    edit->setGeometry(10, 100, 340, 60);
    // SetMessage is not called again after the resize, so the labels must react to the edit's
    // geometry change by themselves. The message is now at 26, 172 less the 10 pixels the edit no
    // longer has above 162: its y is 100 + 60 + 2.
    EXPECT_EQ(message->mapTo(&host, QPoint(0, 0)), QPoint(10 + 16, 100 + 60 + 2));
    EXPECT_EQ(underline->geometry(), QRect(6, 60 - 3, 340 - 12, 3));

    // Hiding the message leaves the caption as it was.
    HelperEditText::SetMessage(edit, QString(), QColor(0x0B, 0x15, 0x27), false);
    // The hiding call passes a third colour. It must not reach the caption, which keeps the error
    // colour, as checked below.
    EXPECT_TRUE(message->isHidden());
    EXPECT_TRUE(underline->isHidden());
    EXPECT_TRUE(HelperEditText::FieldLabel(edit)->isVisible());
    EXPECT_EQ(LabelColor(HelperEditText::FieldLabel(edit)), kError);

    // Still one of each, and a hidden edit takes its message with it.
    HelperEditText::SetMessage(edit, QStringLiteral("Again"), kError, true);
    // The message is searched for under the host because it is not a child of the edit. The
    // underline is one, so it is searched for there.
    EXPECT_EQ(host.findChildren<QLabel*>(QStringLiteral("MessageLabel")).size(), 1);
    EXPECT_EQ(edit->findChildren<QFrame*>(QStringLiteral("MessageRectangle")).size(), 1);
    // Qt hides child widgets together with their parent, but the message lies outside the edit. It
    // follows only because the helper reacts to the edit being hidden and shown.
    edit->hide();
    EXPECT_TRUE(message->isHidden());
    edit->show();
    EXPECT_TRUE(message->isVisible());
}

TEST(HelperEditText, MessagesOfTwoEditsStayApart)
{
    QWidget host;
    auto* first = new QLineEdit(&host);
    auto* second = new QLineEdit(&host);
    first->setGeometry(0, 0, 200, 50);
    second->setGeometry(0, 100, 200, 50);
    HelperEditText::SetMessage(first, QStringLiteral("one"), kError, true);
    HelperEditText::SetMessage(second, QStringLiteral("two"), kError, true);
    // Both labels have the same object name and lie outside their edits, so each lookup has to
    // find the label that belongs to the edit it is given.
    EXPECT_EQ(HelperEditText::MessageLabel(first)->text(), QStringLiteral("one"));
    EXPECT_EQ(HelperEditText::MessageLabel(second)->text(), QStringLiteral("two"));
}

TEST(HelperEditText, FloatAnimationRisesOnShowAndFallsBackOnHide)
{
    QWidget host;
    host.resize(300, 200);
    auto* label = new QLabel(QStringLiteral("caption"), &host);
    // The label is placed before the animation is created; the start value checked below equals
    // this position.
    label->move(16, 30);
    // Hidden first, so that the later show() is a real change the animation can react to.
    label->hide();
    host.show();

    QPropertyAnimation* animation = HelperEditText::CreateFloatAnimation(label);
    // The label is the parent, so the animation is deleted together with it.
    EXPECT_EQ(animation->parent(), label);
    EXPECT_EQ(animation->propertyName(), QByteArray("pos"));
    EXPECT_EQ(animation->startValue().toPoint(), QPoint(16, 30));
    // Only the height changes: from y 30 to y 8 with x still 16.
    EXPECT_EQ(animation->endValue().toPoint(), QPoint(16, 8));
    EXPECT_EQ(animation->duration(), 150);
    EXPECT_EQ(animation->easingCurve().type(), QEasingCurve::InQuad);

    // The state is read straight after show(), with no event loop in between, so the animation has
    // to be started by the show itself.
    label->show();
    EXPECT_EQ(animation->state(), QAbstractAnimation::Running);
    EXPECT_EQ(animation->direction(), QAbstractAnimation::Forward);
    // Hiding runs the same animation backwards, from wherever it is to its start value.
    label->hide();
    EXPECT_EQ(animation->state(), QAbstractAnimation::Running);
    EXPECT_EQ(animation->direction(), QAbstractAnimation::Backward);
}

TEST(HelperPosition, RoundsHalvesToEven)
{
    // A half goes to the even neighbour, so 1.5 and 2.5 both give 2, and -2.5 gives -2. Other
    // fractions go to the nearest whole number. Usual rounding away from zero would fail at 0.5
    // and 2.5.
    const std::vector<std::pair<double, int>> cases = {{0.5, 0},   {1.5, 2},   {2.5, 2},  {3.5, 4},
                                                       {2.4, 2},   {2.6, 3},   {-0.5, 0}, {-1.5, -2},
                                                       {-2.5, -2}, {-2.6, -3}, {7.0, 7}};
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(HelperPosition::RoundHalfEven(value), expected) << value;
}

TEST(HelperPosition, CentresTheOwnerInTheOrigin)
{
    struct Case {
        QSize Origin, Owner;
        QPoint Expected;
    };
    // Each coordinate is half the difference in size, as in (200 - 50) / 2 = 75 and (100 - 20) / 2
    // = 40. An owner larger than its origin gets a negative position: (40 - 60) / 2 = -10.
    const std::vector<Case> cases = {
        {{200, 100}, {50, 20}, {75, 40}},
        {{101, 51}, {50, 20}, {26, 16}}, // 25.5 -> 26, 15.5 -> 16
        {{103, 53}, {50, 20}, {26, 16}}, // 26.5 -> 26, 16.5 -> 16
        {{40, 40}, {60, 60}, {-10, -10}},
    };
    for (const Case& c : cases) {
        QWidget origin;
        origin.resize(c.Origin);
        // As a child of origin, the owner has a position relative to it, so the expected points
        // need no screen offset. Neither widget has to be shown.
        auto* owner = new QWidget(&origin);
        owner->resize(c.Owner);
        HelperPosition::SetCenter(&origin, owner);
        EXPECT_EQ(owner->pos(), c.Expected) << c.Origin.width() << "x" << c.Origin.height();
        // Updates must be on when SetCenter returns, or the widget would no longer repaint.
        EXPECT_TRUE(owner->updatesEnabled());
    }
}
