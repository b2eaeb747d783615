/*
 * Lists the products with picture, price, category and an out-of-stock switch, and edits them in
 * an input panel that also takes a picture. Loads, saves, switch changes and category fetches run
 * on the base's FTask; row pictures have their own task, so they arrive after the rows are shown.
 * The category box must be filled before the panel opens, which WithCategories sees to. A chosen
 * picture is first prepared as a local file, named in FTransImageName, and is uploaded only when
 * the product is saved, ahead of the row that names it.
 */
#include "catalogue/frProduct.h"

#include "catalogue/CatalogueChecks.h"
#include "catalogue/CategoryChoice.h"
#include "catalogue/ProductPicture.h"
#include "foundation/HelperFormat.h"
#include "foundation/HelperFunction.h"
#include "foundation/OrvGlobalFunc.h"
#include "foundation/PictureFit.h"
#include "foundation/ProcessFormat.h"
#include "foundation/RecordSet.h"
#include "server/ApiBody.h"
#include "server/PictureFetch.h"
#include "server/ServerApi.h"
#include "shell/InputPanel.h"
#include "shell/ReplyText.h"
#include "shell/ToggleSwitch.h"
#include "shell/WidgetHelpers.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>

namespace
{
constexpr int RowPictureSide = 42;
constexpr int PreviewSide = 88;
// A list as long as the server ever sends is not the whole menu: no picture is swept after it.
constexpr int WholeListLimit = 1000;
const QString ItemUpdatePath = QStringLiteral("Item/UpdateData");

// Clips a picture to rounded corners on a new image. A null picture comes back as it is, since
// there is nothing to paint on.
QImage Rounded(const QImage& picture, double radius)
{
    if (picture.isNull())
        return picture;
    QImage out(picture.size(), QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(picture.devicePixelRatio());
    // A new QImage holds undefined pixels; without the fill the corners outside the clip would
    // show them.
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    const double r = radius * picture.devicePixelRatio();
    path.addRoundedRect(QRectF(0, 0, picture.width(), picture.height()), r, r);
    painter.setClipPath(path);
    painter.drawImage(0, 0, picture);
    return out;
}

// Takes the folder from the path LoadFile gives for a sample name. absolutePath only works on the
// text of the path, so no such file has to exist.
QString ImageFolder()
{
    return QFileInfo(GlobalFunction::LoadFile(QStringLiteral("picture.jpg"))).absolutePath();
}

// Puts a switch back after a change that did not go through. The pointer is null when a reload has
// deleted the row meanwhile, and the signals are blocked because toggled would otherwise run
// swTempSwitch again and send a request.
void TurnBack(QPointer<TToggleSwitch> toggle, bool checked)
{
    if (!toggle)
        return;
    const QSignalBlocker quiet(toggle);
    toggle->setChecked(checked);
}
} // namespace

// Without a shared choice the screen makes its own, so FCategory is never null and the methods
// below use it unchecked. The widgets join the panel's form in the order they are made here.
TFProduct::TFProduct(QWidget* parent, std::shared_ptr<TCategoryChoice> categories)
    : TFCatalogue({QStringLiteral("FProduct"),
                   tr("Product"),
                   tr("Find product..."),
                   tr("Add Item"),
                   tr("Load Item"),
                   tr("Delete Item"),
                   ItemUpdatePath,
                   {{tr("ITEM NAME"), 4},
                    {tr("DESCRIPTION"), 4},
                    {tr("PRICE"), 2},
                    {tr("CATEGORY"), 2},
                    {tr("OUT OF STOCK"), 3}},
                   true,
                   1100},
                  parent),
      FCategory(categories ? std::move(categories) : std::make_shared<TCategoryChoice>()),
      FPictureTask(new TBackgroundTask(this))
{
    QWidget* card = loInput->Card();
    auto* pictureRow = new QHBoxLayout();
    pictureRow->setSpacing(12);
    reImage = new QLabel(card);
    reImage->setObjectName(QStringLiteral("reImage"));
    reImage->setFixedSize(PreviewSide, PreviewSide);
    reImage->setAlignment(Qt::AlignCenter);
    pictureRow->addWidget(reImage);
    CornerButton1 = HelperWidget::MakeButton(card, QStringLiteral("CornerButton1"), tr("Choose Image"),
                                             QStringLiteral("btnGray"));
    CornerButton1->setIcon(QIcon(QStringLiteral(":/icons/picture.svg")));
    connect(CornerButton1, &QPushButton::clicked, this, &TFProduct::CornerButton1Click);
    pictureRow->addWidget(CornerButton1, 1, Qt::AlignVCenter);
    loInput->Form()->addLayout(pictureRow);

    edName = AddInputEdit(QStringLiteral("edName"), tr("Item Name"), tr("Seafood, Steak"), false);
    edName->setMaxLength(100);
    loInput->AddCaption(QStringLiteral("lblDescription"), tr("Description"));
    memDescription = new QPlainTextEdit(card);
    memDescription->setObjectName(QStringLiteral("memDescription"));
    memDescription->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    memDescription->setFixedHeight(76);
    loInput->Form()->addWidget(memDescription);
    edPrice = AddInputEdit(QStringLiteral("edPrice"), tr("Price"), tr("0"), false);
    // The pattern limits only the characters and the length: 1.2.3 still passes, so CheckInput is
    // given the price text as well.
    edPrice->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]{0,15}")), edPrice));
    edPrice->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    loInput->AddCaption(QStringLiteral("lblCategory"), tr("Category"));
    cbCategory = new QComboBox(card);
    cbCategory->setObjectName(QStringLiteral("cbCategory"));
    cbCategory->setMinimumHeight(48);
    // Index 0 is the prompt and carries no id; real categories start at index 1. ChosenCategoryId,
    // ShowCategoryOf and CheckInput rely on this.
    cbCategory->addItem(tr("Choose Category"));
    loInput->Form()->addWidget(cbCategory);
    lblCategoryMissing =
        HelperWidget::MakeLabel(card, QStringLiteral("lblCategoryMissing"), QString(), 13, true);
    lblCategoryMissing->setWordWrap(true);
    lblCategoryMissing->hide();
    loInput->Form()->addWidget(lblCategoryMissing);
    connect(cbCategory, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index > 0)
            lblCategoryMissing->hide();
    });

    tiLoad = new QTimer(this);
    tiLoad->setObjectName(QStringLiteral("tiLoad"));
    // Single shot with a restart at each change: a word typed with 100 ms between the letters
    // causes one load, 300 ms after the last letter.
    tiLoad->setSingleShot(true);
    tiLoad->setInterval(300);
    connect(tiLoad, &QTimer::timeout, this, &TFProduct::tiLoadTimer);
    connect(edSearch, &QLineEdit::textChanged, this, &TFProduct::edSearchTyping);
    // A batch shown while the previous one still fetches waits for it.
    connect(FPictureTask, &TBackgroundTask::Finished, this, [this] { DownloadImage(); });
    ShowPreview(QString());
}

