/*
 * Lays out a grid of push buttons and turns their clicks into edits of a text copy, which is then
 * written back to the memo as a whole. Each character or BACKSPACE click takes the caret from the
 * memo, changes FText at that position, and replaces the memo's text and caret. FText and the memo
 * must therefore hold the same text before a key is tapped; SetMemo keeps them equal by listening
 * to the memo's changes.
 */
#include "frKeyboard.h"

#include "shell/StyleBook.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

#include <algorithm>

namespace
{

constexpr int kKeyFontSize = 20;
constexpr int kPunctuationFontSize = 25;
constexpr int kCommandFontSize = 8;
// Every row is ten key units wide; a key takes two units so that row 3 can be offset by half a key.
constexpr int kKeyUnits = 2;

QString KeyName(const QString& caption)
{
    if (caption == QLatin1String("."))
        return QStringLiteral("btnKeyDot");
    if (caption == QLatin1String(","))
        return QStringLiteral("btnKeyComma");
    // The caption becomes part of the object name: "Q" gives btnKeyQ, "7" gives btnKey7.
    return QStringLiteral("btnKey") + caption;
}

} // namespace

TFKeyboard::TFKeyboard(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TFKeyboard"));
    resize(900, 400);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    FPanel = new QFrame(this);
    FPanel->setObjectName(QStringLiteral("rePanel"));
    outer->addWidget(FPanel);

    auto* rows = new QVBoxLayout(FPanel);
    rows->setContentsMargins(14, 14, 14, 14);
    rows->setSpacing(8);

    // Adds one row whose widths come from stretch factors. The offset row has nine keys of two
    // units plus one unit at each end, 9 * 2 + 2 = 20, the same total as ten full keys.
    auto addRow = [&](const QStringList& captions, bool offsetHalfKey) {
        auto* row = new QHBoxLayout();
        row->setSpacing(8);
        if (offsetHalfKey)
            row->addStretch(1);
        for (const QString& caption : captions) {
            QPushButton* key;
            if (caption == QLatin1String("BACKSPACE")) {
                key = MakeKey(caption, QStringLiteral("btnClear"), kCommandFontSize);
                btnClear = key;
                connect(key, &QPushButton::clicked, this, &TFKeyboard::btnClearClick);
            } else {
                const bool punctuation = caption == QLatin1String(".") || caption == QLatin1String(",");
                key = MakeKey(caption, KeyName(caption), punctuation ? kPunctuationFontSize : kKeyFontSize);
                // One slot serves all character keys and types the caption of the button that sent
                // the click, so changing a caption changes what is typed.
                connect(key, &QPushButton::clicked, this, &TFKeyboard::btnClickClick);
            }
            // BACKSPACE is a key and a half wide so that its caption stays legible on a narrow keyboard.
            row->addWidget(key, key == btnClear ? kKeyUnits * 3 / 2 : kKeyUnits);
        }
        if (offsetHalfKey)
            row->addStretch(1);
        rows->addLayout(row, 1);
    };

    addRow(QStringLiteral("1 2 3 4 5 6 7 8 9 0").split(u' '), false);
    addRow(QStringLiteral("Q W E R T Y U I O P").split(u' '), false);
    addRow(QStringLiteral("A S D F G H J K L").split(u' '), true);
    addRow(QStringLiteral(". Z X C V B N M BACKSPACE ,").split(u' '), false);

    auto* last = new QHBoxLayout();
    last->setSpacing(8);
    btnSpace = MakeKey(QStringLiteral("SPACE"), QStringLiteral("btnSpace"), kKeyFontSize);
    connect(btnSpace, &QPushButton::clicked, this, &TFKeyboard::btnSpaceClick);
    btnClearText = MakeKey(QStringLiteral("CLEAR"), QStringLiteral("btnClearText"), kCommandFontSize);
    connect(btnClearText, &QPushButton::clicked, this, &TFKeyboard::btnClearTextClick);
    // The factors are 14 and 6, again 20 units in total, so SPACE spans about seven keys and CLEAR
    // three.
    last->addWidget(btnSpace, 7 * kKeyUnits);
    last->addWidget(btnClearText, 3 * kKeyUnits);
    rows->addLayout(last, 1);
}

