/*
 * Runs Qt's file dialog from settings kept as wide strings, and builds a small modal window that
 * asks for one line of text. Opening and saving meet in DoExecute, which passes the stored title,
 * filter, folder and options to the dialog and, once a choice is accepted, writes the files, name,
 * filter index and extension flag back. These fields stay in the object, so one run's result is
 * the next run's starting point. The WidePromptForFileName and WideInputQuery functions wrap one
 * question each and change the caller's string only on acceptance.
 */
#include "Components/Uc/UcDialogs.h"
#include "Components/Uc/UcEdit.h"
#include "Components/Uc/UcForms.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSortFilterProxyModel>

#include <algorithm>

namespace {

// Qt's file dialog that asks its owner before it closes on a choice.
class FileDialog : public QFileDialog {
public:
    FileDialog(QWidget *parent, std::function<bool()> canClose) : QFileDialog(parent), FCanClose(std::move(canClose)) {}
    void done(int result) override
    {
        // Returning without the base call keeps the dialog open and its exec loop running.
        // Cancelling is never questioned, and an empty function accepts every choice.
        if (result == QDialog::Accepted && FCanClose && !FCanClose())
            return;
        QFileDialog::done(result);
    }

private:
    std::function<bool()> FCanClose;
};

// Shows only the files and folders the dialog's OnIncludeItem takes.
class IncludeItemFilter : public QSortFilterProxyModel {
public:
    IncludeItemFilter(std::function<bool(const WideString &)> include, QObject *parent)
        : QSortFilterProxyModel(parent), FInclude(std::move(include))
    {
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override
    {
        auto *model = qobject_cast<QFileSystemModel *>(sourceModel());
        // Row and parent belong to the source model, so the path must be asked from it, with
        // column 0. With a source of another kind no path is available and every row is shown.
        if (!model)
            return true;
        return FInclude(QStringToWide(model->filePath(model->index(row, 0, parent))));
    }

private:
    std::function<bool(const WideString &)> FInclude;
};

QStringList Patterns(const QString &text)
{
    // Runs of separators count as one and empty parts are dropped: "*.wav; *.mp3," gives "*.wav"
    // and "*.mp3".
    static const QRegularExpression separators(QStringLiteral("[;, ]+"));
    return text.split(separators, Qt::SkipEmptyParts);
}

// The product is taken in 64 bits so it cannot overflow, and adding half of c rounds non-negative
// values to the nearest: 50 * 7 / 4 is 87.5 and gives 88. c must not be zero.
int MulDiv(int a, int b, int c) { return int((int64_t(a) * b + c / 2) / c); }

} // namespace

TUcOpenDialog::TUcOpenDialog(QWidget *owner) : QObject(owner), FOwner(owner), FFiles(std::make_unique<TUcStringList>())
{
}

TUcOpenDialog::~TUcOpenDialog() = default;

void TUcOpenDialog::SetInitialDir(const WideString &dir)
{
    FInitialDir = dir;
    // "/home/" becomes "/home", while the root "/" stays as it is because of the size check.
    if (FInitialDir.size() > 1 && FInitialDir.back() == u'/')
        FInitialDir.pop_back();
}

QStringList TUcOpenDialog::NameFilters(const WideString &filter)
{
    QStringList filters;
    if (filter.empty())
        return filters;
    const QStringList parts = WideToQString(filter).split(QLatin1Char('|'));
    // The filter alternates names and patterns: "Text|*.txt;*.log" becomes "Text (*.txt *.log)". A
    // last name without a pattern part is dropped, and so is a pair whose pattern part is empty.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QStringList patterns = Patterns(parts[i + 1]);
        if (patterns.isEmpty())
            continue;
        QString name = parts[i].trimmed();
        // "WAV Files (*.wav)" already shows its patterns: the bracket becomes Qt's pattern list.
        const qsizetype open = name.lastIndexOf(QLatin1Char('('));
        // The bracket goes only when it lists exactly the same patterns, so "Report (draft)|*.txt"
        // keeps its bracket and becomes "Report (draft) (*.txt)".
        if (open >= 0 && name.endsWith(QLatin1Char(')'))
            && Patterns(name.mid(open + 1, name.size() - open - 2)) == patterns)
            name = name.left(open).trimmed();
        filters << (name.isEmpty() ? QString() : name + QLatin1Char(' ')) + QLatin1Char('(')
                       + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return filters;
}

bool TUcOpenDialog::Execute() { return DoExecute(false); }

bool TUcSaveDialog::Execute() { return DoExecute(true); }

bool TUcOpenDialog::DoExecute(bool save)
{
    // Cleared before the dialog opens, so a cancelled run leaves no files, though the file name
    // keeps its earlier value.
    FFiles->Clear();
    // The lambda refers to the dialog it is passed to; that works because it is called only from
    // done(), long after construction.
    FileDialog dialog(FOwner, [this, &dialog]() {
        if (!OnCanClose)
            return true;
        const QStringList chosen = dialog.selectedFiles();
        // While OnCanClose runs, the files and the file name show the pending choice. Both are put
        // back afterwards, so a refusal leaves no trace; an accepted choice is stored again after
        // exec.
        FFiles->Clear();
        for (const QString &file : chosen)
            FFiles->Add(QStringToWide(file));
        const WideString previous = FFileName;
        if (!chosen.isEmpty())
            FFileName = QStringToWide(chosen.first());
        const bool close = OnCanClose(*this);
        FFiles->Clear();
        FFileName = previous;
        return close;
    });
    // Qt's own dialog everywhere: the same on every desktop and under test.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setWindowTitle(WideToQString(FTitle));
    if (!FInitialDir.empty())
        dialog.setDirectory(WideToQString(FInitialDir));
    const QStringList filters = NameFilters(FFilter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        // The index counts from 1, so 1 selects filters[0]. Zero or a number past the end leaves
        // the dialog's own selection.
        if (FFilterIndex >= 1 && FFilterIndex <= filters.size())
            dialog.selectNameFilter(filters[FFilterIndex - 1]);
    }
    if (!FDefaultExt.empty())
        dialog.setDefaultSuffix(WideToQString(FDefaultExt));
    if (save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // Qt's option is the negative one: it is switched on when the overwrite prompt is not
        // wanted.
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !(FOptions & ofOverwritePrompt));
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        // Multiple selection wins over the must-exist flag, as ExistingFiles already demands
        // existing files.
        dialog.setFileMode((FOptions & ofAllowMultiSelect) ? QFileDialog::ExistingFiles
                           : (FOptions & ofFileMustExist) ? QFileDialog::ExistingFile
                                                          : QFileDialog::AnyFile);
    }
    // A proxy model takes effect only with Qt's own widgets, so DontUseNativeDialog has to be set
    // before this. The dialog is the filter's parent and deletes it.
    if (OnIncludeItem)
        dialog.setProxyModel(new IncludeItemFilter(OnIncludeItem, &dialog));
    if (!FFileName.empty())
        dialog.selectFile(WideToQString(FFileName));

