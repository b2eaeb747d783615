#pragma once

// An on-screen keyboard that types into a memo: digits, letters, "." and ",", BACKSPACE, SPACE and
// CLEAR. The owner screen embeds it and points FMemo at its memo.

#include <QString>
#include <QWidget>

class QFrame;
class QPlainTextEdit;
class QPushButton;

class TFKeyboard : public QWidget
{
    Q_OBJECT
public:
    explicit TFKeyboard(QWidget* parent = nullptr);

    // The memo the keys type into; none makes every key do nothing.
    QPlainTextEdit* FMemo = nullptr;
    // The keyboard's copy of the memo's text, from which every key rebuilds the memo. The owner sets
    // it when it loads a text into the memo and clears it when it empties the memo.
    QString FText;

    // Points FMemo at `memo` and keeps FText following what is typed into the memo by other means
    // (a hardware keyboard), so that the next key does not throw that typing away.
    void SetMemo(QPlainTextEdit* memo);

    // Every key gets `size` (pixels); BACKSPACE gets size / 2 + 1 so that its long caption fits.
    void SetFontSize(int size);

    QPushButton* btnClear = nullptr;     // BACKSPACE
    QPushButton* btnSpace = nullptr;     // SPACE
    QPushButton* btnClearText = nullptr; // CLEAR

    // The button that types `caption` ("A", "1", "."), or nullptr.
    QPushButton* Key(const QString& caption) const;

public slots:
    void btnClickClick(); // a character key: types its caption
    void btnSpaceClick();
    void btnClearClick();     // BACKSPACE
    void btnClearTextClick(); // CLEAR

private:
    void TypeCharacter(const QString& character);
    int PrepareCaret();
    void PutText(int caret);
    QPushButton* MakeKey(const QString& caption, const QString& name, int pixelSize);

    QFrame* FPanel = nullptr;
    QMetaObject::Connection FMemoSync;
};