TFProduct::~TFProduct()
{
    // The picture worker has to end before the members and the child task object are destroyed.
    FPictureTask->Wait();
}

// --- search ---

void TFProduct::edSearchTyping()
{
    // Starting a running timer begins its interval anew, so the pause counts from the last change
    // of the text.
    tiLoad->start();
}

void TFProduct::tiLoadTimer()
{
    // The search button comes here too; a timer still pending from typing would load the same list
    // a second time.
    tiLoad->stop();
    Reload();
}

void TFProduct::searchDataClick()
{
    tiLoadTimer();
}

// --- loading ---

bool TFProduct::LoadRows(const ServerApi& api, const QString& keyword, TRecordSet& rows) const
{
    return api.ItemGetData(rows, keyword);
}

// Adds up to two jobs to a list load: fetching the categories when they are missing, and removing
// unused local pictures when the list is not narrowed by a search. Both conditions are read here,
// on the UI thread, because the returned function runs on the worker and must not touch edSearch.
TFCatalogue::TExtraLoad TFProduct::ExtraLoad()
{
    const bool categories = CategoriesMissing();
    const bool whole = edSearch->text().isEmpty();
    if (!categories && !whole)
        return {};
    return [this, categories, whole](const ServerApi& api, TRecordSet& rows) -> TBackgroundTask::TUiStep {
        // Pictures that no product names any more go; the whole list shows which are named.
        if (whole && rows.Active() && rows.RecordCount() < WholeListLimit &&
            rows.HasField(QStringLiteral("image_name"))) {
            // The field check above matters: without image_name the set would stay empty and every
            // local picture would count as unused.
            QSet<QString> used;
            for (rows.First(); !rows.Eof(); rows.Next())
                used.insert(rows.FieldByName(QStringLiteral("image_name")).AsString());
            // The time handed over is one hour ago. A picture that SetProductImage has just
            // prepared is named by no row until its product is saved.
            ProductPicture::SweepUnused(ImageFolder(), used, QDateTime::currentDateTime().addSecs(-3600));
        }
        return categories ? LoadCategory(api, QString()) : TBackgroundTask::TUiStep();
    };
}