    // Set only while exec runs, since the dialog is a local object that ends with this call.
    FDialog = &dialog;
    const int result = dialog.exec();
    FDialog = nullptr;
    const QStringList chosen = dialog.selectedFiles();
    // Leaving here keeps the file name, filter index and extension flag of the previous run.
    if (result != QDialog::Accepted || chosen.isEmpty())
        return false;
    for (const QString &file : chosen)
        FFiles->Add(QStringToWide(file));
    FFileName = FFiles->Get(0);
    // The second filter gives 2; a filter that is not in the list gives -1 + 1, that is 0.
    if (!filters.isEmpty())
        FFilterIndex = int(filters.indexOf(dialog.selectedNameFilter())) + 1;
    // The chosen name's extension differs from the default one.
    const QString suffix = QFileInfo(WideToQString(FFileName)).suffix();
    // The suffix has no dot and is only the last part, "gz" for "a.tar.gz". Case is ignored, so
    // "Song.WAV" matches a default of "wav". Without a default extension the flag is cleared.
    if (!FDefaultExt.empty() && suffix.compare(WideToQString(FDefaultExt), Qt::CaseInsensitive) != 0)
        FOptions |= ofExtensionDifferent;
    else
        FOptions &= ~ofExtensionDifferent;
    return true;
}

