#pragma once

// The sidebar: the program's main menu. Its entries are data (a menu text with a "data" array of
// entries naming screens, their order, grouping and icons), rebuilt completely on every load.

#include "shell/ListMenuModel.h"
#include "shell/StylePalette.h"

#include <QColor>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <memory>
#include <stdexcept>

class QFrame;
class QGraphicsDropShadowEffect;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QToolButton;
class TMultiView;
class TRecordSet;

// One entry on screen: a list row holding a copy of the entry template.
class TListMenuSideBar
{
public:
    QListWidgetItem* ListBoxItem = nullptr;
    QWidget* Layout = nullptr;
    QLabel* LabelText = nullptr;
    QLabel* Glyph = nullptr;
    QLabel* ImageDefault = nullptr;
    QLabel* ImageSelected = nullptr;
    QFrame* Background = nullptr;
    QGraphicsDropShadowEffect* Shadow = nullptr;
    QFrame* SelectedRect = nullptr;
    QListWidgetItem* MasterListBoxItem = nullptr;
    int Index = 0;     // row number in the menu record set
    int ItemIndex = 0; // position in ListMenu
    bool IsHaveSubMenu = false;
    bool IsSubMenu = false;
    bool IsSubMenuSelected = false;
    bool IsExpand = false;
};

class TFListMenu : public QWidget
{
    Q_OBJECT
public:
    // The data roles of a list row: its entry's position, the alias it opens, and its hint (the
    // caption; for a sub-entry the group's caption + "_sub").
    static constexpr int TagRole = Qt::UserRole;
    static constexpr int TagStringRole = Qt::UserRole + 1;
    static constexpr int HintRole = Qt::UserRole + 2;

    explicit TFListMenu(QWidget* parent = nullptr);
    ~TFListMenu() override;

    // Rebuilds the menu from JSONListMenu. Raises EListMenuError ("JSONListMenu Empty",
    // "JSONListMenu Parsing Failed", "config_splitview Not Found"); when it does, the entries on
    // screen are the previous ones.
    void LoadListMenu();
    // The same from rows already read (the signed-in user's menu) or from a model built already.
    void LoadListMenu(TRecordSet& rows);
    void LoadListMenu(const TListMenuModel& model);
    const TListMenuModel& Model() const { return FModel; }
    // Selects the first entry whose alias equals `name` ignoring case; no match changes nothing.
    void SetSelectedMenu(const QString& name);

    QString JSONListMenu() const { return FJSONListMenu; }
    void SetJSONListMenu(const QString& json) { FJSONListMenu = json; }
    QColor BaseColor() const { return FBaseColor; }
    void SetBaseColor(const QColor& value);
    bool AddShadow() const { return FAddShadow; }
    void SetAddShadow(bool value) { FAddShadow = value; }
    // Caption sizes in pixels at normal scale.
    double FontSizeDefault() const { return FFontSizeDefault; }
    void SetFontSizeDefault(double value) { FFontSizeDefault = value; }
    double FontSizeSelected() const { return FFontSizeSelected; }
    void SetFontSizeSelected(double value) { FFontSizeSelected = value; }
    TMultiView* MultiView() const { return FMultiView; }
    void SetMultiView(TMultiView* value) { FMultiView = value; }
    bool VisibleSearchbar() const { return FVisibleSearchbar; }
    void SetVisibleSearchbar(bool value);
    bool VisibleSidebar() const { return FVisibleSidebar; }
    void SetVisibleSidebar(bool value);
    bool Pined() const { return FPined; }
    void SetPined(bool value);

    // The entries, in list order (for the screens and tests that inspect the menu).
    const QList<TListMenuSideBar*>& ListMenu() const { return FListMenu; }

    // Controls, named as their objectName; made by the first menu load or show (null before).
    QFrame* background = nullptr;
    QWidget* loMain = nullptr;
    QListWidget* lbMenu = nullptr;
    QLineEdit* sbSearch = nullptr;
    QWidget* loHeader = nullptr;
    QLabel* imgLogo = nullptr;
    QLabel* lblProduct = nullptr;
    QLabel* lblProductSub = nullptr;
    QFrame* reLine = nullptr;
    QToolButton* btnPined = nullptr;
    QWidget* loTemp = nullptr;

public slots:
    void lbMenuItemClick(QListWidgetItem* item);
    void sbSearchTyping(const QString& text);
    void btnPinedClick();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void EnsureBuilt();
    void LayOutParts();
    TListMenuSideBar* CreateMenuEntry(int row, bool isSubMenu);
    void ClearMenu();
    void ResetSelection();
    void ShowEntryUnselected(TListMenuSideBar* entry);
    void SelectEntry(QListWidgetItem* item, bool resetOthers);
    void ExpandMenu(QListWidgetItem* item);
    void CollapseMenu(QListWidgetItem* item);
    void SetEntryIcon(QLabel* target, const QString& fileName);
    void ApplyDockMode(bool docked);
    TListMenuSideBar* EntryOf(QListWidgetItem* item) const;

    QList<TListMenuSideBar*> FListMenu;
    QList<bool> FListCheckMenu; // one flag per top entry
    TListMenuModel FModel;
    QString FJSONListMenu;
    QColor FBaseColor = QColor::fromRgba(StylePalette::Rgba("Amber"));
    bool FAddShadow = false;
    double FFontSizeDefault = 12.5;
    double FFontSizeSelected = 13;
    TMultiView* FMultiView = nullptr;
    bool FPined = false;
    bool FEnabledSearchbar = true;
    bool FVisibleSearchbar = true;
    bool FVisibleSidebar = false;
    // Bumped at every rebuild; an unfolding group stops when the menu was rebuilt under it.
    quint64 FGeneration = 0;
    // Rendered when first needed.
    QPixmap FArrowDown, FArrowUp, FPinFilled, FPin;
    bool FBuilt = false;     // the controls are made (see EnsureBuilt)
    bool FDecorated = false; // set up for its first show (see showEvent)
    const QPixmap& Glyph(QPixmap& cached, const char* path, int size);
};
