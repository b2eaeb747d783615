#pragma once

// The one list screen the menu is kept with. All rows of the server's list arrive in one request;
// the list shows them in batches as it is scrolled (16, then 6 at each scroll to the end); the
// search narrows the request; an input panel adds or edits a row; a delete asks first and then
// turns the row's "active" off. A screen on this base gives its columns, its row, its edits, its
// checks and its endpoints; the sequence of load, save, reload and delete is written here only.

#include "foundation/OrvHelperMemoryTable.h"
#include "shell/BackgroundTask.h"
#include "shell/TFrame.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QVBoxLayout;
class ServerApi;
class TFConfirmation;
class TInputPanel;
class TRecordSet;

struct TInputRefusal;

class TFCatalogue : public TFrame
{
    Q_OBJECT
public:
    struct TColumn {
        QString Caption;
        int Stretch;
    };
    struct TSetup {
        QString ObjectName;    // "FCategory"
        QString Title;         // the header
        QString SearchPrompt;  // the search edit's prompt
        QString AddCaption;    // empty: a list-only screen (no add, edit, delete or input panel)
        QString LoadText;      // the overlay while the list loads
        QString DeleteCaption; // the delete confirmation's caption
        QString UpdatePath;    // the endpoint of an edit and of a delete
        QList<TColumn> Columns;
        bool Searchable = true; // the search button (and Enter) search
        int MaxViewWidth = 830; // the list and header are centred at most this wide
        int RowHeight = 64;
    };

    TFCatalogue(const TSetup& setup, QWidget* parent);
    ~TFCatalogue() override;

    void Show() override;
    void Back() override;

    // All rows of the last load, in server order.
    TRecordSet& QData() const { return *FData; }
    // A load or a batch fill is running.
    bool IsLoadData() const;
    // The record number of the next row the list will show (1-based).
    int PositionIndex() const { return FPositionIndex; }
    bool IsInsert() const { return FIsInsert; }
    TBackgroundTask* Task() const { return FTask; }
    const TSetup& Setup() const { return FSetup; }
    // A row's created date as the lists show it ("Wednesday, 16 Dec 2026"); text that is no date
    // is shown as it is.
    static QString CreatedText(const QString& cdt);

    QLabel* lblTitle;
    QLabel* lblDate;
    QLineEdit* edSearch;
    QPushButton* searchData;
    QPushButton* btnAdd = nullptr;
    QWidget* loHeaderItem;
    QListWidget* lbData;
    TInputPanel* loInput = nullptr;
    QFrame* reInput = nullptr;
    QLabel* lblInputTitle = nullptr;
    QPushButton* btnCloseInput = nullptr;
    QPushButton* btnProcess = nullptr;
    TFConfirmation* FConfirmation = nullptr;

public slots:
    virtual void btnAddClick();
    void btnProcessClick();
    virtual void btnTCEditClick(int recNo);
    void btnTCDeleteClick(int recNo);
    void reInputClick();
    virtual void searchDataClick();
    void lbDataViewportPositionChange();

protected:
    // --- what a screen gives ---
    // Fetches the list into `rows` (worker thread); false leaves the error layout in `rows`.
    virtual bool LoadRows(const ServerApi& api, const QString& keyword, TRecordSet& rows) const = 0;
    // Fills a row of the list from the current row of `data` into `grid`, whose columns are the
    // setup's; false when the row cannot be shown (the batch stops there).
    virtual bool AddRow(QFrame* row, QGridLayout* grid, TRecordSet& data) = 0;
    // Empties the input edits (add mode is set by the base).
    virtual void ClearInput() {}
    // Copies the current row of `data` into the edits for an edit.
    virtual void FillInput(TRecordSet& data) { Q_UNUSED(data); }
    // The first refusal of the input, or nothing when it may be saved.
    virtual std::optional<TInputRefusal> CheckInput() const;
    // Starts the insert (through RunSave); false when it was refused before anything was sent.
    virtual bool Insert() { return false; }
    // The fields an edit replaces, as "name=value" lines, from the edits.
    virtual TNameValueList Replaced() const { return {}; }
    // Starts the update of the row at `recNo` with the whole-row body already made.
    virtual bool Update(int recNo, const TNameValueList& body);
    // After every successful insert, update or delete.
    virtual void Changed() {}
    // After a batch was added to the list: the rows just added.
    virtual void RowsAdded(const QList<QFrame*>& rows) { Q_UNUSED(rows); }
    // Work to add to a load (worker thread, given the rows just loaded), decided on the UI thread
    // when the load starts; its UI step runs after the rows are shown. Empty for none.
    using TExtraLoad = std::function<TBackgroundTask::TUiStep(const ServerApi&, TRecordSet& rows)>;
    virtual TExtraLoad ExtraLoad() { return {}; }
    virtual void PrepareShow();

    // --- what the base offers a screen ---
    // The row of the search edit, where a screen may add a button.
    QHBoxLayout* SearchBar() const { return FSearchBar; }
    // A caption and a one-line edit on the input panel; `digits` admits only 0-9 (a number pad).
    QLineEdit* AddInputEdit(const QString& name, const QString& caption, const QString& prompt, bool digits);
    // Runs `save` (worker thread; false with the error layout in its record set, or ETaskError)
    // behind the overlay `overlay`; on success the list loads again, the panel is hidden and
    // emptied and Changed() runs; on failure the error is shown and the panel keeps its values.
    using TSave = std::function<bool(const ServerApi&, TRecordSet& reply)>;
    bool RunSave(const QString& overlay, TSave save);
    // Empties the list and loads it again with the search text.
    void Reload();
    void LoadData();
    void FillData(int total);
    // Shows a refusal: an Information toast, the focus on its field.
    void Refuse(const TInputRefusal& refusal);
    // The label of a column in `grid`.
    QLabel* ColumnLabel(QFrame* row, QGridLayout* grid, int column, const QString& name, const QString& text,
                        bool bold = false);

    // The record set a load fills: replaced (never changed under a running task) by each load.
    std::shared_ptr<TRecordSet> FData;
    TBackgroundTask* FTask;

private:
    void BuildHeader(QWidget* view, QVBoxLayout* rows);
    void BuildList(QWidget* view, QVBoxLayout* rows);
    void BuildInputPanel();
    void ShowRows(std::shared_ptr<TRecordSet> rows);
    QFrame* MakeRow(int recNo);
    void Delete(int recNo);

    TSetup FSetup;
    QHBoxLayout* FSearchBar = nullptr;
    int FPositionIndex = 1;
    bool FIsInsert = true;
    bool FFilling = false;
    int FEditRecNo = 0;
};