QPushButton* TFKeyboard::MakeKey(const QString& caption, const QString& name, int pixelSize)
{
    auto* key = new QPushButton(caption, FPanel);
    key->setObjectName(name);
    key->setProperty(StyleBook::StyleProperty, QStringLiteral("btnNumber"));
    // Keys never take the focus, so the memo keeps its caret while typing.
    key->setFocusPolicy(Qt::NoFocus);
    // With the size hints ignored, the layout divides the space by stretch alone; a long caption
    // cannot widen its key.
    key->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    StyleBook::SetFontPixelSize(key, pixelSize);
    return key;
}

QPushButton* TFKeyboard::Key(const QString& caption) const
{
    const auto keys = findChildren<QPushButton*>();
    for (QPushButton* key : keys) {
        // The match is exact and case-sensitive, so "a" finds nothing. The command keys are found
        // by their captions as well.
        if (key->text() == caption)
            return key;
    }
    return nullptr;
}

void TFKeyboard::SetMemo(QPlainTextEdit* memo)
{
    // The previous memo must stop writing into FText before another one takes over. On the first
    // call the connection is empty and this does nothing.
    disconnect(FMemoSync);
    FMemo = memo;
    if (!memo)
        return;
    FText = memo->toPlainText();
    FMemoSync = connect(memo, &QPlainTextEdit::textChanged, this, [this, memo] {
        // FMemo is public and can be repointed without SetMemo; changes in the memo connected here
        // are then ignored.
        if (FMemo == memo)
            FText = memo->toPlainText();
    });
}

void TFKeyboard::SetFontSize(int size)
{
    const auto keys = findChildren<QPushButton*>();
    // Replaces the separate sizes from the constructor, punctuation and CLEAR included. For size
    // 20, BACKSPACE gets 20 / 2 + 1 = 11.
    for (QPushButton* key : keys)
        StyleBook::SetFontPixelSize(key, key == btnClear ? size / 2 + 1 : size);
}

// A caret at the very start counts as being at the end, so a key tapped before the memo was ever
// touched appends instead of prepending.
int TFKeyboard::PrepareCaret()
{
    // Needs a memo; the callers check FMemo first. The moved cursor is a copy, so it has to be set
    // back on the memo to take effect.
    QTextCursor cursor = FMemo->textCursor();
    if (cursor.position() == 0) {
        cursor.movePosition(QTextCursor::End);
        FMemo->setTextCursor(cursor);
    }
    return FMemo->textCursor().position();
}

void TFKeyboard::PutText(int caret)
{
    // Replacing the text puts the caret at the start, which is why it is set again below.
    FMemo->setPlainText(FText);
    QTextCursor cursor = FMemo->textCursor();
    // characterCount() includes the final paragraph separator, so the last valid position is one
    // less: an empty document counts 1 and allows only position 0.
    cursor.setPosition(std::clamp(caret, 0, static_cast<int>(FMemo->document()->characterCount()) - 1));
    FMemo->setTextCursor(cursor);
    FMemo->setFocus(Qt::OtherFocusReason);
}

void TFKeyboard::TypeCharacter(const QString& character)
{
    if (!FMemo)
        return;
    const int caret = PrepareCaret();
    // With "AB" and the caret at 1, typing "X" gives "A" + "X" + "B" and the caret moves to 2. If
    // FText is shorter than the caret position, the character is appended.
    FText = FText.left(caret) + character + FText.mid(caret);
    PutText(caret + 1);
}

void TFKeyboard::btnClickClick()
{
    if (auto* key = qobject_cast<QPushButton*>(sender()))
        TypeCharacter(key->text());
}

void TFKeyboard::btnSpaceClick()
{
    TypeCharacter(QStringLiteral(" "));
}

void TFKeyboard::btnClearClick()
{
    if (!FMemo)
        return;
    const int caret = PrepareCaret();
    // With "ABC" and the caret at 3, the character at index 2 goes, leaving "AB" and the caret at
    // 2. In an empty memo the caret is 0 and nothing is removed.
    if (caret > 0 && caret <= FText.size())
        FText.remove(caret - 1, 1);
    PutText(std::max(caret - 1, 0));
}

void TFKeyboard::btnClearTextClick()
{
    // The copy is emptied even when no memo is set. The memo is cleared directly, not through
    // PutText, so CLEAR does not give it the focus.
    FText.clear();
    if (FMemo)
        FMemo->setPlainText(QString());
}