TRecordSet& TFProduct::QCategory() const
{
    return FCategory->Rows();
}

bool TFProduct::CategoriesMissing() const
{
    return FCategory->Missing();
}

void TFProduct::ForgetCategories()
{
    FCategory->Forget();
}

// Fetches the categories on the worker thread and returns the step that shows them. A failure
// becomes a toast and not an ETaskError, so that the product list loaded by the same task is still
// shown.
TBackgroundTask::TUiStep TFProduct::LoadCategory(const ServerApi& api, const QString& keyword)
{
    auto rows = std::make_shared<TRecordSet>();
    if (!api.CategoryGetData(*rows, keyword)) {
        const QString error = ReplyText::Message(*rows);
        return [error] { HelperFunction::ShowToastMessage(error, TTypeMessage::Error); };
    }
    return [this, rows] { ShowCategories(rows); };
}

void TFProduct::ShowCategories(std::shared_ptr<TRecordSet> rows)
{
    // The choice takes over the rows first, and the box is then filled from the choice, so both
    // hold the same categories.
    FCategory->Set(std::move(rows));
    // Clearing and refilling moves the current index to -1 and then to 0, which is no choice of
    // the user. The refill ends on the prompt, so an earlier choice has to be set again
    // afterwards.
    const QSignalBlocker quiet(cbCategory);
    cbCategory->setUpdatesEnabled(false);
    cbCategory->clear();
    cbCategory->addItem(tr("Choose Category"));
    TRecordSet& data = FCategory->Rows();
    for (data.First(); !data.Eof(); data.Next())
        cbCategory->addItem(ReplyText::Field(data, QStringLiteral("category_name")),
                            ReplyText::Field(data, QStringLiteral("category_id")));
    cbCategory->setUpdatesEnabled(true);
}

// Runs `then` at once when the categories are there, otherwise after fetching them behind the
// overlay. `then` runs on the UI thread either way.
void TFProduct::WithCategories(std::function<void()> then)
{
    if (!CategoriesMissing()) {
        then();
        return;
    }
    const ServerApi api = ServerApi::Configured();
    FTask->Run({tr("Load Category")}, [this, api, then](TTaskContext&) -> TBackgroundTask::TUiStep {
        auto rows = std::make_shared<TRecordSet>();
        // Unlike LoadCategory this throws: the panel must not open with an empty category box, so
        // `then` is not reached.
        if (!api.CategoryGetData(*rows, QString()))
            throw ETaskError(ReplyText::Message(*rows));
        // The box is filled before `then`, because an edit looks up its product's category in it.
        return [this, rows, then] {
            ShowCategories(rows);
            then();
        };
    });
}

