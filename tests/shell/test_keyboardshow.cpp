// The virtual-keyboard handler: its set-up errors, shifting the content so the focused field stays
// above the keyboard, putting it back, and the keys it handles.

#include "shell/OrvControlKeyboard.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace
{

// The main window's shape: a form, its scroll area vsMain and the screens' layout loFrame inside.
struct MainForm {
    // The constructor leaves the form shown and active, since keyboard focus lands in an active
    // window only and the tests call setFocus straight afterwards. With zero margins and no frame,
    // the scroll area fills the 800 by 600 form, so positions on the form can be worked out by
    // hand.
    MainForm()
    {
        Form.resize(800, 600);
        auto* formLayout = new QVBoxLayout(&Form);
        formLayout->setContentsMargins(0, 0, 0, 0);
        Scroll = new QScrollArea(&Form);
        Scroll->setFrameShape(QFrame::NoFrame);
        // A resizable widget makes Frame fill the viewport, so the stretch below can push
        // BottomEdit down to where a keyboard would cover it.
        Scroll->setWidgetResizable(true);
        // Both bars are hidden and take no room, yet the vertical bar keeps its value, which the
        // tests read as the current shift.
        Scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        Scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        formLayout->addWidget(Scroll);
        // Frame is made without a parent; setWidget below hands it to the scroll area, which then
        // owns it.
        Frame = new QWidget;
        auto* frameLayout = new QVBoxLayout(Frame);
        frameLayout->setContentsMargins(0, 0, 0, 0);
        TopEdit = new QLineEdit(Frame);
        TopEdit->setFixedHeight(40);
        BottomEdit = new QLineEdit(Frame);
        BottomEdit->setFixedHeight(40);
        frameLayout->addWidget(TopEdit);
        frameLayout->addStretch(1);
        frameLayout->addWidget(BottomEdit);
        // This gap puts the bottom of BottomEdit at 600 - 20 = 580.
        frameLayout->addSpacing(20);
        Scroll->setWidget(Frame);
        Form.show();
        Form.activateWindow();
        // A constructor cannot use the fatal ASSERT form, which returns from the function, so a
        // window that stays inactive is recorded and the test goes on.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&Form));
    }

    // A keyboard covering the bottom `height` pixels of the form, in screen coordinates.
    QRectF KeyboardAtBottom(int height) const
    {
        // For a height of 250 the top edge is 600 - 250 = 350 on the form, then mapped to the
        // screen, so the result does not depend on where the window was placed.
        return QRectF(Form.mapToGlobal(QPointF(0, Form.height() - height)), QSizeF(Form.width(), height));
    }
    // The y just below the widget, in form coordinates. It goes through the scrolled Frame, so the
    // same field gives 580 at rest and 350 once the content has moved up by 230.
    int BottomOnForm(QWidget* w) const { return w->mapTo(&Form, QPoint(0, w->height())).y(); }

    // Form is held by value and is the root of the widget tree, so destroying it deletes the
    // widgets behind the pointers below.
    QWidget Form;
    QScrollArea* Scroll = nullptr;
    QWidget* Frame = nullptr;
    QLineEdit* TopEdit = nullptr;
    QLineEdit* BottomEdit = nullptr;
};

} // namespace

