// The on-screen keyboard: its rows, the FText caret rules of the character keys, BACKSPACE and
// CLEAR, and the font sizes.

#include "shell/frKeyboard.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <map>

namespace
{

class KeyboardTest : public ::testing::Test
{
protected:
    // The window has to be active before the focus checks mean anything. A failed assertion in
    // SetUp makes GoogleTest skip the test body.
    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&Window);
        Memo = new QPlainTextEdit(&Window);
        Keyboard = new TFKeyboard(&Window);
        layout->addWidget(Memo);
        layout->addWidget(Keyboard);
        Window.resize(900, 520);
        Window.show();
        Window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Window));
    }

    // The owner loads a text: into the memo and into FText.
    void Load(const QString& text, int caret)
    {
        // The members are set directly, without SetMemo, so FText and the memo have to be given
        // the same text here.
        Keyboard->FMemo = Memo;
        Keyboard->FText = text;
        Memo->setPlainText(text);
        // The caret comes last because setPlainText moves it back to the start.
        SetCaret(caret);
    }
    void SetCaret(int caret)
    {
        // textCursor() returns a copy, so moving it has no effect on the memo until it is set
        // again.
        QTextCursor cursor = Memo->textCursor();
        cursor.setPosition(caret);
        Memo->setTextCursor(cursor);
    }
    int Caret() const { return Memo->textCursor().position(); }
    // A real mouse click on the key with this caption, so focus handling is tested along with the
    // text. An unknown caption fails here instead of clicking on null.
    void Press(const QString& caption)
    {
        QPushButton* key = Keyboard->Key(caption);
        ASSERT_NE(key, nullptr) << caption.toStdString();
        QTest::mouseClick(key, Qt::LeftButton);
    }

    QWidget Window;
    QPlainTextEdit* Memo = nullptr;
    TFKeyboard* Keyboard = nullptr;
};

struct KeyCase {
    const char* Text;
    int Caret;
    const char* Key;
    const char* Expected;
    int ExpectedCaret;
};

// GoogleTest finds this through the namespace of KeyCase and uses it to describe a failing case in
// readable form.
void PrintTo(const KeyCase& c, std::ostream* os)
{
    *os << '"' << c.Text << "\" caret " << c.Caret << " key " << c.Key;
}

// KeyboardTest also serves tests without parameters, so the parameter comes in through a second
// base class.
class KeyboardKeyTest : public KeyboardTest, public ::testing::WithParamInterface<KeyCase>
{
};

} // namespace

TEST_P(KeyboardKeyTest, RebuildsTheMemoFromFText)
{
    const KeyCase& c = GetParam();
    Load(QString::fromUtf8(c.Text), c.Caret);
    Press(QString::fromUtf8(c.Key));
    // A key changes FText and rebuilds the memo from it, so both have to hold the same result.
    EXPECT_EQ(Keyboard->FText, QString::fromUtf8(c.Expected));
    EXPECT_EQ(Memo->toPlainText(), QString::fromUtf8(c.Expected));
    EXPECT_EQ(Caret(), c.ExpectedCaret);
    // Clicking a key must leave the focus in the memo, where typing on a hardware keyboard can go
    // on.
    EXPECT_EQ(QApplication::focusWidget(), Memo);
}

// Caret 0 is treated as the end for BACKSPACE too: "ABC" with caret 0 loses the C and ends as "AB"
// with caret 2. With caret 1 it loses the A instead, and the caret lands on 0.
INSTANTIATE_TEST_SUITE_P(Cases, KeyboardKeyTest,
                         ::testing::Values(
                             // A caret inside the text inserts there.
                             KeyCase{"AB", 1, "X", "AXB", 2}, KeyCase{"AB", 2, "X", "ABX", 3},
                             // A caret at the very start counts as at the end.
                             KeyCase{"AB", 0, "X", "ABX", 3}, KeyCase{"", 0, "Q", "Q", 1},
                             KeyCase{"AB", 1, "SPACE", "A B", 2}, KeyCase{"AB", 1, ".", "A.B", 2},
                             KeyCase{"AB", 2, ",", "AB,", 3}, KeyCase{"AB", 1, "7", "A7B", 2},
                             // BACKSPACE deletes the character left of the caret.
                             KeyCase{"ABC", 3, "BACKSPACE", "AB", 2}, KeyCase{"ABC", 2, "BACKSPACE", "AC", 1},
                             KeyCase{"ABC", 1, "BACKSPACE", "BC", 0}, KeyCase{"ABC", 0, "BACKSPACE", "AB", 2},
                             KeyCase{"", 0, "BACKSPACE", "", 0}));

TEST_F(KeyboardTest, TypingAWordKeepsTheCaretAfterTheLastKey)
{
    Load(QString(), 0);
    for (const char* key : {"N", "O", "SPACE", "I", "C", "E"})
        Press(QString::fromLatin1(key));
    EXPECT_EQ(Memo->toPlainText(), QStringLiteral("NO ICE"));
    // The caret is put after "NO". The first BACKSPACE removes the O and the second the N, which
    // leaves the caret at 0 with the space still in front of ICE.
    SetCaret(2);
    Press(QStringLiteral("BACKSPACE"));
    Press(QStringLiteral("BACKSPACE"));
    EXPECT_EQ(Memo->toPlainText(), QStringLiteral(" ICE"));
    EXPECT_EQ(Caret(), 0);
}