// Gives an empty id for the prompt at index 0 and for an index of -1.
QString TFProduct::ChosenCategoryId() const
{
    return cbCategory->currentIndex() > 0 ? cbCategory->currentData().toString() : QString();
}

// --- rows and their pictures ---

bool TFProduct::AddRow(QFrame* row, QGridLayout* grid, TRecordSet& data)
{
    const auto text = [&data](const char* field) {
        return ReplyText::Field(data, QString::fromLatin1(field));
    };
    // Taken now, because the cursor of `data` moves on with the next row; the switch needs the
    // number long after that.
    const int recNo = data.RecNo();

    auto* name = new QHBoxLayout();
    name->setSpacing(10);
    auto* picture = new QLabel(row);
    picture->setObjectName(QStringLiteral("reTempImage"));
    picture->setFixedSize(RowPictureSide, RowPictureSide);
    picture->setProperty("hint", text("image_name"));
    name->addWidget(picture);
    QLabel* itemName =
        HelperWidget::MakeLabel(row, QStringLiteral("lblTempItemName"), text("item_name"), 14, true);
    itemName->setWordWrap(true);
    // Ignored keeps a long name from widening its column beyond the stretch, so the columns of all
    // rows stay in line.
    itemName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    name->addWidget(itemName, 1);
    grid->addLayout(name, 0, 0);
    // Only queued here; DownloadImage fetches after the whole batch is in the list. The guarded
    // pointer turns null if the row is deleted before its picture arrives.
    FPendingPictures.append({QPointer<QLabel>(picture), text("image_name")});

    QLabel* description =
        ColumnLabel(row, grid, 1, QStringLiteral("lblTempDescription"), text("description"));
    description->setWordWrap(true);
    // With the default row height of 64 a description is cut at 56 pixels, so a long one cannot
    // stretch its row.
    description->setMaximumHeight(Setup().RowHeight - 8);
    double price = 0;
    ProcessFormat::TextToFloat(text("price"), price);
    ColumnLabel(row, grid, 2, QStringLiteral("lblTempPrice"), HelperFormat::Currency(price, false));
    ColumnLabel(row, grid, 3, QStringLiteral("lblTempCategory"), text("category_name"))->setWordWrap(true);
    QLabel* created =
        HelperWidget::MakeLabel(row, QStringLiteral("lblTempCreated"), CreatedText(text("cdt")), 12, false);
    created->hide();

    auto* toggle = new TToggleSwitch(row);
    toggle->setObjectName(QStringLiteral("swTemp"));
    toggle->setAccessibleName(tr("Out of stock"));
    double available = 1;
    ProcessFormat::TextToFloat(text("available"), available);
    // The switch is the reverse of the stored field: available 0 shows as on, 1 as off.
    // swTempSwitch converts back the same way.
    toggle->setChecked(available == 0);
    toggle->setProperty("tag", recNo);
    // Attached only now, so that building the row sends nothing.
    connect(toggle, &TToggleSwitch::toggled, this, [this, recNo, toggle] { swTempSwitch(recNo, toggle); });
    grid->addWidget(toggle, 0, 4, Qt::AlignLeft | Qt::AlignVCenter);
    return true;
}

void TFProduct::RowsAdded(const QList<QFrame*>& rows)
{
    Q_UNUSED(rows);
    // The rows themselves are not needed, as AddRow has already queued their picture boxes.
    DownloadImage();
}