// The form is looked for first, then the layout, then the scroll area. Every operation has to
// raise the same error for the same missing part, not CheckSetup alone.
TEST(TKeyboardShow, SetUpErrorsNameTheFirstMissingPartInOrder)
{
    QWidget form;
    QScrollArea scroll;
    QWidget layout;
    struct Case {
        QWidget* Form;
        QScrollArea* Scroll;
        QWidget* Layout;
        const char* Expected;
    };
    // The rows with two parts missing fix the order: with only the form given, the layout is named
    // and not the scroll area.
    const std::vector<Case> cases = {
        {nullptr, nullptr, nullptr, "Form not set!"},     {nullptr, &scroll, &layout, "Form not set!"},
        {&form, nullptr, nullptr, "Layout not set!"},     {&form, &scroll, nullptr, "Layout not set!"},
        {&form, nullptr, &layout, "VertScroll not set!"},
    };
    // The operations run one after another on the same object, so a call that raised must not
    // change what the next one reports.
    const std::vector<std::pair<const char*, std::function<void(TKeyboardShow&)>>> operations = {
        {"CheckSetup", [](TKeyboardShow& k) { k.CheckSetup(); }},
        {"HideKeyboard", [](TKeyboardShow& k) { k.HideKeyboard(); }},
        {"UpdateKBBounds", [](TKeyboardShow& k) { k.UpdateKBBounds(); }},
        {"RestorePosition", [](TKeyboardShow& k) { k.RestorePosition(); }},
        {"FocusChanged", [](TKeyboardShow& k) { k.FocusChanged(); }},
        {"KeyboardShown", [](TKeyboardShow& k) { k.KeyboardShown(QRectF(0, 300, 800, 300)); }},
        {"KeyboardHidden", [](TKeyboardShow& k) { k.KeyboardHidden(); }},
        {"KeyUp",
         [](TKeyboardShow& k) {
             // KeyUp can change the key and character it is given, so both need to be variables.
             int key = Qt::Key_Back;
             QChar keyChar;
             k.KeyUp(key, keyChar, Qt::NoModifier);
         }},
    };
    for (const Case& c : cases) {
        // Automatic events on: focus changes must not raise out of a signal while unset.
        TKeyboardShow keyboard(c.Form, c.Scroll, c.Layout, true);
        for (const auto& [name, run] : operations) {
            // Only the set-up error is caught; an exception of another type leaves the test body
            // and fails it.
            try {
                run(keyboard);
                ADD_FAILURE() << name << " did not raise " << c.Expected;
            } catch (const EKeyboardSetupError& error) {
                EXPECT_EQ(error.Message(), QString::fromLatin1(c.Expected)) << name;
            }
        }
    }
}

// Walks through one show and hide with automatic events off. The field ends at 580 and the
// keyboard starts at 350, so the content has to move up by 230.
TEST(TKeyboardShow, ShiftsACoveredFieldAboveTheKeyboardAndRestoresOnHide)
{
    MainForm main;
    TKeyboardShow keyboard(&main.Form, main.Scroll, main.Frame, false);
    // Height and position are taken before the keyboard shows, as the state that hiding must bring
    // back.
    const int frameHeight = main.Frame->height();
    const int fieldY = main.BottomEdit->y();
    // The focus is set first because KeyboardShown works from the field focused at that moment,
    // and this handler does not follow later changes.
    main.BottomEdit->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), main.BottomEdit);
    ASSERT_EQ(main.BottomOnForm(main.BottomEdit), 600 - 20);

    keyboard.KeyboardShown(main.KeyboardAtBottom(250));
    // The rectangle went in as screen coordinates and is kept in form coordinates.
    EXPECT_EQ(keyboard.KBBounds(), QRectF(0, 350, 800, 250));
    EXPECT_TRUE(keyboard.NeedOffset());
    // The field's bottom now meets the keyboard's top.
    EXPECT_EQ(main.Scroll->verticalScrollBar()->value(), 580 - 350);
    EXPECT_EQ(main.BottomOnForm(main.BottomEdit), 350);
    // The screens keep their height and layout: the room is added below them.
    EXPECT_EQ(main.BottomEdit->y(), fieldY);
    // contentsRect leaves out the margins, so an unchanged height here means the extra room was
    // added as margin and the fields were not stretched into it.
    EXPECT_EQ(main.Frame->contentsRect().height(), frameHeight);

    keyboard.HideKeyboard();
    EXPECT_FALSE(keyboard.NeedOffset());
    EXPECT_TRUE(keyboard.KBBounds().isEmpty());
    EXPECT_EQ(main.Scroll->verticalScrollBar()->value(), 0);
    EXPECT_EQ(main.Frame->height(), frameHeight);
    // Hiding has to take the added margin away too, or the frame would stay taller than the
    // viewport and could still be scrolled.
    EXPECT_EQ(main.Frame->contentsMargins(), QMargins());
    EXPECT_EQ(main.BottomOnForm(main.BottomEdit), 580);
}

