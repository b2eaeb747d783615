#pragma once

// A self-contained date picker: a darkened background with a card at the top showing a month
// grid, the month name and year in a coloured header and previous/next arrows. The year opens a
// page of twelve years, the month name the twelve months; a day tap selects it. Tapping the
// background closes the picker. A host reads the choice from DateSelected (or DateTimeSelected()).

#include "shell/OverlayCard.h"

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QLabel>
#include <QList>
#include <QWidget>

class QFrame;
class QTimer;
class QToolButton;

// One cell of the calendar grid; Tag carries a month or a year in those views.
class TCalenderItem : public QLabel
{
    Q_OBJECT
public:
    explicit TCalenderItem(QWidget* parent = nullptr);
    int Tag = 0;
    int Index = 0;
    // The cell's look, which the style sheet colours: "weekday", "blank", "past" or "future"
    // (days to come, and the month and year cells).
    void SetLook(const QString& look);
    QString Look() const;
    void SetFont(int pixelSize, bool bold);

private:
    int FPixelSize = 0;
    bool FBold = false;
};

// The grid: cells of equal, square size laid out row by row in a number of columns.
class TCalenderList : public QWidget
{
    Q_OBJECT
public:
    explicit TCalenderList(QWidget* parent = nullptr);

    void Clear();
    void SetColumns(int columns);
    int Columns() const { return FColumns; }
    double CellSize() const; // width / columns
    TCalenderItem* AddItem(const QString& text);
    int Count() const { return static_cast<int>(FItems.size()); }
    TCalenderItem* Item(int index) const { return FItems.at(index); }
    int ContentHeight() const; // the rows' total height
    int Tag = 0;

signals:
    void ItemClick(TCalenderItem* item);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void TapAt(QPoint pos);
    void PlaceItem(TCalenderItem* item) const;
    QList<TCalenderItem*> FItems;
    int FColumns = 7;
};

// A filled (or outlined) circle inscribed in its rectangle, with a centred label.
class TCalenderCircle : public QWidget
{
    Q_OBJECT
public:
    TCalenderCircle(const QColor& fill, const QColor& stroke, int strokeWidth, QWidget* parent = nullptr);
    QLabel* Text() const { return FText; }
    QColor Fill() const { return FFill; }
    QColor Stroke() const { return FStroke; }
    int StrokeWidth() const { return FStrokeWidth; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QColor FFill;
    QColor FStroke;
    int FStrokeWidth;
    QLabel* FText;
};

class TFCalender : public TOverlayCard
{
    Q_OBJECT
public:
    explicit TFCalender(QWidget* owner = nullptr);

    // Which view is shown; exactly one is set after any rebuild.
    bool IsDate = false;
    bool IsMonth = false;
    bool IsYear = false;

    QDateTime DateTimeSelected() const { return FDateTimeSelected; }
    QDate SelectedDate() const { return FDateTimeSelected.date(); }
    // Opens the picker on `value`'s month with that day selected.
    void SetDateTimeSelected(const QDateTime& value);

    // The views; each rebuilds the grid.
    void ShowDays(const QDate& date);
    void ShowMonths();
    void ShowYears(int year);

    // The year and month the header shows (in the year view: the page's first year).
    int YearShown() const;
    int MonthShown() const;

    QWidget* background = nullptr;
    QWidget* loDate = nullptr;
    QFrame* reDate = nullptr;
    QFrame* reHeader = nullptr;
    QLabel* lblYear = nullptr;
    QLabel* lblMonth = nullptr;
    QToolButton* Previous = nullptr;
    QToolButton* Next = nullptr;
    TCalenderList* lbDate = nullptr;
    TCalenderCircle* ciSelected = nullptr;
    QLabel* lblText = nullptr;
    TCalenderCircle* ciTempDateNow = nullptr;
    QLabel* lblTextNow = nullptr;
    QTimer* tiResize = nullptr;

signals:
    // A day was tapped in the day view.
    void DateSelected(const QDate& date);

public slots:
    void backgroundClick();
    void lblYearClick();
    void lblMonthClick();
    void PreviousClick();
    void NextClick();
    void lbDateItemClick(TCalenderItem* item);
    void tiResizeTimer();

protected:
    QRect CardGeometry() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ResetMode();
    void StoreSelection();
    void Step(int direction);
    void ParkSelection(); // ciSelected back to the frame, hidden
    void PlaceSelection(TCalenderItem* cell, int day);
    void PlaceTodayMark(TCalenderItem* cell, int day);
    void SetHeaderHeight(int height);
    QRect CardRect(int height) const;
    void LayoutHeader();

    QDateTime FDateTimeSelected;
    quint16 FDateSelected = 0;
    quint16 FMonthSelected = 0;
    quint16 FYearSelected = 0;
    int FHeaderHeight = 0;
};