// Fetches the queued row pictures in one background run. While a run is going it returns and
// leaves the queue alone; the task's Finished signal calls it again and picks up what was queued
// meanwhile.
void TFProduct::DownloadImage()
{
    if (FPictureTask->IsBusy())
        return;
    QList<QPair<QPointer<QLabel>, QString>> boxes;
    // The swap empties the queue, so boxes added during this run belong to the next one.
    std::swap(boxes, FPendingPictures);
    QList<PictureFetch::TJob> jobs;
    QStringList names;
    // One job for each distinct name: three rows with the same picture cause one fetch, and the
    // step below gives it to all three boxes. Boxes already deleted ask for nothing.
    for (const auto& [box, name] : boxes)
        if (box && !names.contains(name)) {
            names << name;
            jobs.append({name, QSize(RowPictureSide, RowPictureSide)});
        }
    // This also ends the chain of Finished and DownloadImage once the queue is empty.
    if (jobs.isEmpty())
        return;
    const ServerApi api = ServerApi::Configured();
    FPictureTask->Run(
        {QString(), false,
         [](const QString& error) { HelperFunction::ShowToastMessage(error, TTypeMessage::Information); }},
        [api, jobs, boxes](TTaskContext&) -> TBackgroundTask::TUiStep {
            // Fitting and rounding are done on QImage here on the worker; the QPixmap is made in
            // the returned step, which runs on the UI thread.
            auto fetched = std::make_shared<PictureFetch::TResult>(
                PictureFetch::FetchAndFit(api, jobs, TCancelToken::Current(),
                                          [](const QImage& picture) { return Rounded(picture, 8); }));
            return [boxes, fetched] {
                for (const auto& [box, name] : boxes) {
                    // A name with no fetched picture leaves its box as it was, and the other boxes
                    // are still filled.
                    const auto found = fetched->Pictures.constFind(name);
                    if (box && found != fetched->Pictures.cend())
                        box->setPixmap(QPixmap::fromImage(*found));
                }
                for (const QString& error : fetched->Errors)
                    HelperFunction::ShowToastMessage(error, TTypeMessage::Information);
            };
        });
}

// --- the out-of-stock switch ---

void TFProduct::swTempSwitch(int recNo, TToggleSwitch* toggle)
{
    // The switch has already moved when this runs, so its new state is what to send, and its
    // opposite is what every failure below restores.
    const bool outOfStock = toggle->isChecked();
    const QPointer<TToggleSwitch> target(toggle);
    // Record numbers run from 1 to RecordCount; a number outside the current list has no row to
    // send.
    if (recNo < 1 || recNo > FData->RecordCount()) {
        TurnBack(target, !outOfStock);
        return;
    }
    // WholeRow reads the current row, so the cursor must be on the switched product before the
    // body is made. Switching row 5 on sends that row with available=0.
    FData->SetRecNo(recNo);
    const QString available = outOfStock ? QStringLiteral("0") : QStringLiteral("1");
    const TNameValueList body = ApiBody::WholeRow(*FData, {QStringLiteral("available=") + available});
    // A weak pointer, because a reload replaces FData: if the old set is gone when the answer
    // arrives, there is no row left to update.
    const std::weak_ptr<TRecordSet> rows = FData;
    const ServerApi api = ServerApi::Configured();
    const bool started = FTask->Run(
        {tr("Update data"), true,
         [target, outOfStock](const QString& error) {
             HelperFunction::ShowToastMessage(error, TTypeMessage::Error);
             // Turned back without a second request.
             TurnBack(target, !outOfStock);
         }},
        [api, body, rows, recNo, available](TTaskContext&) -> TBackgroundTask::TUiStep {
            TRecordSet reply;
            // Throwing passes the server's message to the handler above, which shows it and turns
            // the switch back.
            if (!api.PostBody(reply, ItemUpdatePath, body))
                throw ETaskError(ReplyText::Message(reply));
            return [rows, recNo, available] {
                // The row keeps the stored value, so that an edit sends it as it is now.
                const std::shared_ptr<TRecordSet> data = rows.lock();
                if (!data || recNo > data->RecordCount() || !data->HasField(QStringLiteral("available")))
                    return;
                // Other code may have moved the cursor while the request ran, so the row is
                // selected again before it is edited.
                data->SetRecNo(recNo);
                data->Edit();
                data->FieldByName(QStringLiteral("available")).SetAsString(available);
                data->Post();
            };
        });
    // The task did not take the job, so nothing was sent and the switch must not keep the new
    // state.
    if (!started)
        TurnBack(target, !outOfStock);
}