// The top field ends at 40, far above the keyboard's edge at 350, so showing the keyboard must
// neither scroll nor add room.
TEST(TKeyboardShow, AFieldAboveTheKeyboardStaysWhereItIs)
{
    MainForm main;
    TKeyboardShow keyboard(&main.Form, main.Scroll, main.Frame, false);
    main.TopEdit->setFocus();
    keyboard.KeyboardShown(main.KeyboardAtBottom(250));
    EXPECT_FALSE(keyboard.NeedOffset());
    EXPECT_EQ(main.Scroll->verticalScrollBar()->value(), 0);
    EXPECT_EQ(main.Frame->height(), main.Scroll->viewport()->height());
}

// The last constructor argument turns automatic events on. KeyboardShown is called once, and from
// then on the focus changes alone must move the content.
TEST(TKeyboardShow, FollowsTheFocusWhileTheKeyboardShows)
{
    MainForm main;
    TKeyboardShow keyboard(&main.Form, main.Scroll, main.Frame, true);
    main.TopEdit->setFocus();
    keyboard.KeyboardShown(main.KeyboardAtBottom(250));
    EXPECT_FALSE(keyboard.NeedOffset());

    main.BottomEdit->setFocus();
    EXPECT_TRUE(keyboard.NeedOffset());
    EXPECT_EQ(main.BottomOnForm(main.BottomEdit), 350);

    // Going back to a field that is not covered undoes the shift while the keyboard is still up.
    main.TopEdit->setFocus();
    EXPECT_FALSE(keyboard.NeedOffset());
    EXPECT_EQ(main.Scroll->verticalScrollBar()->value(), 0);
}

// CalcContentBounds changes the rectangle in place, so the test sets it afresh before each call.
TEST(TKeyboardShow, ContentGrowsByTheRoomTheKeyboardTakes)
{
    MainForm main;
    TKeyboardShow keyboard(&main.Form, main.Scroll, main.Frame, false);
    QRectF content(0, 0, 800, 600);
    keyboard.CalcContentBounds(content);
    EXPECT_EQ(content.bottom(), 600) << "no keyboard, no change";

    main.BottomEdit->setFocus();
    keyboard.KeyboardShown(main.KeyboardAtBottom(250));
    content = QRectF(0, 0, 800, 600);
    keyboard.CalcContentBounds(content);
    // The bottom becomes the form's height plus the covered part: 600 + (600 - 350) = 850.
    EXPECT_EQ(content.bottom(), 2 * 600 - 350);
    // 1000 is already beyond 850, so nothing is added; the larger of the two wins.
    content = QRectF(0, 0, 800, 1000);
    keyboard.CalcContentBounds(content);
    EXPECT_EQ(content.bottom(), 1000) << "a taller content keeps its own bottom";
}

// KeyUp signals that it consumed a key by setting it to 0, and leaves other keys as they were.
TEST(TKeyboardShow, BackIsConsumedAndRestoresReturnAndOthersPassThrough)
{
    MainForm main;
    // Both passes use the same form, so the second one also relies on the first having put the
    // content back. Without a keyboard service the handler must behave the same.
    for (bool withService : {true, false}) {
        TKeyboardShow keyboard(&main.Form, main.Scroll, main.Frame, false);
        if (!withService)
            keyboard.SetServiceVirtualKeyboard(nullptr);
        main.BottomEdit->setFocus();
        keyboard.KeyboardShown(main.KeyboardAtBottom(250));
        ASSERT_TRUE(keyboard.NeedOffset());

        QChar keyChar;
        int key = Qt::Key_Return;
        keyboard.KeyUp(key, keyChar, Qt::NoModifier);
        EXPECT_EQ(key, Qt::Key_Return);
        key = Qt::Key_A;
        keyChar = u'a';
        keyboard.KeyUp(key, keyChar, Qt::NoModifier);
        EXPECT_EQ(key, Qt::Key_A);
        EXPECT_TRUE(keyboard.NeedOffset()) << "only Back (or a showing system keyboard) hides";

        key = Qt::Key_Back;
        keyboard.KeyUp(key, keyChar, Qt::NoModifier);
        EXPECT_EQ(key, 0) << "no system keyboard was showing, so Back is consumed";
        EXPECT_FALSE(keyboard.NeedOffset());
        EXPECT_EQ(main.Scroll->verticalScrollBar()->value(), 0);
    }
}