bool WidePromptForFileName(WideString &fileName, const WideString &filter, const WideString &defaultExt,
                           const WideString &title, const WideString &initialDir, bool saveDialog, QWidget *owner)
{
    std::unique_ptr<TUcOpenDialog> dialog;
    if (saveDialog) {
        dialog = std::make_unique<TUcSaveDialog>(owner);
        dialog->SetOptions(dialog->GetOptions() | ofOverwritePrompt);
    } else {
        dialog = std::make_unique<TUcOpenDialog>(owner);
    }
    dialog->SetTitle(title);
    dialog->SetDefaultExt(defaultExt);
    // An empty filter would give the dialog no filter entries, so a single one that matches every
    // name stands in.
    dialog->SetFilter(filter.empty() ? WideString(u"All files (*)|*") : filter);
    dialog->SetInitialDir(initialDir);
    dialog->SetFileName(fileName);
    if (!dialog->Execute())
        return false;
    fileName = dialog->GetFileName();
    return true;
}

bool WideInputQuery(const WideString &caption, const WideString &prompt, WideString &value, QWidget *owner)
{
    TUcForm form(owner);
    form.SetCaption(caption);
    const QFontMetrics metrics(form.font());
    // The average letter width x and the font height y scale the layout: widths are in quarters of
    // x and heights in eighths of y. With x = 7 and y = 16 the form is 315 pixels wide and a
    // button 28 high.
    const int x = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52;
    const int y = metrics.height();
    const int clientWidth = MulDiv(180, x, 4);

    auto *label = new QLabel(WideToQString(prompt), &form);
    label->setObjectName(QStringLiteral("Prompt"));
    label->setWordWrap(true);
    // Plain text keeps markup characters in the prompt from being interpreted.
    label->setTextFormat(Qt::PlainText);
    // The limit must come before adjustSize, so that a long prompt wraps and the label grows in
    // height instead of width.
    label->setMaximumWidth(MulDiv(164, x, 4));
    label->adjustSize();
    label->move(MulDiv(8, x, 4), MulDiv(8, y, 8));

    auto *edit = new TUcEdit(&form);
    edit->setObjectName(QStringLiteral("Edit"));
    // A longer value than the usual 255 characters is kept whole.
    edit->setMaxLength(std::max<int>(255, int(value.size())));
    // The limit is raised before the text arrives: a value of 300 units gets a limit of 300, a
    // short one keeps 255.
    edit->SetText(value);
    edit->selectAll();
    edit->setGeometry(label->x(), label->y() + label->height() + 5, MulDiv(164, x, 4), edit->sizeHint().height());

    // The layout runs downwards, each part placed from the finished geometry of the one above:
    // label, edit, buttons, then the form's height. Keep this order when adding a control.
    const int buttonTop = edit->y() + edit->height() + 15;
    const int buttonWidth = MulDiv(50, x, 4), buttonHeight = MulDiv(14, y, 8);
    auto *ok = new QPushButton(QStringLiteral("OK"), &form);
    ok->setObjectName(QStringLiteral("OK"));
    ok->setGeometry(MulDiv(38, x, 4), buttonTop, buttonWidth, buttonHeight);
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), &form);
    cancel->setObjectName(QStringLiteral("Cancel"));
    cancel->setGeometry(MulDiv(92, x, 4), buttonTop, buttonWidth, buttonHeight);
    // The codes 1 and 2 come back from exec; only 1 counts as confirmation below.
    QObject::connect(ok, &QPushButton::clicked, &form, [&form] { form.done(1); });
    QObject::connect(cancel, &QPushButton::clicked, &form, [&form] { form.done(2); });
    form.setFixedSize(clientWidth, cancel->y() + cancel->height() + 13);
    // Centring uses the form's final size, so it has to follow setFixedSize.
    if (!owner && QGuiApplication::primaryScreen()) {
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        form.move(screen.center() - QPoint(form.width() / 2, form.height() / 2));
    }
    edit->setFocus();
    if (form.exec() != 1)
        return false;
    value = edit->GetText();
    return true;
}

WideString WideInputBox(const WideString &caption, const WideString &prompt, const WideString &def, QWidget *owner)
{
    // The query works on a copy. A cancel returns the default, which the caller cannot tell from a
    // confirmed but unchanged text.
    WideString value = def;
    return WideInputQuery(caption, prompt, value, owner) ? value : def;
}