// --- the input panel ---

void TFProduct::btnAddClick()
{
    // The base opens the panel only once the category box is filled; if the fetch fails, it stays
    // closed.
    WithCategories([this] { TFCatalogue::btnAddClick(); });
}

void TFProduct::btnTCEditClick(int recNo)
{
    WithCategories([this, recNo] { TFCatalogue::btnTCEditClick(recNo); });
}

void TFProduct::ClearInput()
{
    edName->clear();
    edPrice->clear();
    cbCategory->setCurrentIndex(0);
    lblCategoryMissing->hide();
    memDescription->clear();
    // An empty name means no picture, so a save after this uploads nothing.
    FTransImageName.clear();
    // The preview follows: a picture left from the last product would look chosen.
    ShowPreview(QString());
}

void TFProduct::FillInput(TRecordSet& data)
{
    edName->setText(ReplyText::Field(data, QStringLiteral("item_name")));
    double price = 0;
    // A price that reads as a number is shown in the program's own number form, anything else as
    // the server sent it.
    edPrice->setText(ProcessFormat::TextToFloat(ReplyText::Field(data, QStringLiteral("price")), price)
                         ? ProcessFormat::FloatToText(price)
                         : ReplyText::Field(data, QStringLiteral("price")));
    memDescription->setPlainText(ReplyText::Field(data, QStringLiteral("description")));
    // Needs the category box filled already, which btnTCEditClick ensures through WithCategories.
    ShowCategoryOf(ReplyText::Field(data, QStringLiteral("category_id")),
                   ReplyText::Field(data, QStringLiteral("category_name")));
    // The row's own name is kept, so that saving without choosing a new picture sends the same
    // image_name back through Replaced.
    FTransImageName = ReplyText::Field(data, QStringLiteral("image_name"));
    ShowPreview(FTransImageName);
}

// Selects the product's category by id. The name is tried only when the row carries no id; an id
// that is not found is not replaced by a category that happens to share the name.
void TFProduct::ShowCategoryOf(const QString& id, const QString& name)
{
    int index = id.isEmpty() ? -1 : cbCategory->findData(id);
    // MatchFixedString ignores case, so steak finds Steak.
    if (index < 0 && id.isEmpty() && !name.isEmpty())
        index = cbCategory->findText(name, Qt::MatchFixedString);
    // A category that is not in the choice (deleted, or made after the choice was loaded) leaves
    // nothing chosen: keeping the last product's choice would move this product on saving.
    cbCategory->setCurrentIndex(std::max(index, 0));
    // Both -1 for not found and 0 for the prompt count as no category and lead to the notice.
    if (index > 0) {
        lblCategoryMissing->hide();
        return;
    }
    lblCategoryMissing->setText(
        name.trimmed().isEmpty()
            ? tr("This product has no category. Choose one before saving.")
            : tr("The category \"%1\" is not in the list. Choose a category before saving.").arg(name));
    lblCategoryMissing->show();
}

void TFProduct::ShowPreview(const QString& imageName)
{
    reImage->setProperty("hint", imageName);
    const QImage picture = FitLocalPicture(imageName, QSize(PreviewSide, PreviewSide));
    // A null picture passes through Rounded unchanged and leaves the preview blank.
    reImage->setPixmap(QPixmap::fromImage(Rounded(picture, 12)));
}

void TFProduct::CornerButton1Click()
{
    // ChooseFile, when set, takes the place of the file dialog. An empty path means nothing was
    // chosen, and the current picture stays.
    const QString path = ChooseFile
                             ? ChooseFile(this)
                             : QFileDialog::getOpenFileName(this, tr("Choose Image"), QString(),
                                                            tr("Image Files (*.jpg *.jpeg *.bmp *.png)"));
    if (!path.isEmpty())
        SetProductImage(path);
}