TEST_F(KeyboardTest, ClearEmptiesTextAndMemo)
{
    Load(QStringLiteral("extra spicy"), 5);
    Press(QStringLiteral("CLEAR"));
    EXPECT_TRUE(Keyboard->FText.isEmpty());
    EXPECT_TRUE(Memo->toPlainText().isEmpty());

    // CLEAR empties FText even when there is no memo, unlike the keys in the next test.
    Keyboard->FMemo = nullptr;
    Keyboard->FText = QStringLiteral("left over");
    Press(QStringLiteral("CLEAR"));
    EXPECT_TRUE(Keyboard->FText.isEmpty());
}

TEST_F(KeyboardTest, KeysDoNothingWithoutAMemo)
{
    // Both texts are filled by hand, so a key that changed either of them without a memo would
    // show up.
    Keyboard->FMemo = nullptr;
    Keyboard->FText = QStringLiteral("AB");
    Memo->setPlainText(QStringLiteral("AB"));
    for (const char* key : {"X", "SPACE", "BACKSPACE"})
        Press(QString::fromLatin1(key));
    EXPECT_EQ(Keyboard->FText, QStringLiteral("AB"));
    EXPECT_EQ(Memo->toPlainText(), QStringLiteral("AB"));
}

TEST_F(KeyboardTest, SetMemoKeepsWhatWasTypedOnAHardwareKeyboard)
{
    // SetMemo makes FText follow the memo's own changes. Otherwise the X key would rebuild the
    // memo from an outdated FText and lose the words typed before it.
    Keyboard->SetMemo(Memo);
    Memo->setFocus();
    QTest::keyClicks(Memo, QStringLiteral("no salt"));
    EXPECT_EQ(Keyboard->FText, QStringLiteral("no salt"));
    Press(QStringLiteral("X"));
    EXPECT_EQ(Memo->toPlainText(), QStringLiteral("no saltX"));
}

TEST_F(KeyboardTest, FiveRowsOfEqualHeightInTheirOrder)
{
    const std::vector<QStringList> rows = {
        QStringLiteral("1 2 3 4 5 6 7 8 9 0").split(u' '),
        QStringLiteral("Q W E R T Y U I O P").split(u' '),
        QStringLiteral("A S D F G H J K L").split(u' '),
        QStringLiteral(". Z X C V B N M BACKSPACE ,").split(u' '),
        QStringLiteral("SPACE CLEAR").split(u' '),
    };
    std::map<int, QStringList> byRow; // key centre y -> captions left to right
    const auto keys = Keyboard->findChildren<QPushButton*>();
    // Keys in one row share the height of their centre, and the map sorts rows from top to bottom.
    for (QPushButton* key : keys)
        byRow[key->mapTo(Keyboard, key->rect().center()).y()].append(key->text());
    // The loop below indexes rows once for each group, so the counts have to match first.
    ASSERT_EQ(byRow.size(), rows.size());

    std::vector<int> heights;
    int index = 0;
    for (auto& [y, captions] : byRow) {
        // findChildren does not promise an order by position, so the captions are sorted by the x
        // position of their keys.
        std::sort(captions.begin(), captions.end(), [&](const QString& a, const QString& b) {
            return Keyboard->Key(a)->mapTo(Keyboard, QPoint()).x() <
                   Keyboard->Key(b)->mapTo(Keyboard, QPoint()).x();
        });
        EXPECT_EQ(captions, rows[index]) << "row " << index + 1;
        heights.push_back(Keyboard->Key(captions.first())->height());
        ++index;
    }
    // A layout divides its height into whole pixels, so rows may differ by one.
    for (int height : heights)
        EXPECT_NEAR(height, heights.front(), 1);

    // Despite its name, btnClear is the BACKSPACE key; btnClearText is a separate button.
    EXPECT_EQ(Keyboard->btnClear->text(), QStringLiteral("BACKSPACE"));
    EXPECT_EQ(Keyboard->btnClear->objectName(), QStringLiteral("btnClear"));
    EXPECT_EQ(Keyboard->btnSpace->objectName(), QStringLiteral("btnSpace"));
    EXPECT_EQ(Keyboard->btnClearText->objectName(), QStringLiteral("btnClearText"));
    // With this policy a click does not take the focus away from the memo.
    for (QPushButton* key : keys)
        EXPECT_EQ(key->focusPolicy(), Qt::NoFocus) << key->text().toStdString();
}

TEST_F(KeyboardTest, FontSizes)
{
    auto size = [&](const char* caption) {
        return Keyboard->Key(QString::fromLatin1(caption))->font().pixelSize();
    };
    EXPECT_EQ(size("Q"), 20);
    EXPECT_EQ(size("SPACE"), 20);
    EXPECT_EQ(size("."), 25);
    EXPECT_EQ(size(","), 25);
    EXPECT_EQ(size("BACKSPACE"), 8);
    EXPECT_EQ(size("CLEAR"), 8);

    // The BACKSPACE sizes fit half the requested size, rounded down, plus one: 20 gives 11, 7
    // gives 4 and 31 gives 16.
    for (const auto& [requested, backspace] : std::vector<std::pair<int, int>>{{20, 11}, {7, 4}, {31, 16}}) {
        Keyboard->SetFontSize(requested);
        const auto keys = Keyboard->findChildren<QPushButton*>();
        for (QPushButton* key : keys) {
            // Fonts from a style sheet take effect when a widget is polished, so this is done
            // before the size is read.
            key->ensurePolished();
            // Only BACKSPACE gets a reduced size here. CLEAR starts out at 8 as well but takes the
            // requested size.
            const int expected = key == Keyboard->btnClear ? backspace : requested;
            EXPECT_EQ(key->font().pixelSize(), expected) << key->text().toStdString() << " at " << requested;
        }
    }
}
