#pragma once

// The products the order screen sells: name, description, price, category, picture and the
// out-of-stock switch. The list searches 300 ms after the last key; each batch of rows fetches its
// missing pictures in parallel; a chosen picture is prepared (upright, scaled down, JPEG under a
// new name) and uploaded before the product is saved.

#include "catalogue/frCatalogue.h"

#include <QSet>

class QComboBox;
class QPlainTextEdit;
class QTimer;
class TCategoryChoice;
class TToggleSwitch;

class TFProduct : public TFCatalogue
{
    Q_OBJECT
public:
    // `categories` is shared with the category and modifier class screens; a screen made without
    // one keeps its own.
    explicit TFProduct(QWidget* parent = nullptr, std::shared_ptr<TCategoryChoice> categories = {});
    ~TFProduct() override;

    // The category choice's rows; empty until loaded, and emptied by the category and modifier
    // class screens after a change so that the choice is loaded again when next needed.
    TRecordSet& QCategory() const;
    void ForgetCategories();
    // The picture of the product in the input panel (a file name in the image folder), or empty.
    QString TransImageName() const { return FTransImageName; }
    // Takes the picture at `sourcePath` for the product in the input panel. False (and an
    // Information toast) when it is no picture or cannot be stored; the previous choice stays.
    bool SetProductImage(const QString& sourcePath);
    TBackgroundTask* PictureTask() const { return FPictureTask; }

    QLabel* reImage;
    QPushButton* CornerButton1;
    QLineEdit* edName;
    QPlainTextEdit* memDescription;
    QLineEdit* edPrice;
    QComboBox* cbCategory;
    QLabel* lblCategoryMissing; // shown while the product's own category is not in the choice
    QTimer* tiLoad;

    // Asks for the picture file; a test puts its own chooser here.
    static inline std::function<QString(QWidget*)> ChooseFile;

public slots:
    void btnAddClick() override;
    void btnTCEditClick(int recNo) override;
    void CornerButton1Click();
    void edSearchTyping();
    void tiLoadTimer();
    void swTempSwitch(int recNo, TToggleSwitch* toggle);
    void searchDataClick() override;

protected:
    bool LoadRows(const ServerApi& api, const QString& keyword, TRecordSet& rows) const override;
    bool AddRow(QFrame* row, QGridLayout* grid, TRecordSet& data) override;
    void ClearInput() override;
    void FillInput(TRecordSet& data) override;
    std::optional<TInputRefusal> CheckInput() const override;
    bool Insert() override;
    TNameValueList Replaced() const override;
    bool Update(int recNo, const TNameValueList& body) override;
    void RowsAdded(const QList<QFrame*>& rows) override;
    TExtraLoad ExtraLoad() override;

private:
    bool CategoriesMissing() const;
    // Runs `then` once the category choice holds the categories (at once when it does).
    void WithCategories(std::function<void()> then);
    void ShowCategories(std::shared_ptr<TRecordSet> rows);
    // Loads the category choice (worker thread); the UI step shows it, or the failure.
    TBackgroundTask::TUiStep LoadCategory(const ServerApi& api, const QString& keyword);
    QString ChosenCategoryId() const;
    // Chooses the product's category (by its id; by its name for a row without one).
    void ShowCategoryOf(const QString& id, const QString& name);
    void ShowPreview(const QString& imageName);
    // The upload a save starts with; false with the refusal shown when the file cannot go.
    bool PictureToUpload(const QString& rowImageName, QString* name);
    void DownloadImage();

    std::shared_ptr<TCategoryChoice> FCategory;
    QString FTransImageName;
    TBackgroundTask* FPictureTask;
    // Picture boxes still to fill: (box, image name), taken in batches by DownloadImage.
    QList<QPair<QPointer<QLabel>, QString>> FPendingPictures;
};