// Prepares the chosen file as a local picture under a new name. FTransImageName changes only after
// that has worked, so a failure keeps the picture chosen before. The server gets nothing until the
// product is saved.
bool TFProduct::SetProductImage(const QString& sourcePath)
{
    const QString name = ProductPicture::NewName();
    QString error;
    // With an empty name Prepare is not called and `error` stays empty, which is when the fallback
    // message is shown.
    if (name.isEmpty() || !ProductPicture::Prepare(sourcePath, GlobalFunction::LoadFile(name), &error)) {
        HelperFunction::ShowToastMessage(error.isEmpty() ? TBackgroundTask::FallbackMessage() : error,
                                         TTypeMessage::Information);
        return false;
    }
    FTransImageName = name;
    ShowPreview(name);
    return true;
}

std::optional<TInputRefusal> TFProduct::CheckInput() const
{
    return CatalogueChecks::Product(edName->text(), edPrice->text(), memDescription->toPlainText(),
                                    cbCategory->currentIndex());
}

// Decides what a save has to upload. False means the picture was refused and the save must stop;
// true with an empty `name` means nothing to upload; true with a name means that file goes first.
// If the row names a.jpg, the panel still holds a.jpg and no local copy exists, nothing is
// uploaded; a newly chosen b.jpg is.
bool TFProduct::PictureToUpload(const QString& rowImageName, QString* name)
{
    name->clear();
    if (FTransImageName.isEmpty())
        return true;
    const QString local = GlobalFunction::LoadFile(FTransImageName);
    // The product's own picture that this device never fetched is on the server already.
    if (FTransImageName == rowImageName && !QFileInfo::exists(local))
        return true;
    QString error;
    if (!ProductPicture::CheckUpload(local, &error)) {
        // The field is empty because the picture has no edit that could take the focus.
        Refuse({error, QString()});
        return false;
    }
    *name = FTransImageName;
    return true;
}

bool TFProduct::Insert()
{
    QString upload;
    // A new product has no stored picture, so the empty row name never matches and a chosen
    // picture is always checked.
    if (!PictureToUpload(QString(), &upload))
        return false;
    const QString name = edName->text();
    const QString description = memDescription->toPlainText();
    const QString price = edPrice->text();
    const QString categoryId = ChosenCategoryId();
    const QString image = FTransImageName;
    return RunSave(tr("Update data"), [=](const ServerApi& api, TRecordSet& reply) {
        // The picture goes first: if its upload fails, the insert is not sent and no product names
        // a picture the server did not get.
        if (!upload.isEmpty() && !api.UploadItemPicture(upload))
            throw ETaskError(tr("Upload file fail!"));
        return api.ItemInsertData(reply, name, description, price, categoryId, image);
    });
}

TNameValueList TFProduct::Replaced() const
{
    // The category goes by id and not by its shown name; image_name is the stored one unless
    // another picture was chosen.
    return {QStringLiteral("item_name=") + edName->text(),
            QStringLiteral("description=") + memDescription->toPlainText(),
            QStringLiteral("price=") + edPrice->text(), QStringLiteral("category_id=") + ChosenCategoryId(),
            QStringLiteral("image_name=") + FTransImageName};
}

bool TFProduct::Update(int recNo, const TNameValueList& body)
{
    // PictureToUpload compares with the edited row's picture, so the cursor must be on that row
    // before image_name is read.
    FData->SetRecNo(recNo);
    QString upload;
    if (!PictureToUpload(ReplyText::Field(*FData, QStringLiteral("image_name")), &upload))
        return false;
    // The same order as in Insert: a failed upload leaves the stored row untouched.
    return RunSave(tr("Update data"), [upload, body](const ServerApi& api, TRecordSet& reply) {
        if (!upload.isEmpty() && !api.UploadItemPicture(upload))
            throw ETaskError(tr("Upload file fail!"));
        return api.PostBody(reply, ItemUpdatePath, body);
    });
}
