#include "notes/FormatToolbar.h"

#include <QComboBox>
#include <QFontInfo>
#include <QLineEdit>

#include "controls/LrCombos.h"
#include "controls/LrRichEdit.h"
#include "notes/FormatFieldAccess.h"
#include "notes/NotesPanel.h"

namespace {

// The name box's entry for a family: the family itself when it is installed, else the family the
// font system draws in its place ("Arial" is often missing and shown in a look-alike), so that the
// box names the font the text really uses instead of staying blank. -1 when neither is listed.
int FamilyIndex(const QComboBox &box, const QString &family)
{
    int index = box.findText(family, Qt::MatchFixedString);
    if (index < 0 && !family.isEmpty())
        index = box.findText(QFontInfo(QFont(family)).family(), Qt::MatchFixedString);
    return index;
}

} // namespace

TFormatToolbar::TFormatToolbar(TNotesPanel &panel, QWidget *window) : QObject(window), Panel(panel)
{
    cmFontName = new TMvFontComboBox(window);
    cmFontName->setObjectName(QStringLiteral("cmFontName"));
    cmFontName->UseFonts = true;
    cmFontName->SetListWidth(200);
    cmFontName->OnChange = [this](TFontComboBox *) { cmFontNameChange(); };

    cmFontSize = new QComboBox(window);
    cmFontSize->setObjectName(QStringLiteral("cmFontSize"));
    cmFontSize->setEditable(true);
    // What is typed stays as typed (no completion, no new entries); Enter or a list choice applies it.
    cmFontSize->setInsertPolicy(QComboBox::NoInsert);
    cmFontSize->setCompleter(nullptr);
    FillSizes();
    cmFontSize->setCurrentIndex(1); // "9"
    // Until a field is entered the name box names the default font instead of standing blank.
    FShowing = true;
    ShowNoFieldFontName();
    FShowing = false;
    connect(cmFontSize, qOverload<int>(&QComboBox::activated), this, [this](int) { cmFontSizeChange(); });
    connect(cmFontSize->lineEdit(), &QLineEdit::returnPressed, this, [this] { cmFontSizeChange(); });
}

void TFormatToolbar::ShowNoFieldFontName()
{
    const QString name = QString::fromLatin1(TFormatToolbarRules::NoFieldFontName);
    const int index = FamilyIndex(*cmFontName, name);
    cmFontName->SetFontName(index >= 0 ? cmFontName->itemText(index) : name);
}

void TFormatToolbar::FillSizes()
{
    cmFontSize->clear();
    for (int size : TFormatToolbarRules::FontSizes())
        cmFontSize->addItem(QString::number(size));
    cmFontSize->setCurrentIndex(-1);
}

QWidget *TFormatToolbar::ActiveField() const
{
    for (const TNotesPanel::Field &f : Panel.Fields)
        if (f.Stat == Panel.FrtfStat)
            return f.Widget;
    return nullptr;
}

void TFormatToolbar::SetFormatButtonState(int index, TButtonStatus state)
{
    if (index < 0 || index >= FormatButtonCount)
        return;
    Rules.SetState(TFormatButton(index), state);
    ShowPictures();
}

// Loads a picture only when the button's look changes: the toolbar is shown again on every key.
void TFormatToolbar::ShowPictures()
{
    for (int i = 0; i < FormatButtonCount; ++i) {
        const int pressed = Rules.State(TFormatButton(i)) == bsPressed;
        if (FShownPressed[i] == pressed)
            continue;
        FShownPressed[i] = pressed;
        if (OnShowPicture)
            OnShowPicture(TFormatButton(i), pressed);
    }
}

void TFormatToolbar::SyncFormatToolbar()
{
    FShowing = true;
    QWidget *field = ActiveField();
    auto *line = qobject_cast<QLineEdit *>(field);
    auto *rich = qobject_cast<TLrRichEdit *>(field);
    if (!line && !rich) {
        Rules.Show(TFormatTarget::None, {});
        ShowNoFieldFontName();
        cmFontSize->setCurrentIndex(-1);
        cmFontSize->clearEditText();
    } else {
        const TFieldFormat format = line ? ReadFieldFormat(*line) : ReadFieldFormat(*rich);
        Rules.Show(line ? TFormatTarget::HeaderField : TFormatTarget::RichText, format);
        cmFontName->setCurrentIndex(FamilyIndex(*cmFontName, QString::fromStdString(format.FontName)));
        if (cmFontSize->count() == 0)
            FillSizes();
        const int size = TFormatToolbarRules::SizeIndex(format.Size);
        cmFontSize->setCurrentIndex(size);
        if (size < 0)
            cmFontSize->setEditText(QString::number(format.Size));
    }
    ShowPictures();
    FShowing = false;
}

void TFormatToolbar::ApplyFormatToolbar(const TFormatChange &change)
{
    QWidget *field = ActiveField();
    if (auto *line = qobject_cast<QLineEdit *>(field)) {
        WriteFieldFormat(*line, change);
        // The header field's text takes the notes' colour, as when the field is entered.
        QPalette palette = line->palette();
        palette.setColor(QPalette::Text, ColorToQColor(DefaultColor ? DefaultColor() : clBlack));
        line->setPalette(palette);
    } else if (auto *rich = qobject_cast<TLrRichEdit *>(field))
        WriteFieldFormat(*rich, change, DefaultCharset ? DefaultCharset() : 1, DefaultColor ? DefaultColor() : clBlack);
    else {
        SyncFormatToolbar();
        return;
    }
    ShowPictures();
    field->setFocus();
    if (OnModified)
        OnModified();
}

void TFormatToolbar::ButtonClick(TFormatButton button)
{
    const std::optional<TFormatChange> change = Rules.Click(button);
    if (change)
        ApplyFormatToolbar(*change);
}

void TFormatToolbar::cmFontNameChange()
{
    if (FShowing)
        return;
    // A new family shows an empty size box until the field is shown again or a size is chosen.
    FShowing = true;
    cmFontSize->clear();
    cmFontSize->clearEditText();
    const QString name = cmFontName->currentIndex() >= 0 ? cmFontName->currentText() : QString();
    if (!name.isEmpty())
        FillSizes();
    FShowing = false;
    if (name.isEmpty())
        return;
    if (const std::optional<TFormatChange> change = Rules.ChooseFontName(name.toStdString()))
        ApplyFormatToolbar(*change);
    else
        SyncFormatToolbar();
}

void TFormatToolbar::cmFontSizeChange()
{
    if (FShowing)
        return;
    if (const std::optional<TFormatChange> change = Rules.ChooseSize(cmFontSize->currentText().trimmed().toStdString()))
        ApplyFormatToolbar(*change);
    else if (Rules.Target() == TFormatTarget::None)
        SyncFormatToolbar();
}

void TFormatToolbar::StyleShortCut(QWidget *keyTarget, TFormatButton button)
{
    if (!qobject_cast<TLrRichEdit *>(keyTarget) || keyTarget != ActiveField())
        return;
    SyncFormatToolbar();
    ButtonClick(button);
}
